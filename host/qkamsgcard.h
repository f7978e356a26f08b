#pragma once

#include <QString>
#include <QStringList>

// A contact card (message types 42 and 66) as read from the message XML. Counted by
// position (Fields()): nickname, alias, account id, flag text (certflag; "0" marks a
// personal card), then certificate text, big and small head-image URLs, sex, open-IM
// app id and open-IM description.
class QKaMsgCard
{
public:
    enum Field {
        FieldNickName = 0, FieldAlias, FieldUserName, FieldCertFlag, FieldCertInfo,
        FieldBigHeadImgUrl, FieldSmallHeadImgUrl, FieldSex, FieldOpenImAppId, FieldOpenImDesc, FieldCount
    };

    // Malformed, hostile (DTD, entities) or oversized XML, or a root other than "msg",
    // gives a null card.
    static QKaMsgCard fromXml(const QString &xml);

    bool IsNull() const { return m_fields.isEmpty(); }
    QStringList Fields() const { return m_fields; }
    QString Field(int index) const { return index >= 0 && index < m_fields.size() ? m_fields.at(index) : QString(); }

    QString NickName() const { return Field(FieldNickName); }
    QString Alias() const { return Field(FieldAlias); }
    QString UserName() const { return Field(FieldUserName); }
    QString CertFlag() const { return Field(FieldCertFlag); }
    bool IsPersonalCard() const { return CertFlag() == QLatin1String("0"); }

private:
    QStringList m_fields;
};

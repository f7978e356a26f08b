#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A contact as the host knows it. Counted by position (Fields()): id, account name,
// remark, nickname. The fourth field is the name shown for an administrator.
class QKaUserInfo
{
public:
    enum Field { FieldWxId = 0, FieldUserName, FieldRemark, FieldNickName, FieldCount };

    QKaUserInfo() = default;
    QKaUserInfo(const QString &wxid, const QString &nickName, const QString &userName = QString(),
                const QString &remark = QString());

    bool IsNull() const { return m_wxid.isEmpty(); }
    QString WxId() const { return m_wxid; }
    // The account name: the alias the user chose, else the id itself.
    QString UserName() const { return m_userName.isEmpty() ? m_wxid : m_userName; }
    QString Remark() const { return m_remark; }
    QString NickName() const { return m_nickName; }

    void SetNickName(const QString &name) { m_nickName = name; }
    void SetUserName(const QString &name) { m_userName = name; }
    void SetRemark(const QString &remark) { m_remark = remark; }

    QStringList Fields() const;
    QString Field(int index) const;

    // Keys "wxid", "nickname", "alias", "remark".
    QJsonObject toJson() const;
    static QKaUserInfo fromJson(const QJsonObject &obj, QString *error = nullptr);

    bool operator==(const QKaUserInfo &other) const;

private:
    QString m_wxid;
    QString m_nickName;
    QString m_userName;
    QString m_remark;
};

Q_DECLARE_METATYPE(QKaUserInfo)

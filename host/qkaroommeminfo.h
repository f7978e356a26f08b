#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One member of a room. Callers count the record by position (Fields()): member id,
// nickname, display name in the room, inviter id, head-image URL, in that order.
class QKaRoomMemInfo
{
public:
    enum Field { FieldWxId = 0, FieldNickName, FieldDisplayName, FieldInviterId, FieldHeadImgUrl, FieldCount };

    QKaRoomMemInfo() = default;
    QKaRoomMemInfo(const QString &wxid, const QString &nickName, const QString &displayName = QString(),
                   const QString &inviterId = QString(), const QString &headImgUrl = QString());

    bool IsNull() const { return m_wxid.isEmpty(); }
    QString WxId() const { return m_wxid; }
    QString NickName() const { return m_nickName; }
    QString DisplayName() const { return m_displayName; }
    QString InviterId() const { return m_inviterId; }
    QString HeadImgUrl() const { return m_headImgUrl; }
    // The name shown in the room: the display name when set, else the nickname.
    QString ShownName() const { return m_displayName.isEmpty() ? m_nickName : m_displayName; }

    void SetNickName(const QString &name) { m_nickName = name; }
    void SetDisplayName(const QString &name) { m_displayName = name; }
    void SetInviterId(const QString &id) { m_inviterId = id; }
    void SetHeadImgUrl(const QString &url) { m_headImgUrl = url; }

    QStringList Fields() const;
    // Empty for an index outside Fields().
    QString Field(int index) const;

    // Keys "wxid", "nickname", "display", "inviter", "head".
    QJsonObject toJson() const;
    // Needs a non-empty string "wxid"; the rest may be left out.
    static QKaRoomMemInfo fromJson(const QJsonObject &obj, QString *error = nullptr);

    bool operator==(const QKaRoomMemInfo &other) const;
    bool operator!=(const QKaRoomMemInfo &other) const { return !(*this == other); }

private:
    QString m_wxid;
    QString m_nickName;
    QString m_displayName;
    QString m_inviterId;
    QString m_headImgUrl;
};

Q_DECLARE_METATYPE(QKaRoomMemInfo)

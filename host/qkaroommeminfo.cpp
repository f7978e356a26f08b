/*
 * Holds a room member's five strings and converts them to and from JSON: fromJson checks the types
 * before building anything, and toJson leaves out empty optional fields.
 */
#include "host/qkaroommeminfo.h"

namespace {
const QString kMemberWxId = QStringLiteral("wxid");
const QString kMemberNickName = QStringLiteral("nickname");
const QString kDisplay = QStringLiteral("display");
const QString kInviter = QStringLiteral("inviter");
const QString kHead = QStringLiteral("head");
}

QKaRoomMemInfo::QKaRoomMemInfo(const QString &wxid, const QString &nickName, const QString &displayName,
                               const QString &inviterId, const QString &headImgUrl)
    : m_wxid(wxid), m_nickName(nickName), m_displayName(displayName), m_inviterId(inviterId), m_headImgUrl(headImgUrl)
{
}

QStringList QKaRoomMemInfo::Fields() const
{
    return {m_wxid, m_nickName, m_displayName, m_inviterId, m_headImgUrl};
}

QString QKaRoomMemInfo::Field(int index) const
{
    const QStringList all = Fields();
    // Index 2 gives the display name; -1 or 5 give an empty string.
    return index >= 0 && index < all.size() ? all.at(index) : QString();
}

QJsonObject QKaRoomMemInfo::toJson() const
{
    // Only the id and the nickname are always written; fromJson reads an absent key back as an
    // empty string, so a member with a non-empty id survives the round trip unchanged.
    QJsonObject obj{{kMemberWxId, m_wxid}, {kMemberNickName, m_nickName}};
    if (!m_displayName.isEmpty())
        obj.insert(kDisplay, m_displayName);
    if (!m_inviterId.isEmpty())
        obj.insert(kInviter, m_inviterId);
    if (!m_headImgUrl.isEmpty())
        obj.insert(kHead, m_headImgUrl);
    return obj;
}

QKaRoomMemInfo QKaRoomMemInfo::fromJson(const QJsonObject &obj, QString *error)
{
    const QJsonValue id = obj.value(kMemberWxId);
    if (!id.isString() || id.toString().isEmpty()) {
        if (error)
            *error = QStringLiteral("\"wxid\" must be a non-empty string");
        // A default member, which IsNull reports; the same happens below for an optional key that
        // is present with another type, such as "head": null.
        return {};
    }
    for (const QString &key : {kMemberNickName, kDisplay, kInviter, kHead}) {
        if (obj.contains(key) && !obj.value(key).isString()) {
            if (error)
                *error = QStringLiteral("\"%1\" must be a string").arg(key);
            return {};
        }
    }
    // Keys left out give empty strings through toString.
    return QKaRoomMemInfo(id.toString(), obj.value(kMemberNickName).toString(), obj.value(kDisplay).toString(),
                          obj.value(kInviter).toString(), obj.value(kHead).toString());
}

bool QKaRoomMemInfo::operator==(const QKaRoomMemInfo &other) const
{
    return m_wxid == other.m_wxid && m_nickName == other.m_nickName && m_displayName == other.m_displayName
        && m_inviterId == other.m_inviterId && m_headImgUrl == other.m_headImgUrl;
}

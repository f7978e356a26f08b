/*
 * Keeps a room's members in one list with no repeated ids: AddMember replaces in place and
 * fromJson refuses repeats. Every lookup by id is a linear scan through indexOf. toJson writes the
 * same five keys fromJson reads.
 */
#include "host/qkachatroominfo.h"

#include <QJsonArray>
#include <QSet>

namespace {
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kOwner = QStringLiteral("owner");
const QString kManagers = QStringLiteral("managers");
const QString kMembers = QStringLiteral("members");
}

QKaChatRoomInfo::QKaChatRoomInfo(const QString &roomId, const QString &name, const QString &owner)
    : m_roomId(roomId), m_name(name), m_owner(owner)
{
}

QStringList QKaChatRoomInfo::MemberIdList() const
{
    QStringList ids;
    ids.reserve(m_members.size());
    for (const QKaRoomMemInfo &m : m_members)
        ids.append(m.WxId());
    return ids;
}

QKaRoomMemInfo QKaChatRoomInfo::Member(const QString &wxid) const
{
    const int i = indexOf(wxid);
    return i >= 0 ? m_members.at(i) : QKaRoomMemInfo();
}

void QKaChatRoomInfo::AddMember(const QKaRoomMemInfo &member)
{
    // A member record that reports IsNull is dropped silently.
    if (member.IsNull())
        return;
    const int i = indexOf(member.WxId());
    // Replacing in place keeps the member's position, so an update does not change the join order.
    if (i >= 0)
        m_members[i] = member;
    else
        m_members.append(member);
}

bool QKaChatRoomInfo::RemoveMember(const QString &wxid)
{
    const int i = indexOf(wxid);
    if (i < 0)
        return false;
    m_members.removeAt(i);
    return true;
}

int QKaChatRoomInfo::indexOf(const QString &wxid) const
{
    // An empty id never matches, so HasMember, Member and RemoveMember treat it as absent.
    if (wxid.isEmpty())
        return -1;
    for (int i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).WxId() == wxid)
            return i;
    }
    return -1;
}

QJsonObject QKaChatRoomInfo::toJson() const
{
    QJsonArray members;
    for (const QKaRoomMemInfo &m : m_members)
        members.append(m.toJson());
    return {{kId, m_roomId}, {kName, m_name}, {kOwner, m_owner},
            {kManagers, QJsonArray::fromStringList(m_managers)}, {kMembers, members}};
}

QKaChatRoomInfo QKaChatRoomInfo::fromJson(const QJsonObject &obj, QString *error)
{
    // On failure the caller gets a default room, whose empty id makes IsNull true, plus the
    // message when error is non-null; success leaves error untouched.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QKaChatRoomInfo();
    };
    const QJsonValue id = obj.value(kId);
    if (!id.isString() || id.toString().isEmpty())
        return fail(QStringLiteral("\"id\": must be a non-empty string"));
    // name and owner may be missing (they then read as empty strings) but must be strings when
    // present.
    for (const QString &key : {kName, kOwner}) {
        if (obj.contains(key) && !obj.value(key).isString())
            return fail(QStringLiteral("\"%1\": must be a string").arg(key));
    }
    QKaChatRoomInfo room(id.toString(), obj.value(kName).toString(), obj.value(kOwner).toString());
    // managers is optional; each entry must be a non-empty string, but repeats and non-members are
    // not checked.
    if (obj.contains(kManagers)) {
        if (!obj.value(kManagers).isArray())
            return fail(QStringLiteral("\"managers\": must be an array of ids"));
        for (const QJsonValue &v : obj.value(kManagers).toArray()) {
            if (!v.isString() || v.toString().isEmpty())
                return fail(QStringLiteral("\"managers\": must be an array of ids"));
            room.m_managers.append(v.toString());
        }
    }
    // members must be present as an array; an empty array gives a room with no members.
    if (!obj.value(kMembers).isArray())
        return fail(QStringLiteral("\"members\": must be an array"));
    const QJsonArray members = obj.value(kMembers).toArray();
    QSet<QString> seen;
    for (int i = 0; i < members.size(); ++i) {
        QString memberError;
        const QKaRoomMemInfo member = QKaRoomMemInfo::fromJson(members.at(i).toObject(), &memberError);
        if (member.IsNull())
            return fail(QStringLiteral("\"members\"[%1]: %2").arg(i).arg(memberError));
        // e.g. two entries with id a fail at index 1 with "\"members\"[1]: duplicate member a".
        if (seen.contains(member.WxId()))
            return fail(QStringLiteral("\"members\"[%1]: duplicate member %2").arg(i).arg(member.WxId()));
        seen.insert(member.WxId());
        room.m_members.append(member);
    }
    return room;
}

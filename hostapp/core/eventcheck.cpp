/*
 * Validates scenario events one at a time against a running model of rooms and their members,
 * which the constructor seeds from the scenario's room list. Check looks up the event's kind in
 * EventKinds and runs that kind's check row, and the row calls the Need* steps here. Each step
 * either passes or records a field and a reason through Fail, and Check copies those out only when
 * the row returns false. Rows for joins, leaves and new rooms change the membership map as they
 * pass, so events must be checked in scenario order for a later sender check to see the earlier
 * changes.
 */
#include "hostapp/core/eventcheck.h"

#include "hostapp/core/eventkinds.h"
#include "host/qkachatroominfo.h"
#include "host/qkaroommeminfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {
const QString kRoom = QStringLiteral("room");
const QString kFrom = QStringLiteral("from");
const QString kMembers = QStringLiteral("members");
} // namespace

// Each room object is parsed with QKaChatRoomInfo::fromJson. If a room id appears twice, the later
// member list replaces the earlier one, because AddRoom inserts over the existing entry.
CEventCheck::CEventCheck(const QString &accountId, const QJsonArray &rooms, const QString &baseDir)
    : m_accountId(accountId)
    , m_baseDir(baseDir)
{
    for (const QJsonValue &value : rooms) {
        const QKaChatRoomInfo room = QKaChatRoomInfo::fromJson(value.toObject());
        AddRoom(room.RoomId(), room.MemberIdList());
    }
}

bool CEventCheck::Check(const ScenarioEvent &event, QString *field, QString *error)
{
    const EventKind *kind = EventKinds::Find(event.kind);
    // An unknown kind is reported through Fail on the field "kind", so it reaches the caller the
    // same way as a failed row.
    const bool ok = kind ? kind->check(*this, event.fields)
                         : Fail(QStringLiteral("kind"), QStringLiteral("unknown kind \"%1\"").arg(event.kind));
    // The caller's strings are written only on failure, so a passing check leaves them as they
    // were.
    if (!ok) {
        *field = m_field;
        *error = m_error;
    }
    return ok;
}

bool CEventCheck::NeedRoom(const QJsonObject &obj, QString *roomId)
{
    // Because allowEmpty is false, an empty room id fails here as "must not be empty" before any
    // lookup happens.
    if (!NeedString(obj, kRoom, false))
        return false;
    *roomId = obj.value(kRoom).toString();
    // *roomId is written even when the room is unknown, so the caller still holds the id that
    // failed.
    if (!HasRoom(*roomId))
        return Fail(kRoom, QStringLiteral("no room %1").arg(*roomId));
    return true;
}

bool CEventCheck::NeedSender(const QString &roomId, const QJsonObject &obj)
{
    if (!NeedString(obj, kFrom, false))
        return false;
    const QString from = obj.value(kFrom).toString();
    // The account may send in any known room without being listed as a member of it.
    if (from != m_accountId && !IsMember(roomId, from))
        return Fail(kFrom, QStringLiteral("%1 is not a member of %2").arg(from, roomId));
    return true;
}

bool CEventCheck::NeedMemberObjects(const QJsonObject &obj, QStringList *ids)
{
    if (!obj.value(kMembers).isArray())
        return Fail(kMembers, QStringLiteral("missing or not an array"));
    const QJsonArray members = obj.value(kMembers).toArray();
    for (int i = 0; i < members.size(); ++i) {
        QString memberError;
        // The failing entry keeps its index in the field name: a bad third entry is reported as
        // "members[2]", with the reason fromJson gave.
        const QKaRoomMemInfo member = QKaRoomMemInfo::fromJson(members.at(i).toObject(), &memberError);
        if (member.IsNull())
            return Fail(QStringLiteral("members[%1]").arg(i), memberError);
        ids->append(member.WxId());
    }
    return true;
}

bool CEventCheck::NeedIds(const QJsonObject &obj, const QString &key, bool required, QStringList *ids)
{
    // An absent optional key passes and leaves ids unchanged. A key that is present must be an
    // array even when it is optional.
    if (!obj.contains(key) && !required)
        return true;
    if (!obj.value(key).isArray())
        return Fail(key, QStringLiteral("missing or not an array of ids"));
    const QJsonArray array = obj.value(key).toArray();
    for (int i = 0; i < array.size(); ++i) {
        // For example, a number at index 1 of "at_list" fails on the field "at_list[1]".
        if (!array.at(i).isString() || array.at(i).toString().isEmpty())
            return Fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("must be a non-empty string"));
        if (ids)
            ids->append(array.at(i).toString());
    }
    return true;
}

bool CEventCheck::NeedString(const QJsonObject &obj, const QString &key, bool allowEmpty)
{
    const QJsonValue value = obj.value(key);
    if (!value.isString())
        return Fail(key, QStringLiteral("missing or not a string"));
    if (!allowEmpty && value.toString().isEmpty())
        return Fail(key, QStringLiteral("must not be empty"));
    return true;
}

bool CEventCheck::NeedInt(const QJsonObject &obj, const QString &key, bool required)
{
    if (!obj.contains(key))
        return required ? Fail(key, QStringLiteral("missing")) : true;
    const QJsonValue value = obj.value(key);
    const double d = value.toDouble(-1);
    // Non-numbers, negatives, fractions such as 2.5 and anything above the int maximum all fail
    // here. A value that passes can therefore be read later with toInt() without loss.
    if (!value.isDouble() || d < 0 || d != std::floor(d) || d > 2147483647.0)
        return Fail(key, QStringLiteral("must be a whole number of at least 0"));
    return true;
}

bool CEventCheck::NeedFile(const QJsonObject &obj, const QString &key)
{
    if (!NeedString(obj, key, false))
        return false;
    // The name is resolved against the scenario's folder. Since QFileInfo ignores the directory
    // for an absolute path, an absolute name is used as it is.
    const QFileInfo file(QFileInfo(QDir(m_baseDir), obj.value(key).toString()).absoluteFilePath());
    if (!file.isFile() || !file.isReadable())
        return Fail(key, QStringLiteral("no readable file %1").arg(file.filePath()));
    return true;
}

bool CEventCheck::Fail(const QString &field, const QString &error)
{
    // Only the latest failure is kept. Check reports it as soon as a row returns false.
    m_field = field;
    m_error = error;
    return false;
}

bool CEventCheck::IsMember(const QString &roomId, const QString &memberId) const
{
    // value() returns an empty set for an unknown room, so every id counts as a non-member there
    // rather than causing an error.
    return m_members.value(roomId).contains(memberId);
}

void CEventCheck::AddRoom(const QString &roomId, const QStringList &memberIds)
{
    // Replaces any member set already held for this room id.
    m_members.insert(roomId, QSet<QString>(memberIds.cbegin(), memberIds.cend()));
}

void CEventCheck::AddMembers(const QString &roomId, const QStringList &memberIds)
{
    for (const QString &id : memberIds)
        m_members[roomId].insert(id);
}

void CEventCheck::RemoveMembers(const QString &roomId, const QStringList &memberIds)
{
    // Removing an id that is not in the set does nothing.
    for (const QString &id : memberIds)
        m_members[roomId].remove(id);
}

/*
 * Carries out batch member actions on the host: black and white list changes, removals from rooms,
 * and their operation-log lines. AddToList first drops members already on the opposite list,
 * writes the rest and logs them as nickname and id pairs built by memberEntries. RemoveBlacklisted
 * sorts members into removed or failed by the rooms the host reports. RemoveRelations reuses
 * AddToList before removing members when it blacklists.
 */
#include "advance/memberactions.h"

#include "advance/roomtexts.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"

namespace {

// "[nickname(id)]" per member, joined by ",".
QString memberEntries(const QString &roomId, const QStringList &memberIds)
{
    // Example: ids "a" and "b" give "[nickA(a)],[nickB(b)]", each nickname looked up as shown in
    // roomId.
    QStringList entries;
    for (const QString &id : memberIds)
        entries << QStringLiteral("[%1(%2)]").arg(QKaBasic::NickName(id, roomId), id);
    return entries.join(QLatin1Char(','));
}

} // namespace

namespace MemberActions {

void AddToList(const QString &roomId, const QStringList &memberIds, bool blackList)
{
    if (roomId.isEmpty() || memberIds.isEmpty())
        return;
    QStringList added;
    // A member already on the opposite list is left out: blacklisting skips white-listed ids, and
    // white-listing skips blacklisted ones.
    for (const QString &id : memberIds) {
        if (!(blackList ? QKaCfg::IsWhiteUser(id) : QKaCfg::IsBlackUser(id)))
            added << id;
    }
    // Nothing is written and nothing is logged when every member was filtered out.
    if (added.isEmpty())
        return;
    if (blackList)
        QKaCfg::AddBlackData(added, true);
    else
        QKaCfg::AddWhiteData(added, true);
    // Only the members actually added appear in the log line, not the whole input list.
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::ListedLog(memberEntries(roomId, added), blackList));
}

void RemoveFromList(const QStringList &memberIds, bool blackList)
{
    if (memberIds.isEmpty())
        return;
    if (blackList)
        QKaCfg::DeleteBlackData(memberIds, true);
    else
        QKaCfg::DeleteWhiteData(memberIds, true);
}

void RemoveBlacklisted(const QString &roomId, const QStringList &memberIds, QStringList *removed, QStringList *failed)
{
    for (const QString &memberId : memberIds) {
        // The page blacklisted them first; only those still listed are removed.
        if (!QKaCfg::IsBlackUser(memberId))
            continue;
        const QStringList rooms = QKaBasicPrivate::DelAllRoomMember(memberId, RoomTexts::BlacklistedReason(), roomId,
                                                                    QString(), true, true);
        // Success is judged by whether the room list the host call returns includes this room; any
        // other result counts the member as failed.
        QStringList *outcome = rooms.contains(roomId) ? removed : failed;
        if (outcome)
            *outcome << memberId;
        // A log line is written for every member tried, whether it ended in removed or failed.
        QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction,
                                  RoomTexts::BatchRemovedAndBlacklistedLog(QKaBasic::NickName(memberId),
                                                                           QKaBasic::UserName(memberId), roomId));
    }
}

void RemoveRelations(const QString &roomId, const QStringList &memberIds, bool addToBlack)
{
    // The ';'-joined ids are used only in the operation log and info log below.
    const QString joined = memberIds.join(QLatin1Char(';'));
    const QString roomName = QKaBasic::NickName(roomId);
    if (addToBlack) {
        AddToList(roomId, memberIds, true);
        // The bulk room-member delete runs only when the logged-in user manages the room; the
        // per-member DelAllRoomMember loop runs either way.
        if (QKaBasic::IsRoomManager(QKaBasic::LoginUserID(), roomId))
            QKaBasicPrivate::DelRoomMemberList(roomId, memberIds);
        for (const QString &id : memberIds)
            QKaBasicPrivate::DelAllRoomMember(id, RoomTexts::BlacklistedReason(), roomId, QString(), true, true);
    } else {
        // Without blacklisting, the bulk delete runs with no manager check and no list change.
        QKaBasicPrivate::DelRoomMemberList(roomId, memberIds);
    }
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::RelationRemovedLog(joined, roomName, addToBlack));
    QKaBasic::LogInfo(
        QStringLiteral("CAdvanceChatRoomMgr::PostRelationPunish:roomId = %1, member=%2").arg(roomId, joined));
}

} // namespace MemberActions

// Violation records, batch removal, relation punishment and the batch black and white lists.
#include "advance/advancechatroommgr_p.h"

#include "model/violationreason.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"

namespace {


// Each request below goes through the one RoomRemoveMemberHttpMgr instance returned here.
RoomRemoveMemberHttpMgr *http()
{
    return RoomRemoveMemberHttpMgr::Instance();
}

// "[nickname(id)]" per member, joined by ",".
QString memberEntries(const QString &roomId, const QStringList &memberIds)
{
    // Nicknames are looked up within roomId. For example, ids a and b give
    // "[nameA(a)],[nameB(b)]", and an empty list gives an empty string.
    QStringList entries;
    for (const QString &id : memberIds)
        entries << QStringLiteral("[%1(%2)]").arg(QKaBasic::NickName(id, roomId), id);
    return entries.join(QLatin1Char(','));
}

// Puts the members on one list, except those on the other one.
void addMembersToList(const QString &roomId, const QStringList &memberIds, bool blackList)
{
    // An empty room id or an empty member list writes nothing and logs nothing.
    if (roomId.isEmpty() || memberIds.isEmpty())
        return;
    QStringList added;
    for (const QString &id : memberIds) {
        // For the blacklist, whitelisted ids are skipped, and the other way round. For example,
        // ids a, b and c with b whitelisted blacklist only a and c.
        if (!(blackList ? QKaCfg::IsWhiteUser(id) : QKaCfg::IsBlackUser(id)))
            added << id;
    }
    // If every member is already on the other list, nothing is written and no log entry is made.
    if (added.isEmpty())
        return;
    if (blackList)
        QKaCfg::AddBlackData(added, true);
    else
        QKaCfg::AddWhiteData(added, true);
    // The log names only the members that were actually added, not the skipped ones.
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::ListedLog(memberEntries(roomId, added), blackList));
}

} // namespace

// Invalid records are dropped before any request is made.
void CAdvanceChatRoomMgr::OnInsertViolationRecordToDbSlot(const ViolationRecord &recordMsg)
{
    if (!recordMsg.IsValid())
        return;
    // The posted call comes back through this same check and then passes it. The record is
    // captured by copy, so it outlives the caller's argument.
    if (!onOwnThread()) {
        // Called by an analysis on a pool thread: requests are made on the GUI thread.
        postToOwnThread([this, recordMsg] { OnInsertViolationRecordToDbSlot(recordMsg); });
        return;
    }
    // Accept gives back the manager or null, and on null the reply ends without emitting anything.
    http()->AddViolationRecord(recordMsg, [reply = CReply(this, RoomTexts::TipAddRecord)](
                                              int code, const ViolationRecord &stored, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // The server's stored copy is emitted rather than recordMsg, followed by the same success
        // signal the batch kicks use.
        emit self->SgnInsertViolationRecordResult(stored);
        emit self->SgnBatchKickRoomSucceed();
    });
}

// The serial is not sent; it is captured and echoed in SgnRecordListReply so the reply can be
// paired with its request. The signal without a serial is emitted first.
void CAdvanceChatRoomMgr::GetViolationRecordList(QString planId, QString roomId, QString wxid, int page, int pageSize,
                                                 QString keyword, int status, int reason, int serial)
{
    http()->GetViolationRecordList(planId, roomId, wxid, page, pageSize, keyword, status, reason,
                                   [reply = CReply(this, RoomTexts::TipGetRecords), serial](
                                       int code, const QList<ViolationRecord> &records, int pageCount,
                                       int recordCount, const QString &message) {
                                       CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
                                       if (!self)
                                           return;
                                       emit self->SgnGetRecordListSucceed(records, pageCount, recordCount);
                                       emit self->SgnRecordListReply(serial, records, pageCount, recordCount);
                                   });
}

// This follows the same pattern as the record list: the serial is captured and echoed only in
// SgnRecordDetailReply.
void CAdvanceChatRoomMgr::GetViolationRecordDetailList(const QString &planId, const QString &roomId,
                                                       const QString &wxid, int serial)
{
    http()->GetViolationRecordDetail(
        planId, roomId, wxid,
        [reply = CReply(this, RoomTexts::TipGetRecordDetails), serial](int code, const QList<ViolationRecord> &records,
                                                                       const QString &message) {
            CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
            if (!self)
                return;
            emit self->SgnGetViolationRecordDetailListSucceed(records);
            emit self->SgnRecordDetailReply(serial, records);
        });
}

// The page and record counts of the reply are discarded. parentWxid and roomId are captured so
// both signals say which parent entry and room the list belongs to.
void CAdvanceChatRoomMgr::GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid,
                                                int page, int pageSize, QString keyword, int status, int reason,
                                                int serial)
{
    http()->GetRelationPunishList(parentWxid, planId, roomId, wxid, page, pageSize, keyword, status, reason,
                                  [reply = CReply(this, RoomTexts::TipGetRelationPunishList), parentWxid, roomId,
                                   serial](
                                      int code, const QList<ViolationRecord> &records, int, int,
                                      const QString &message) {
                                      CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
                                      if (!self)
                                          return;
                                      emit self->SgnGetRelationPunishListSucceed(records, parentWxid, roomId);
                                      emit self->SgnRelationListReply(serial, records, parentWxid, roomId);
                                  });
}

// The QHash is copied into the RoomMemberMap the request takes. The request always goes out with
// success true, count 0 and reason ManualKick.
void CAdvanceChatRoomMgr::BatchKickRoom(QHash<QString, QStringList> roomMembers, bool addToBlack)
{
    RoomMemberMap rooms;
    for (auto it = roomMembers.cbegin(); it != roomMembers.cend(); ++it)
        rooms.insert(it.key(), it.value());
    http()->PostBatchKickRoom(rooms, true, 0, ViolationReason::ManualKick,
                              [reply = CReply(this, RoomTexts::TipBatchKick), roomMembers, addToBlack](
                                  int code, const QString &message, const RoomMemberMap &) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // The rooms handled here come from the captured roomMembers argument, not from the map in
        // the server's reply.
        const QStringList roomIds = roomMembers.keys();
        for (const QString &roomId : roomIds) {
            const QStringList members = roomMembers.value(roomId);
            // Without blacklisting, a room's members are queued. With it, each still-blacklisted
            // member is removed here through DelAllRoomMember and logged one by one.
            if (!addToBlack) {
                // Removed one room per tick by the timer.
                self->queueRemoval(roomId, members);
            } else {
                for (const QString &memberId : members) {
                    // The page blacklisted them first; only those still listed are removed.
                    if (!QKaCfg::IsBlackUser(memberId))
                        continue;
                    QKaBasicPrivate::DelAllRoomMember(memberId, RoomTexts::BlacklistedReason(), roomId, QString(),
                                                      true, true);
                    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction,
                                              RoomTexts::BatchRemovedAndBlacklistedLog(
                                                  QKaBasic::NickName(memberId), QKaBasic::UserName(memberId), roomId));
                }
            }
            // Each room is logged whichever branch ran, with its members joined by ';'.
            QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::BatchKickRoom:roomId = %1, member=%2")
                                  .arg(roomId, members.join(QLatin1Char(';'))));
        }
        // One success signal is sent for the whole batch, after every room has been handled.
        emit self->SgnBatchKickRoomSucceed();
    });
}

// This may be called from another thread and is re-posted onto the owner thread, as
// OnInsertViolationRecordToDbSlot is. Its arguments pass unchanged into the request.
void CAdvanceChatRoomMgr::BatchKickOneRoom(const QMap<QString, QStringList> &roomMembers, bool success, int count,
                                           int reasonCode)
{
    if (!onOwnThread()) {
        postToOwnThread([this, roomMembers, success, count, reasonCode] {
            BatchKickOneRoom(roomMembers, success, count, reasonCode);
        });
        return;
    }
    http()->PostBatchKickRoom(roomMembers, success, count, reasonCode,
                              [reply = CReply(this, RoomTexts::TipKickAfterWarnings)](
                                  int code, const QString &message, const RoomMemberMap &) {
                                  if (CAdvanceChatRoomMgr *const self = reply.Accept(code, message))
                                      emit self->SgnBatchKickRoomSucceed();
                              });
}

// The id-to-name QHash is copied into a MemberNameMap. isRoomOwner and isKick go only to the
// request.
void CAdvanceChatRoomMgr::PostRelationPunish(QString planId, QString roomId, QString wxid,
                                             QHash<QString, QString> members, bool isRoomOwner, bool addToBlack,
                                             int isKick)
{
    MemberNameMap names;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        names.insert(it.key(), it.value());
    http()->PostRelationPunish(planId, roomId, wxid, names, isRoomOwner, isKick,
                               [reply = CReply(this, RoomTexts::TipRelationPunish), roomId, names, addToBlack](
                                   int code, const QString &message, const MemberNameMap &) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // Local removal is driven by the captured names, not by the map the server returns.
        const QStringList ids = names.keys();
        const QString joined = ids.join(QLatin1Char(';'));
        const QString roomName = QKaBasic::NickName(roomId);
        // The ids are blacklisted, skipping whitelisted ones. They are dropped from the room list
        // only when the login user manages the room. DelAllRoomMember still runs for every id,
        // whitelisted ones included.
        if (addToBlack) {
            self->AddMembersToBlackList(roomId, ids);
            if (QKaBasic::IsRoomManager(QKaBasic::LoginUserID(), roomId))
                QKaBasicPrivate::DelRoomMemberList(roomId, ids);
            for (const QString &id : ids)
                QKaBasicPrivate::DelAllRoomMember(id, RoomTexts::BlacklistedReason(), roomId, QString(), true, true);
        } else {
            // Without blacklisting, the room list is trimmed without checking whether the login
            // user manages the room.
            QKaBasicPrivate::DelRoomMemberList(roomId, ids);
        }
        // The log entry carries the room's nickname rather than its id.
        QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::RelationRemovedLog(joined, roomName, addToBlack));
        QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::PostRelationPunish:roomId = %1, member=%2").arg(roomId, joined));
        emit self->SgnBatchKickRoomSucceed();
    });
}

void CAdvanceChatRoomMgr::AddMembersToBlackList(const QString &roomId, const QStringList &memberIds)
{
    addMembersToList(roomId, memberIds, true);
}

void CAdvanceChatRoomMgr::AddMembersToWhiteList(const QString &roomId, const QStringList &memberIds)
{
    addMembersToList(roomId, memberIds, false);
}

// An empty list is ignored. Unlike the adds, removals write no operation log.
void CAdvanceChatRoomMgr::RemoveMembersFromBlackList(const QStringList &memberIds)
{
    if (!memberIds.isEmpty())
        QKaCfg::DeleteBlackData(memberIds, true);
}

void CAdvanceChatRoomMgr::RemoveMembersFromWhiteList(const QStringList &memberIds)
{
    if (!memberIds.isEmpty())
        QKaCfg::DeleteWhiteData(memberIds, true);
}

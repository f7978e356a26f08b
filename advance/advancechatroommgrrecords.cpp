// Violation records, batch removal, relation punishment and the batch black and white lists.
#include "advance/advancechatroommgr.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"

#include <QPointer>

namespace {

const QString kBlacklistedReason = QStringLiteral("是黑名单用户");
constexpr int kManualKickReason = 10;

RoomRemoveMemberHttpMgr *http()
{
    return RoomRemoveMemberHttpMgr::Instance();
}

// "[nickname(id)]" per member, joined by ",".
QString memberEntries(const QString &roomId, const QStringList &memberIds)
{
    QStringList entries;
    for (const QString &id : memberIds)
        entries << QStringLiteral("[%1(%2)]").arg(QKaBasic::NickName(id, roomId), id);
    return entries.join(QLatin1Char(','));
}

} // namespace

void CAdvanceChatRoomMgr::OnInsertViolationRecordToDbSlot(const ViolationRecord &recordMsg)
{
    if (!recordMsg.IsValid())
        return;
    if (!onOwnThread()) {
        // Called by an analysis on a pool thread: requests are made on the GUI thread.
        postToOwnThread([this, recordMsg] { OnInsertViolationRecordToDbSlot(recordMsg); });
        return;
    }
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->AddViolationRecord(recordMsg, [self](int code, const ViolationRecord &stored, const QString &message) {
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("添加违规信息失败，%1").arg(message));
            return;
        }
        emit self->SgnInsertViolationRecordResult(stored);
        emit self->SgnBatchKickRoomSucceed();
    });
}

void CAdvanceChatRoomMgr::GetViolationRecordList(QString planId, QString roomId, QString wxid, int page, int pageSize,
                                                 QString keyword, int status, int reason, int serial)
{
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->GetViolationRecordList(
        planId, roomId, wxid, page, pageSize, keyword, status, reason,
        [self, serial](int code, const QList<ViolationRecord> &records, int pageCount, int recordCount,
                       const QString &message) {
            if (!self)
                return;
            if (code != 0) {
                showTip(QStringLiteral("获取违规列表失败，%1").arg(message));
                return;
            }
            emit self->SgnGetRecordListSucceed(records, pageCount, recordCount);
            emit self->SgnRecordListReply(serial, records, pageCount, recordCount);
        });
}

void CAdvanceChatRoomMgr::GetViolationRecordDetailList(const QString &planId, const QString &roomId,
                                                       const QString &wxid, int serial)
{
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->GetViolationRecordDetail(planId, roomId, wxid,
                                     [self, serial](int code, const QList<ViolationRecord> &records,
                                                    const QString &message) {
                                         if (!self)
                                             return;
                                         if (code != 0) {
                                             showTip(message);
                                             return;
                                         }
                                         emit self->SgnGetViolationRecordDetailListSucceed(records);
                                         emit self->SgnRecordDetailReply(serial, records);
                                     });
}

void CAdvanceChatRoomMgr::GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid,
                                                int page, int pageSize, QString keyword, int status, int reason,
                                                int serial)
{
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->GetRelationPunishList(
        parentWxid, planId, roomId, wxid, page, pageSize, keyword, status, reason,
        [self, parentWxid, roomId, serial](int code, const QList<ViolationRecord> &records, int, int,
                                           const QString &message) {
            if (!self)
                return;
            if (code != 0) {
                showTip(QStringLiteral("获取连带惩罚列表失败，%1").arg(message));
                return;
            }
            emit self->SgnGetRelationPunishListSucceed(records, parentWxid, roomId);
            emit self->SgnRelationListReply(serial, records, parentWxid, roomId);
        });
}

void CAdvanceChatRoomMgr::BatchKickRoom(QHash<QString, QStringList> roomMembers, bool addToBlack)
{
    RoomMemberMap rooms;
    for (auto it = roomMembers.cbegin(); it != roomMembers.cend(); ++it)
        rooms.insert(it.key(), it.value());
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->PostBatchKickRoom(rooms, true, 0, kManualKickReason,
                              [self, roomMembers, addToBlack](int code, const QString &, const RoomMemberMap &) {
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("批量踢出失败"));
            return;
        }
        const QStringList roomIds = roomMembers.keys();
        for (const QString &roomId : roomIds) {
            const QStringList members = roomMembers.value(roomId);
            if (!addToBlack) {
                // Removed one room per tick by the timer.
                self->queueRemoval(roomId, members);
            } else {
                for (const QString &memberId : members) {
                    // The page blacklisted them first; only those still listed are removed.
                    if (!QKaCfg::IsBlackUser(memberId))
                        continue;
                    QKaBasicPrivate::DelAllRoomMember(memberId, kBlacklistedReason, roomId, QString(), true, true);
                    QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] %1(%2) 因【%3】%4被移出群聊并添加到黑名单：")
                                                     .arg(QKaBasic::NickName(memberId), QKaBasic::UserName(memberId),
                                                          QStringLiteral("批量踢出"), roomId));
                }
            }
            QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::BatchKickRoom:roomId = %1, member=%2")
                                  .arg(roomId, members.join(QLatin1Char(';'))));
        }
        emit self->SgnBatchKickRoomSucceed();
    });
}

void CAdvanceChatRoomMgr::BatchKickOneRoom(const QMap<QString, QStringList> &roomMembers, bool success, int count,
                                           int reasonCode)
{
    if (!onOwnThread()) {
        postToOwnThread([this, roomMembers, success, count, reasonCode] {
            BatchKickOneRoom(roomMembers, success, count, reasonCode);
        });
        return;
    }
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->PostBatchKickRoom(roomMembers, success, count, reasonCode,
                              [self](int code, const QString &, const RoomMemberMap &) {
                                  if (!self)
                                      return;
                                  if (code != 0) {
                                      showTip(QStringLiteral("踢出失败"));
                                      return;
                                  }
                                  emit self->SgnBatchKickRoomSucceed();
                              });
}

void CAdvanceChatRoomMgr::PostRelationPunish(QString planId, QString roomId, QString wxid,
                                             QHash<QString, QString> members, bool isRoomOwner, bool addToBlack,
                                             int isKick)
{
    MemberNameMap names;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        names.insert(it.key(), it.value());
    QPointer<CAdvanceChatRoomMgr> self(this);
    http()->PostRelationPunish(planId, roomId, wxid, names, isRoomOwner, isKick,
                               [self, roomId, names, addToBlack](int code, const QString &message,
                                                                 const MemberNameMap &) {
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("连带惩罚失败，%1").arg(message));
            return;
        }
        const QStringList ids = names.keys();
        const QString joined = ids.join(QLatin1Char(';'));
        const QString roomName = QKaBasic::NickName(roomId);
        if (addToBlack) {
            self->AddMembersToBlackList(roomId, ids);
            if (QKaBasic::IsRoomManager(QKaBasic::LoginUserID(), roomId))
                QKaBasicPrivate::DelRoomMemberList(roomId, ids);
            for (const QString &id : ids)
                QKaBasicPrivate::DelAllRoomMember(id, kBlacklistedReason, roomId, QString(), true, true);
            QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] %1 因【连带惩罚】被移出群聊并加入黑名单：%2").arg(joined, roomName));
        } else {
            QKaBasicPrivate::DelRoomMemberList(roomId, ids);
            QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] %1 因【连带惩罚】被移出群聊：%2").arg(joined, roomName));
        }
        QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::PostRelationPunish:roomId = %1, member=%2").arg(roomId, joined));
        emit self->SgnBatchKickRoomSucceed();
    });
}

void CAdvanceChatRoomMgr::AddMembersToBlackList(const QString &roomId, const QStringList &memberIds)
{
    if (roomId.isEmpty() || memberIds.isEmpty())
        return;
    QStringList added;
    for (const QString &id : memberIds) {
        if (!QKaCfg::IsWhiteUser(id))
            added << id;
    }
    if (added.isEmpty())
        return;
    QKaCfg::AddBlackData(added, true);
    QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] %1 因【%2】被加入黑名单")
                                     .arg(memberEntries(roomId, added), QStringLiteral("批量加入黑名单操作")));
}

void CAdvanceChatRoomMgr::AddMembersToWhiteList(const QString &roomId, const QStringList &memberIds)
{
    if (roomId.isEmpty() || memberIds.isEmpty())
        return;
    QStringList added;
    for (const QString &id : memberIds) {
        if (!QKaCfg::IsBlackUser(id))
            added << id;
    }
    if (added.isEmpty())
        return;
    QKaCfg::AddWhiteData(added, true);
    QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] %1 因【%2】被加入白名单")
                                     .arg(memberEntries(roomId, added), QStringLiteral("批量加入白名单操作")));
}

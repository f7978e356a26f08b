/*
 * Tells the server of removals and, once it agrees, removes members on the host. Plain batch
 * removals go into a room-keyed queue that a repeating timer drains one room per tick. Blacklist
 * batches and relation punishments are removed at once inside the reply handler. Queue and
 * RemoveNext share m_queue under m_lock, and host calls and signals run after it is released. A
 * rejected answer removes nobody and emits nothing.
 */
#include "advance/removalqueue.h"

#include "advance/advancechatroommgr_p.h"
#include "advance/memberactions.h"
#include "model/violationreason.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"

#include <QMutexLocker>
#include <QTimer>

CRemovalQueue::CRemovalQueue(int intervalMs, CAdvanceChatRoomMgr *mgr)
    : QObject(mgr)
    , m_mgr(mgr)
    , m_timer(new QTimer(this))
{
    // The timer runs from construction and keeps ticking while the queue is empty; RemoveNext then
    // returns at once.
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &CRemovalQueue::RemoveNext);
    m_timer->start();
}

void CRemovalQueue::Queue(const QString &roomId, const QStringList &memberIds)
{
    {
        QMutexLocker lock(&m_lock);
        // insert replaces any list already waiting for the room instead of appending to it.
        m_queue.insert(roomId, memberIds);
    }
    Start();
}

void CRemovalQueue::Start()
{
    // Starting an active timer would restart it and push back its next tick, so it is started only
    // when stopped.
    if (!m_timer->isActive())
        m_timer->start();
}

void CRemovalQueue::Stop()
{
    m_timer->stop();
}

void CRemovalQueue::RemoveNext()
{
    QString roomId;
    QStringList members;
    {
        QMutexLocker lock(&m_lock);
        if (m_queue.isEmpty())
            return;
        // QMap iterates in key order, so the room with the smallest id leaves first. It is erased
        // before the host is called, so a Queue of the same room during the removal is kept for a
        // later tick.
        const auto first = m_queue.begin();
        roomId = first.key();
        members = first.value();
        m_queue.erase(first);
    }
    const QString joined = members.join(QLatin1Char(';'));
    // Only members in the room before the call can count as gone afterwards.
    QStringList present;
    for (const QString &member : qAsConst(members)) {
        if (QKaBasic::UserRoomIDList(member).contains(roomId))
            present << member;
    }
    const bool allRemoved = QKaBasicPrivate::DelRoomMemberList(roomId, members);
    // The host answers for the whole list: who is gone now was removed, the others were not.
    QStringList removed;
    QStringList failed;
    for (const QString &member : qAsConst(members)) {
        // Example: members a, b and c, with a and b in the room, and the host returning false.
        // Afterwards a is gone and b stays, giving removed [a] and failed [b, c]. When the host
        // returns true, every member counts as removed.
        const bool gone = present.contains(member) && !QKaBasic::UserRoomIDList(member).contains(roomId);
        (gone || allRemoved ? removed : failed) << member;
    }
    QKaBasic::LogInfo(
        QStringLiteral("CAdvanceChatRoomMgr::OnDealDelRoomTimeOut:roomId = %1, member=%2").arg(roomId, joined));
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::QueuedRemovalLog(joined, QKaBasic::NickName(roomId)));
    emit SgnRemoved(roomId, removed, failed);
}

void CRemovalQueue::ReportBatch(const QHash<QString, QStringList> &roomMembers, bool addToBlack)
{
    RoomMemberMap rooms;
    for (auto it = roomMembers.cbegin(); it != roomMembers.cend(); ++it)
        rooms.insert(it.key(), it.value());
    // Reported as a successful manual removal with count 0 and not blacklisted, whatever
    // addToBlack says.
    RoomRemoveMemberHttpMgr::Instance()->PostBatchKickRoom(rooms, true, 0, ViolationReason::ManualKick, false,
                              [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipBatchKick), this, roomMembers,
                               addToBlack](int code, const QString &message, const RoomMemberMap &) {
                                  if (!reply.Accept(code, message))
                                      return;
                                  const QStringList roomIds = roomMembers.keys();
                                  for (const QString &roomId : roomIds) {
                                      const QStringList members = roomMembers.value(roomId);
                                      if (addToBlack) {
                                          QStringList removed;
                                          QStringList failed;
                                          // With addToBlack the members are removed now and
                                          // reported per room; otherwise they wait in the queue,
                                          // and Queue starts the timer.
                                          MemberActions::RemoveBlacklisted(roomId, members, &removed, &failed);
                                          emit SgnRemoved(roomId, removed, failed);
                                      } else
                                          Queue(roomId, members);
                                      QKaBasic::LogInfo(
                                          QStringLiteral("CAdvanceChatRoomMgr::BatchKickRoom:roomId = %1, member=%2")
                                              .arg(roomId, members.join(QLatin1Char(';'))));
                                  }
                                  // Emitted once, after every room was handled.
                                  emit SgnReported();
                              });
}

void CRemovalQueue::ReportRoomRemoval(const QMap<QString, QStringList> &roomMembers, bool success, int count,
                                      int reasonCode, bool blacklisted)
{
    RoomRemoveMemberHttpMgr::Instance()->PostBatchKickRoom(roomMembers, success, count, reasonCode, blacklisted,
                              [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipKickAfterWarnings),
                               this](int code, const QString &message, const RoomMemberMap &) {
                                  if (reply.Accept(code, message))
                                      emit SgnReported();
                              });
}

void CRemovalQueue::ReportRelations(const QString &planId, const QString &roomId, const QString &wxid,
                                    const QHash<QString, QString> &members, bool isRoomOwner, bool addToBlack,
                                    int isKick)
{
    MemberNameMap names;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        names.insert(it.key(), it.value());
    RoomRemoveMemberHttpMgr::Instance()->PostRelationPunish(planId, roomId, wxid, names, isRoomOwner, isKick,
                               [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipRelationPunish), this, roomId,
                                names, addToBlack](int code, const QString &message, const MemberNameMap &) {
                                   if (!reply.Accept(code, message))
                                       return;
                                   // Only the member ids are used for the removal; the names went
                                   // to the server.
                                   MemberActions::RemoveRelations(roomId, names.keys(), addToBlack);
                                   emit SgnReported();
                               });
}

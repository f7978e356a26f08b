// Warning counts and the timed removal queue.
#include "advance/advancechatroommgr.h"

#include "advance/roomtexts.h"
#include "db/removemembercfgdb.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"

#include <QMutexLocker>
#include <QTimer>

void CAdvanceChatRoomMgr::Start()
{
    // A running timer is left as it is, so its current wait is not restarted.
    if (!m_removalTimer->isActive())
        m_removalTimer->start();
}

void CAdvanceChatRoomMgr::EditWarningTimesFromRoomSlot(WarningRecord waringRecord, EditWarningTimeMode warningMode)
{
    if (!onOwnThread()) {
        // The database belongs to the GUI thread.
        postToOwnThread([this, waringRecord, warningMode] { EditWarningTimesFromRoomSlot(waringRecord, warningMode); });
        return;
    }
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    // The database calls run while m_warningLock is held, so readers of the list wait for them.
    QMutexLocker lock(&m_warningLock);
    switch (warningMode) {
    case EditWarningInsert:
        m_warnings.append(waringRecord);
        db->InsertWarningRecord(waringRecord);
        break;
    case EditWarningUpdate:
        db->UpdateWarningRecord(waringRecord);
        // Only the first entry for the same member is replaced; with none in memory, only the
        // database changes.
        for (WarningRecord &entry : m_warnings) {
            if (entry.IsSameMember(waringRecord)) {
                entry = waringRecord;
                break;
            }
        }
        break;
    case EditWarningDelete:
        db->DeleteWarningRecord(waringRecord);
        // removeAll matches by WarningRecord equality, not by IsSameMember.
        m_warnings.removeAll(waringRecord);
        break;
    }
}

QList<WarningRecord> CAdvanceChatRoomMgr::GetWarningsOfRoom(const QString &roomId) const
{
    QList<WarningRecord> found;
    // An empty room id returns at once, without taking the lock.
    if (roomId.isEmpty())
        return found;
    QMutexLocker lock(&m_warningLock);
    for (const WarningRecord &entry : m_warnings) {
        if (entry.room_id == roomId)
            found.append(entry);
    }
    return found;
}

QList<WarningRecord> CAdvanceChatRoomMgr::GetWarningList() const
{
    QMutexLocker lock(&m_warningLock);
    return m_warnings;
}

void CAdvanceChatRoomMgr::queueRemoval(const QString &roomId, const QStringList &memberIds)
{
    {
        QMutexLocker lock(&m_planLock);
        // A room already queued has its member list replaced, not extended.
        m_removalQueue.insert(roomId, memberIds);
    }
    // Whatever was reported removed gets removed, even after a Clear.
    Start();
}

void CAdvanceChatRoomMgr::OnDealDelRoomTimeOut()
{
    QString roomId;
    QStringList members;
    {
        QMutexLocker lock(&m_planLock);
        // An empty queue leaves the timer running, and each tick just returns.
        if (m_removalQueue.isEmpty())
            return;
        // Each tick handles one room, the first in key order: with r1 and r2 queued, r1's members
        // go now and r2's on the next tick.
        auto first = m_removalQueue.begin();
        roomId = first.key();
        members = first.value();
        m_removalQueue.erase(first);
    }
    // The lock is already released before these host calls.
    const QString joined = members.join(QLatin1Char(';'));
    QKaBasicPrivate::DelRoomMemberList(roomId, members);
    QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::OnDealDelRoomTimeOut:roomId = %1, member=%2").arg(roomId, joined));
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::QueuedRemovalLog(joined, QKaBasic::NickName(roomId)));
}

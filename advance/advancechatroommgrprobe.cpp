// The tests' view of the manager's inside.
#include "advance/advancechatroommgr_p.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QThreadPool>
#include <QTimer>

bool CAdvanceChatRoomMgrProbe::HasRoom(const QString &roomId) const
{
    QReadLocker lock(&m_mgr->m_roomLock);
    return m_mgr->m_rooms.contains(roomId);
}

int CAdvanceChatRoomMgrProbe::RoomCount() const
{
    QReadLocker lock(&m_mgr->m_roomLock);
    return m_mgr->m_rooms.size();
}

CAdvanceChatRoom::PlanPtr CAdvanceChatRoomMgrProbe::RoomPlan(const QString &roomId) const
{
    CAdvanceChatRoom *room = nullptr;
    {
        QReadLocker lock(&m_mgr->m_roomLock);
        room = m_mgr->m_rooms.value(roomId);
    }
    return room ? room->Plan() : CAdvanceChatRoom::PlanPtr();
}

CAdvanceChatRoom *CAdvanceChatRoomMgrProbe::DefaultRoom() const
{
    return m_mgr->m_defaultRoom;
}

int CAdvanceChatRoomMgrProbe::PendingImageTaskCount() const
{
    return m_mgr->m_pendingImageTasks.size();
}

bool CAdvanceChatRoomMgrProbe::WaitForAnalyses(int msecs) const
{
    const bool msgsDone = m_mgr->m_msgPool->waitForDone(msecs);
    return m_mgr->m_imagePool->waitForDone(msecs) && msgsDone;
}

void CAdvanceChatRoomMgrProbe::SetRemovalInterval(int ms) const
{
    m_mgr->m_removalTimer->setInterval(ms > 0 ? ms : CAdvanceChatRoomMgr::kRemovalIntervalMs);
}

int CAdvanceChatRoomMgrProbe::RemovalInterval() const
{
    return m_mgr->m_removalTimer->interval();
}

bool CAdvanceChatRoomMgrProbe::IsRemovalTimerActive() const
{
    return m_mgr->m_removalTimer->isActive();
}

QMap<QString, QStringList> CAdvanceChatRoomMgrProbe::RemovalQueue() const
{
    QMutexLocker lock(&m_mgr->m_planLock);
    return m_mgr->m_removalQueue;
}

/*
 * Reads and adjusts the manager's inner parts for tests: the room enforcers, their two thread
 * pools and picture-text judge, and the removal timer and queue. Each method reaches them through
 * the manager pointer given at construction. RoomCount and RemovalQueue take the lock of the part
 * they read; the others read without one.
 */
#include "advance/advancechatroommgr_p.h"

#include "advance/removalqueue.h"
#include "advance/roomenforcers.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QThreadPool>
#include <QTimer>

bool CAdvanceChatRoomMgrProbe::HasRoom(const QString &roomId) const
{
    return m_mgr->m_rooms->existingRoom(roomId) != nullptr;
}

int CAdvanceChatRoomMgrProbe::RoomCount() const
{
    QReadLocker lock(&m_mgr->m_rooms->m_roomLock);
    return m_mgr->m_rooms->m_rooms.size();
}

CAdvanceChatRoom::PlanPtr CAdvanceChatRoomMgrProbe::RoomPlan(const QString &roomId) const
{
    CAdvanceChatRoom *room = m_mgr->m_rooms->existingRoom(roomId);
    return room ? room->Plan() : CAdvanceChatRoom::PlanPtr();
}

CAdvanceChatRoom *CAdvanceChatRoomMgrProbe::DefaultRoom() const
{
    return m_mgr->m_rooms->m_defaultRoom;
}

int CAdvanceChatRoomMgrProbe::PendingImageTaskCount() const
{
    return m_mgr->m_rooms->m_pendingImageTasks.size();
}

bool CAdvanceChatRoomMgrProbe::WaitForAnalyses(int msecs) const
{
    // All three waits run, each with the full msecs, before the results are combined, so the whole
    // call can take up to three times msecs.
    const bool msgsDone = m_mgr->m_rooms->m_msgPool->waitForDone(msecs);
    const bool picturesDone = m_mgr->m_rooms->m_imagePool->waitForDone(msecs);
    return m_mgr->m_rooms->m_pictureTexts.WaitUntilIdle(msecs) && msgsDone && picturesDone;
}

void CAdvanceChatRoomMgrProbe::SetRemovalInterval(int ms) const
{
    // Zero or a negative value restores kRemovalIntervalMs.
    m_mgr->m_removals->m_timer->setInterval(ms > 0 ? ms : CAdvanceChatRoomMgr::kRemovalIntervalMs);
}

int CAdvanceChatRoomMgrProbe::RemovalInterval() const
{
    return m_mgr->m_removals->m_timer->interval();
}

bool CAdvanceChatRoomMgrProbe::IsRemovalTimerActive() const
{
    return m_mgr->m_removals->m_timer->isActive();
}

QMap<QString, QStringList> CAdvanceChatRoomMgrProbe::RemovalQueue() const
{
    QMutexLocker lock(&m_mgr->m_removals->m_lock);
    return m_mgr->m_removals->m_queue;
}

void CAdvanceChatRoomMgrProbe::SetPictureTextReader(const CPictureTextJudge::Reader &reader) const
{
    CPictureTextJudge &judge = m_mgr->m_rooms->m_pictureTexts;
    // An empty reader puts the judge's default reader back.
    judge.m_reader = reader ? reader : judge.defaultReader();
}

int CAdvanceChatRoomMgrProbe::PictureTextsInFlight() const
{
    return m_mgr->m_rooms->m_pictureTexts.InFlight();
}

int CAdvanceChatRoomMgrProbe::PictureTextsSkipped() const
{
    return m_mgr->m_rooms->m_pictureTexts.m_skipped.load();
}

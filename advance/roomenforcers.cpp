#include "advance/roomenforcers.h"

#include "advance/advancechatroom.h"
#include "advance/advancemsganalyzer.h"
#include "advance/planregistry.h"
#include "advance/warninglist.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QReadLocker>
#include <QThread>
#include <QThreadPool>
#include <QWriteLocker>

namespace {

const char kDefaultPlanName[] = "default";

constexpr int kIdleYieldRounds = 200;
constexpr unsigned long kIdleSleepUs = 50;
// Pictures waiting for their file to be saved.
constexpr int kMaxPendingPictures = 1024;

} // namespace

CRoomEnforcers::CRoomEnforcers(IAdvanceRoomOwner *owner, CPlanRegistry *plans, CWarningList *warnings, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_plans(plans)
    , m_warnings(warnings)
    , m_msgPool(new QThreadPool(this))
    , m_imagePool(new QThreadPool(this))
{
    // Picture checks decode whole files: one at a time.
    m_imagePool->setMaxThreadCount(1);
}

CRoomEnforcers::~CRoomEnforcers()
{
    Clear();
}

void CRoomEnforcers::OnRecvRoomMsg(const QKaRecvMsg &msg)
{
    m_pictureTexts.NoteMessage();
    CAdvanceChatRoom *room = planRoomFor(msg.SendRoomId());
    if (!room)
        return;
    if (msg.IsSysMsg() || msg.SendUserId().isEmpty())
        return;
    RuleVerdict burst;
    const bool burstActed = room->CheckConsecutiveMsg(msg, &burst);
    if (burstActed && !(room->Plan() && room->Plan()->Options().IsCrossRoomOn()))
        return;

    CAdvanceMsgAnalyzer *task = new CAdvanceMsgAnalyzer(room);
    task->SetMsg(msg);
    task->SetBurst(burst);
    task->SetCrossRoomJudge(this);
    task->SetCrossRoomOnly(burstActed);
    task->SetPictureTextJudge(&m_pictureTexts);
    if (msg.type != QKaRecvMsg::Image) {
        m_msgPool->start(task, 0);
        return;
    }
    // The room's own snapshot decides, so the task and its check see the same plan.
    const CAdvanceChatRoom::PlanPtr roomPlan = room->Plan();
    const bool readPicture = roomPlan
        && (roomPlan->Rule().qr_code_config != 0 || roomPlan->Options().IsCrossRoomOn()
            || CAdvanceMsgAnalyzer::ReadsPictureText(roomPlan)
            || room->NewcomerAt(roomPlan, msg.SendUserId(), msg.timestamp).is);
    if (!readPicture) {
        // A burst kept for the strictest verdict is still judged, without the picture.
        if (!burst.IsNull())
            m_msgPool->start(task, 0);
        else
            delete task;
        return;
    }
    if (QKaBasicPrivate::GetImage(msg.image()).isEmpty()) {
        // Pictures whose file never comes must not pile up: the oldest wait is given up.
        if (m_pendingImageTasks.size() >= kMaxPendingPictures) {
            QKaBasic::LogInfo(QStringLiteral("picture skipped, its file never came: %1")
                                  .arg(m_pendingImageTasks.first()->Msg().image()));
            delete m_pendingImageTasks.takeFirst();
        }
        m_pendingImageTasks.append(task); // started by OnImageSaved
    } else
        m_imagePool->start(task);
}

void CRoomEnforcers::OnImageSaved(const QString &url)
{
    for (int i = 0; i < m_pendingImageTasks.size();) {
        if (m_pendingImageTasks.at(i)->Msg().image() == url)
            m_imagePool->start(m_pendingImageTasks.takeAt(i));
        else
            ++i;
    }
}

void CRoomEnforcers::OnRoomMemChange(const QSet<QString> &memberIds, const QString &roomId, int mode)
{
    if (roomId.isEmpty() || mode == 0)
        return;
    m_joins.Load();
    CAdvanceChatRoom *room = planRoomFor(roomId);
    if (!room)
        room = defaultRoomFor(roomId);
    if (mode == 1)
        room->OnMembersJoined(memberIds, QDateTime::currentMSecsSinceEpoch());
    else if (mode == 2)
        room->OnMembersLeft(memberIds);
}

void CRoomEnforcers::OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members)
{
    if (CAdvanceChatRoom *room = planRoomFor(roomId))
        room->CheckMembersNickName(members);
}

void CRoomEnforcers::ForgetMissedLeaves()
{
    QList<CAdvanceChatRoom *> rooms;
    {
        QReadLocker lock(&m_roomLock);
        rooms = m_rooms.values();
    }
    for (CAdvanceChatRoom *room : qAsConst(rooms))
        room->ForgetRemovedPresent();
}

void CRoomEnforcers::FollowPlans()
{
    QList<CAdvanceChatRoom *> rooms;
    {
        QReadLocker lock(&m_roomLock);
        rooms = m_rooms.values();
    }
    for (CAdvanceChatRoom *room : qAsConst(rooms)) {
        const CAdvanceChatRoom::PlanPtr plan = m_plans->SnapshotOfRoom(room->RoomId());
        if (plan)
            room->SetPlan(plan);
        else
            room->ClearPlan();
    }
    m_plans->DropStaleSnapshots();
}

void CRoomEnforcers::DeliverStoredRecord(const ViolationRecord &record)
{
    if (CAdvanceChatRoom *room = existingRoom(record.room_id))
        room->CheckWarnAndKick(record);
}

void CRoomEnforcers::Clear()
{
    m_msgPool->clear();
    m_imagePool->clear();
    // Running analyses use their room: wait for them before the rooms go.
    m_msgPool->waitForDone();
    m_imagePool->waitForDone();
    // Picture checks hand pictures to the judge: cleared after them.
    m_pictureTexts.Clear();

    QList<CAdvanceChatRoom *> rooms;
    {
        QWriteLocker lock(&m_roomLock);
        rooms = m_rooms.values();
        m_rooms.clear();
    }
    qDeleteAll(rooms);
    qDeleteAll(m_pendingImageTasks);
    m_pendingImageTasks.clear();
    // The next account (or the same after a restart) reads its own joins again.
    m_joins.Clear();
    m_crossRoom.Clear();
}

bool CRoomEnforcers::WaitUntilIdle(int msecs) const
{
    QElapsedTimer waited;
    waited.start();
    for (int round = 0;; ++round) {
        // A thread counts as active from the moment a task is handed to it until it is done.
        // The judge last: a picture check hands its picture over before it ends.
        if (m_msgPool->activeThreadCount() == 0 && m_imagePool->activeThreadCount() == 0
            && m_pictureTexts.InFlight() == 0)
            return true;
        if (msecs >= 0 && waited.elapsed() >= msecs)
            return false;
        // Analyses take microseconds: yield first, sleep only on long ones.
        if (round < kIdleYieldRounds)
            QThread::yieldCurrentThread();
        else
            QThread::usleep(kIdleSleepUs);
    }
}

void CRoomEnforcers::JudgeCrossRoom(const CAdvanceChatRoom::PlanPtr &plan, const QString &roomId,
                                    const QString &memberId, const CrossRoomContent::Key &key, qint64 timeMs)
{
    if (!plan || !plan->Options().IsCrossRoomOn() || key.IsNull())
        return;
    const PlanOptions options = plan->Options();
    const QList<CCrossRoomTracker::Hit> hits = m_crossRoom.Add(CCrossRoomTracker::Post{memberId, roomId, key, timeMs},
                                                               qint64(options.cross_room_s) * 1000,
                                                               options.cross_room_count);
    // Each room judges with its own plan; rooms are deleted only once the analyses are done.
    for (const CCrossRoomTracker::Hit &hit : hits) {
        if (CAdvanceChatRoom *room = existingRoom(hit.room))
            room->PunishCrossRoom(memberId, hit.rooms, key.shown.left(CrossRoomContent::ShownLength));
    }
}

CAdvanceChatRoom *CRoomEnforcers::planRoomFor(const QString &roomId)
{
    // An enforcer follows the plans (FollowPlans): its snapshot says whether the room is in a
    // plan, without copying a plan per message.
    if (CAdvanceChatRoom *room = existingRoom(roomId))
        return room->Plan() ? room : nullptr;
    // Gathered before the room lock: no two locks at once.
    const CAdvanceChatRoom::PlanPtr snapshot = m_plans->SnapshotOfRoom(roomId);
    if (!snapshot)
        return nullptr;
    const QList<WarningRecord> warnings = m_warnings->OfRoom(roomId);
    m_joins.Load();

    QWriteLocker lock(&m_roomLock);
    CAdvanceChatRoom *&slot = m_rooms[roomId];
    if (!slot) {
        auto *room = new CAdvanceChatRoom(roomId, m_owner, this);
        room->SetJoinBook(&m_joins);
        room->SetPlan(snapshot);
        room->SetWarnings(warnings);
        slot = room;
    }
    return slot;
}

CAdvanceChatRoom *CRoomEnforcers::existingRoom(const QString &roomId) const
{
    QReadLocker lock(&m_roomLock);
    return m_rooms.value(roomId);
}

CAdvanceChatRoom *CRoomEnforcers::defaultRoomFor(const QString &roomId)
{
    if (!m_defaultRoom) {
        m_defaultRoom = new CAdvanceChatRoom(QString(), m_owner, this);
        m_defaultRoom->SetJoinBook(&m_joins);
        m_defaultRoom->setObjectName(QLatin1String(kDefaultPlanName));
    }
    m_defaultRoom->SetRoomId(roomId);
    return m_defaultRoom;
}

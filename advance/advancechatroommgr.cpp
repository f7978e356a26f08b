// Lifecycle, host events, enforcers and their plan snapshots.
#include "advance/advancechatroommgr.h"

#include "advance/advancemsganalyzer.h"
#include "model/modelmetatypes.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWriteLocker>

namespace {

CAdvanceChatRoomMgr *g_instance = nullptr;

const char kDefaultPlanName[] = "default";

// The first plan (in the hash's order) whose room list holds the room.
const CPlanViolationCfg *firstPlanHolding(const QHash<QString, CPlanViolationCfg> &plans, const QString &roomId)
{
    for (auto it = plans.cbegin(); it != plans.cend(); ++it) {
        if (it.value().GetRoomList().contains(roomId))
            return &it.value();
    }
    return nullptr;
}

} // namespace

CAdvanceChatRoomMgr *CAdvanceChatRoomMgr::Instance()
{
    if (!g_instance)
        g_instance = new CAdvanceChatRoomMgr();
    return g_instance;
}

void CAdvanceChatRoomMgr::Release()
{
    CAdvanceChatRoomMgr *mgr = g_instance;
    g_instance = nullptr;
    delete mgr;
}

CAdvanceChatRoomMgr::CAdvanceChatRoomMgr()
    : QObject(nullptr)
{
    RegisterModelMetaTypes();
    qRegisterMetaType<WarningRecord>("WarningRecord");
    qRegisterMetaType<ViolationRecord>("ViolationRecord");
    qRegisterMetaType<QList<WarningRecord>>("QList<WarningRecord>");
    qRegisterMetaType<EditWarningTimeMode>("EditWarningTimeMode");

    m_msgPool = new QThreadPool(this);
    m_imagePool = new QThreadPool(this);
    // Picture checks decode whole files: one at a time.
    m_imagePool->setMaxThreadCount(1);

    m_removalTimer = new QTimer(this);
    m_removalTimer->setInterval(kRemovalIntervalMs);
    connect(m_removalTimer, &QTimer::timeout, this, &CAdvanceChatRoomMgr::OnDealDelRoomTimeOut);
    m_removalTimer->start();
}

CAdvanceChatRoomMgr::~CAdvanceChatRoomMgr()
{
    Clear();
}

void CAdvanceChatRoomMgr::Clear()
{
    ++m_generation;
    m_msgPool->clear();
    m_imagePool->clear();
    // Running analyses use their room: wait for them before the rooms go.
    m_msgPool->waitForDone();
    m_imagePool->waitForDone();

    QList<CAdvanceChatRoom *> rooms;
    {
        QWriteLocker lock(&m_roomLock);
        rooms = m_rooms.values();
        m_rooms.clear();
    }
    qDeleteAll(rooms);
    qDeleteAll(m_pendingImageTasks);
    m_pendingImageTasks.clear();
    {
        QMutexLocker lock(&m_planLock);
        m_plans.clear();
        m_recordCache.clear();
        // The removal queue stays: the server was told these members are removed.
    }
    m_snapshots.clear();
    // Writes still waiting belong to the account that was cleared; the one in flight is ignored.
    m_settingWrites.clear();
    setGlobalSetting(GlobalSetting());
    m_removalTimer->stop();
}

bool CAdvanceChatRoomMgr::WaitForAnalyses(int msecs)
{
    const bool msgsDone = m_msgPool->waitForDone(msecs);
    return m_imagePool->waitForDone(msecs) && msgsDone;
}

bool CAdvanceChatRoomMgr::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void CAdvanceChatRoomMgr::postToOwnThread(std::function<void()> call)
{
    bool wake = false;
    {
        QMutexLocker lock(&m_postLock);
        wake = m_postedCalls.empty();
        m_postedCalls.push_back(std::move(call));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "runPostedCalls", Qt::QueuedConnection);
}

void CAdvanceChatRoomMgr::runPostedCalls()
{
    std::vector<std::function<void()>> calls;
    {
        QMutexLocker lock(&m_postLock);
        calls.swap(m_postedCalls);
    }
    for (const std::function<void()> &call : calls)
        call();
}

void CAdvanceChatRoomMgr::OnRecvRoomMsg(const QKaRecvMsg &msg)
{
    const QString roomId = msg.SendRoomId();
    if (!IsRoomInPlan(roomId))
        return;
    CPlanViolationCfg plan;
    if (!GetPlanViolationCfgByRoomID(roomId, &plan))
        return;
    CAdvanceChatRoom *room = getOrCreateRoom(roomId, &plan);
    if (!room)
        return;
    if (msg.IsSysMsg() || msg.SendUserId().isEmpty())
        return;
    if (room->CheckConsecutiveMsg(msg))
        return;

    CAdvanceMsgAnalyzer *task = new CAdvanceMsgAnalyzer(room);
    task->SetMsg(msg);
    if (msg.type != QKaRecvMsg::Image) {
        m_msgPool->start(task, 0);
        return;
    }
    // The room's own snapshot decides, so the task and its check see the same plan.
    const CAdvanceChatRoom::PlanPtr roomPlan = room->Plan();
    if (!roomPlan || roomPlan->Rule().qr_code_config == 0) {
        delete task;
        return;
    }
    if (QKaBasicPrivate::GetImage(msg.image()).isEmpty())
        m_pendingImageTasks.append(task); // started by OnImageSaved
    else
        m_imagePool->start(task);
}

void CAdvanceChatRoomMgr::OnImageSaved(const QString &url)
{
    for (int i = 0; i < m_pendingImageTasks.size();) {
        if (m_pendingImageTasks.at(i)->Msg().image() == url)
            m_imagePool->start(m_pendingImageTasks.takeAt(i));
        else
            ++i;
    }
}

void CAdvanceChatRoomMgr::OnRoomMemChange(const QSet<QString> &memberIds, const QString &roomId, int mode)
{
    if (roomId.isEmpty() || mode == 0)
        return;
    CPlanViolationCfg plan;
    CAdvanceChatRoom *room = GetPlanViolationCfgByRoomID(roomId, &plan) ? getOrCreateRoom(roomId, &plan)
                                                                          : defaultRoomFor(roomId);
    if (!room)
        return;
    if (mode == 1)
        room->OnMembersJoined(memberIds);
    else if (mode == 2)
        room->OnMembersLeft(memberIds);
}

void CAdvanceChatRoomMgr::OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members)
{
    CPlanViolationCfg plan;
    if (!GetPlanViolationCfgByRoomID(roomId, &plan))
        return;
    if (CAdvanceChatRoom *room = getOrCreateRoom(roomId, &plan))
        room->CheckMembersNickName(members);
}

CAdvanceChatRoom *CAdvanceChatRoomMgr::getOrCreateRoom(const QString &roomId, const CPlanViolationCfg *plan)
{
    if (!plan)
        return defaultRoomFor(roomId);
    {
        QReadLocker lock(&m_roomLock);
        if (CAdvanceChatRoom *room = m_rooms.value(roomId))
            return room; // it already follows the plans (syncRoomPlans)
    }
    // Gathered before the room lock: no two locks at once.
    const CAdvanceChatRoom::PlanPtr snapshot = snapshotOf(*plan);
    const QList<WarningRecord> warnings = GetWarningsOfRoom(roomId);

    QWriteLocker lock(&m_roomLock);
    CAdvanceChatRoom *&slot = m_rooms[roomId];
    if (!slot) {
        auto *room = new CAdvanceChatRoom(roomId, this, this);
        room->SetPlan(snapshot);
        room->SetWarnings(warnings);
        connect(room, &CAdvanceChatRoom::SgnEditWarningTimesFromRoom, this,
                &CAdvanceChatRoomMgr::EditWarningTimesFromRoomSlot);
        connect(room, &CAdvanceChatRoom::SgnInsertViolationRecordToDb, this,
                &CAdvanceChatRoomMgr::OnInsertViolationRecordToDbSlot);
        slot = room;
    }
    return slot;
}

CAdvanceChatRoom *CAdvanceChatRoomMgr::defaultRoomFor(const QString &roomId)
{
    if (!m_defaultRoom) {
        m_defaultRoom = new CAdvanceChatRoom(QString(), this, this);
        m_defaultRoom->setObjectName(QLatin1String(kDefaultPlanName));
    }
    m_defaultRoom->SetRoomId(roomId);
    return m_defaultRoom;
}

CAdvanceChatRoom::PlanPtr CAdvanceChatRoomMgr::snapshotOf(const CPlanViolationCfg &plan)
{
    auto it = m_snapshots.find(plan.GetPlanName());
    if (it != m_snapshots.end() && it->source == plan)
        return it->plan;
    Snapshot snapshot{plan, CAdvanceChatRoom::PlanPtr::create(plan)};
    m_snapshots.insert(plan.GetPlanName(), snapshot);
    return snapshot.plan;
}

void CAdvanceChatRoomMgr::syncRoomPlans()
{
    QHash<QString, CPlanViolationCfg> plans;
    {
        QMutexLocker lock(&m_planLock);
        plans = m_plans;
    }
    QList<CAdvanceChatRoom *> rooms;
    {
        QReadLocker lock(&m_roomLock);
        rooms = m_rooms.values();
    }
    for (CAdvanceChatRoom *room : qAsConst(rooms)) {
        const CPlanViolationCfg *plan = firstPlanHolding(plans, room->RoomId());
        if (!plan)
            room->ClearPlan();
        else
            room->SetPlan(snapshotOf(*plan));
    }
    for (auto it = m_snapshots.begin(); it != m_snapshots.end();) {
        if (!plans.contains(it.key()) || plans.value(it.key()) != it->source)
            it = m_snapshots.erase(it);
        else
            ++it;
    }
}

bool CAdvanceChatRoomMgr::HasRoom(const QString &roomId) const
{
    QReadLocker lock(&m_roomLock);
    return m_rooms.contains(roomId);
}

int CAdvanceChatRoomMgr::RoomCount() const
{
    QReadLocker lock(&m_roomLock);
    return m_rooms.size();
}

CAdvanceChatRoom::PlanPtr CAdvanceChatRoomMgr::RoomPlan(const QString &roomId) const
{
    CAdvanceChatRoom *room = nullptr;
    {
        QReadLocker lock(&m_roomLock);
        room = m_rooms.value(roomId);
    }
    return room ? room->Plan() : CAdvanceChatRoom::PlanPtr();
}

void CAdvanceChatRoomMgr::showTip(const QString &text)
{
    QKaBasic::ShowTipMsg(text, 1, nullptr);
}

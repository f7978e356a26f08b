// Lifecycle, host events, enforcers and their plan snapshots.
#include "advance/advancechatroommgr_p.h"

#include "advance/advancemsganalyzer.h"
#include "model/modelmetatypes.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWriteLocker>

namespace {

CAdvanceChatRoomMgr *g_instance = nullptr;

const char kDefaultPlanName[] = "default";

constexpr int kIdleYieldRounds = 200;
constexpr unsigned long kIdleSleepUs = 50;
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
        reindexPlans();
        m_recordCache.clear();
        // The removal queue stays: the server was told these members are removed.
    }
    m_snapshots.clear();
    // Writes still waiting belong to the account that was cleared; the one in flight is ignored.
    m_settingWrites.clear();
    setGlobalSetting(GlobalSetting());
    m_removalTimer->stop();
}

CAdvanceChatRoomMgr::CReply::CReply(CAdvanceChatRoomMgr *mgr, RoomTexts::Tip tip)
    : m_mgr(mgr)
    , m_generation(mgr->m_generation)
    , m_tip(tip)
{
}

CAdvanceChatRoomMgr *CAdvanceChatRoomMgr::CReply::InTime() const
{
    return m_mgr && m_mgr->m_generation == m_generation ? m_mgr.data() : nullptr;
}

CAdvanceChatRoomMgr *CAdvanceChatRoomMgr::CReply::Accept(int code, const QString &message) const
{
    if (!m_mgr || m_mgr->m_generation != m_generation)
        return nullptr;
    if (code == 0)
        return m_mgr;
    QKaBasic::ShowTipMsg(RoomTexts::TipText(m_tip, message), RoomTexts::TipFailure, nullptr);
    if (RoomTexts::TipIsLogged(m_tip))
        QKaBasic::LogError(QStringLiteral("errcode:%1, msg:%2").arg(code).arg(message));
    return nullptr;
}

bool CAdvanceChatRoomMgr::WaitUntilIdle(int msecs) const
{
    QElapsedTimer waited;
    waited.start();
    for (int round = 0;; ++round) {
        // A thread counts as active from the moment a task is handed to it until it is done.
        if (m_msgPool->activeThreadCount() == 0 && m_imagePool->activeThreadCount() == 0)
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
    CAdvanceChatRoom *room = planRoomFor(msg.SendRoomId());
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
    CAdvanceChatRoom *room = planRoomFor(roomId);
    if (!room)
        room = defaultRoomFor(roomId);
    if (mode == 1)
        room->OnMembersJoined(memberIds);
    else if (mode == 2)
        room->OnMembersLeft(memberIds);
}

void CAdvanceChatRoomMgr::OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members)
{
    if (CAdvanceChatRoom *room = planRoomFor(roomId))
        room->CheckMembersNickName(members);
}

CAdvanceChatRoom *CAdvanceChatRoomMgr::planRoomFor(const QString &roomId)
{
    {
        // An enforcer follows the plans (syncRoomPlans): its snapshot says whether the room
        // is in a plan, without copying a plan per message.
        QReadLocker lock(&m_roomLock);
        if (CAdvanceChatRoom *room = m_rooms.value(roomId))
            return room->Plan() ? room : nullptr;
    }
    CPlanViolationCfg plan;
    {
        QMutexLocker lock(&m_planLock);
        const CPlanViolationCfg *found = planOfRoomLocked(roomId);
        if (!found)
            return nullptr;
        plan = *found;
    }
    return getOrCreateRoom(roomId, &plan);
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

void CAdvanceChatRoomMgr::editPlans(const std::function<void(PlanHash &plans)> &change)
{
    {
        QMutexLocker lock(&m_planLock);
        change(m_plans);
        reindexPlans();
    }
    syncRoomPlans();
}

void CAdvanceChatRoomMgr::reindexPlans()
{
    m_planOfRoom.clear();
    m_planOfId.clear();
    // In the hash's order, the first plan listing a room (or holding an id) wins.
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
        const QStringList rooms = it.value().GetRoomList();
        for (const QString &roomId : rooms) {
            if (!m_planOfRoom.contains(roomId))
                m_planOfRoom.insert(roomId, it.key());
        }
        if (!m_planOfId.contains(it.value().GetPlanId()))
            m_planOfId.insert(it.value().GetPlanId(), it.key());
    }
}

const CPlanViolationCfg *CAdvanceChatRoomMgr::planOfRoomLocked(const QString &roomId) const
{
    const auto name = m_planOfRoom.constFind(roomId);
    if (name == m_planOfRoom.cend())
        return nullptr;
    const auto it = m_plans.constFind(name.value());
    return it == m_plans.cend() ? nullptr : &it.value();
}

CAdvanceChatRoomMgr::PlanHash::iterator CAdvanceChatRoomMgr::planEntryLocked(const QString &name, int id)
{
    auto it = m_plans.find(name);
    if (id == 0 || (it != m_plans.end() && it->GetPlanId() == id))
        return it;
    const auto moved = m_planOfId.constFind(id);
    return moved == m_planOfId.cend() ? m_plans.end() : m_plans.find(moved.value());
}

void CAdvanceChatRoomMgr::syncRoomPlans()
{
    PlanHash plans;
    QHash<QString, QString> planOfRoom;
    {
        QMutexLocker lock(&m_planLock);
        plans = m_plans;
        planOfRoom = m_planOfRoom;
    }
    QList<CAdvanceChatRoom *> rooms;
    {
        QReadLocker lock(&m_roomLock);
        rooms = m_rooms.values();
    }
    for (CAdvanceChatRoom *room : qAsConst(rooms)) {
        const auto name = planOfRoom.constFind(room->RoomId());
        const auto plan = name == planOfRoom.cend() ? plans.cend() : plans.constFind(name.value());
        if (plan == plans.cend())
            room->ClearPlan();
        else
            room->SetPlan(snapshotOf(plan.value()));
    }
    for (auto it = m_snapshots.begin(); it != m_snapshots.end();) {
        if (!plans.contains(it.key()) || plans.value(it.key()) != it->source)
            it = m_snapshots.erase(it);
        else
            ++it;
    }
}


/*
 * Coordinates advanced mode as a thin front over owned parts: a plan registry and warning list
 * held by value, plus a settings writer, room enforcers, removal queue and record queries created
 * as Qt children, whose signals are re-emitted as the manager's own. Host events and lookups are
 * forwarded to those parts. Server operations go through the remove-member HTTP singleton with
 * callbacks that capture a CReply: it compares the generation counter that Clear bumps, so answers
 * to requests made before a Clear change nothing, and it shows the failure tip for nonzero codes.
 * Plan changes reach the registry only after a successful reply, and FollowPlans is called right
 * after each. Calls arriving on other threads are queued under a mutex and run in one batch on the
 * manager's thread.
 */
#include "advance/advancechatroommgr_p.h"

#include "advance/memberactions.h"
#include "advance/planregistry.h"
#include "advance/recordqueries.h"
#include "advance/removalqueue.h"
#include "advance/roomenforcers.h"
#include "advance/settingswriter.h"
#include "advance/warninglist.h"
#include "model/modelmetatypes.h"
#include "model/planjson.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"

#include <QMutexLocker>
#include <QThread>

namespace {

// Created on first use by Instance and reset by Release. Release nulls it before deleting, so the
// pointer never names an object being destroyed.
CAdvanceChatRoomMgr *g_instance = nullptr;

// Shorthand for the HTTP singleton that every server operation below goes through.
RoomRemoveMemberHttpMgr *http()
{
    return RoomRemoveMemberHttpMgr::Instance();
}

// Plans made in the window judge a message that breaks several rules by the strictest; plans
// from files and the server keep the order of the checks unless they say otherwise.
PlanOptions newPlanOptions()
{
    PlanOptions options;
    options.strictest = 1;
    return options;
}

} // namespace

CAdvanceChatRoomMgr *CAdvanceChatRoomMgr::Instance()
{
    // The first call decides the manager's thread, because a QObject belongs to the thread that
    // creates it. onOwnThread and postToOwnThread compare against that thread.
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
    , m_plans(new CPlanRegistry)
    , m_warnings(new CWarningList)
{
    // These types travel through queued signals and slots, such as EditWarningTimesFromRoomSlot.
    // Qt can only queue arguments whose types are registered, so registration happens before any
    // connection is made.
    RegisterModelMetaTypes();
    qRegisterMetaType<WarningRecord>("WarningRecord");
    qRegisterMetaType<ViolationRecord>("ViolationRecord");
    qRegisterMetaType<QList<WarningRecord>>("QList<WarningRecord>");
    qRegisterMetaType<EditWarningTimeMode>("EditWarningTimeMode");

    m_settings = new CSettingsWriter(this);
    // A confirmed settings write emits two signals: the success with its request id, then a
    // plan-list refresh, because a setting can name a plan (AutoAddPlanID).
    connect(m_settings, &CSettingsWriter::SgnWritten, this, [this](int requestId) {
        emit SgnSetGlobalSettingSucceed(requestId);
        emit SgnUpdataplanList();
    });
    connect(m_settings, &CSettingsWriter::SgnWriteFailed, this, &CAdvanceChatRoomMgr::SgnSetGlobalSettingFailed);
    connect(m_settings, &CSettingsWriter::SgnLoaded, this, &CAdvanceChatRoomMgr::SgnGetCfgFinished);
    // The enforcers get raw pointers to the registry and the warning list. That is why the
    // destructor deletes them before those unique_ptr members are destroyed.
    m_rooms = new CRoomEnforcers(this, m_plans.get(), m_warnings.get(), this);
    // The queue removes members one at a time, kRemovalIntervalMs (3000 ms) apart, once Start has
    // run.
    m_removals = new CRemovalQueue(kRemovalIntervalMs, this);
    connect(m_removals, &CRemovalQueue::SgnReported, this, &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    connect(m_removals, &CRemovalQueue::SgnRemoved, this, &CAdvanceChatRoomMgr::SgnBatchRemovalDone);
    m_records = new CRecordQueries(this);
    connect(m_records, &CRecordQueries::SgnRecordListReply, this, &CAdvanceChatRoomMgr::SgnRecordListReply);
    connect(m_records, &CRecordQueries::SgnRecordDetailReply, this, &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    connect(m_records, &CRecordQueries::SgnRelationListReply, this, &CAdvanceChatRoomMgr::SgnRelationListReply);
}

CAdvanceChatRoomMgr::~CAdvanceChatRoomMgr()
{
    Clear();
    // The rooms go before the plans and warnings they were built from.
    delete m_rooms;
    m_rooms = nullptr;
}

void CAdvanceChatRoomMgr::Clear()
{
    // Bumping the counter makes every CReply captured earlier stale. For example, a request made
    // at generation 3 is answered after Clear has raised it to 4, so InTime and Accept return null
    // and the reply is dropped silently.
    ++m_generation;
    m_rooms->Clear();
    m_plans->Clear();
    m_records->ClearCache();
    // The removal queue stays: the server was told these members are removed.
    m_settings->Clear();
    // Only the timer stops. Start restarts it, and InitCfg and InitPlans call Start.
    m_removals->Stop();
}

void CAdvanceChatRoomMgr::Start()
{
    m_removals->Start();
}

// Snapshots the generation at the moment the request is made. The callback later compares this
// value with the manager's current one.
CAdvanceChatRoomMgr::CReply::CReply(CAdvanceChatRoomMgr *mgr, RoomTexts::Tip tip)
    : m_mgr(mgr)
    , m_generation(mgr->m_generation)
    , m_tip(tip)
{
}

// For callbacks that emit their own failure signal: a stale reply is rejected here first, so
// neither the tip nor the failure signal appears for it.
CAdvanceChatRoomMgr *CAdvanceChatRoomMgr::CReply::InTime() const
{
    return m_mgr && m_mgr->m_generation == m_generation ? m_mgr.data() : nullptr;
}

// Returns the manager only for a fresh reply with code 0. A fresh nonzero code shows the failure
// tip built from the server message, logs the code and message for tips marked as logged, and
// returns null. A stale reply returns null without any tip.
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

void CAdvanceChatRoomMgr::ForgetMissedLeaves()
{
    m_rooms->ForgetMissedLeaves();
}

bool CAdvanceChatRoomMgr::WaitUntilIdle(int msecs) const
{
    return m_rooms->WaitUntilIdle(msecs);
}

// Decides whether a call runs directly or is handed over by postToOwnThread.
bool CAdvanceChatRoomMgr::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

// Only a post into an empty queue schedules runPostedCalls. Later posts ride on that pending
// invocation. For example, three posts before the event loop turns cause one invokeMethod, and one
// run executes all three in posting order.
void CAdvanceChatRoomMgr::postToOwnThread(std::function<void()> call)
{
    bool wake = false;
    {
        QMutexLocker lock(&m_postLock);
        // Checked under the same lock as the push, so two threads cannot both see an empty queue
        // and schedule twice.
        wake = m_postedCalls.empty();
        m_postedCalls.push_back(std::move(call));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "runPostedCalls", Qt::QueuedConnection);
}

void CAdvanceChatRoomMgr::runPostedCalls()
{
    // The queue is swapped out under the lock and run outside it. A call that posts again, or
    // another thread posting meanwhile, does not block on the lock. It finds an empty queue and
    // schedules the next batch.
    std::vector<std::function<void()>> calls;
    {
        QMutexLocker lock(&m_postLock);
        calls.swap(m_postedCalls);
    }
    for (const std::function<void()> &call : calls)
        call();
}

// Host events.

void CAdvanceChatRoomMgr::OnRecvRoomMsg(const QKaRecvMsg &msg)
{
    m_rooms->OnRecvRoomMsg(msg);
}

void CAdvanceChatRoomMgr::OnImageSaved(const QString &url)
{
    m_rooms->OnImageSaved(url);
}

void CAdvanceChatRoomMgr::OnRoomMemChange(const QSet<QString> &memberIds, const QString &roomId, int mode)
{
    m_rooms->OnRoomMemChange(memberIds, roomId, mode);
}

void CAdvanceChatRoomMgr::OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members)
{
    m_rooms->OnRoomMemInfo(roomId, members);
}

// Lookups.

bool CAdvanceChatRoomMgr::GetPlanViolationCfgByRoomID(const QString &roomId, CPlanViolationCfg *plan) const
{
    // With no plans at all this answers false without logging. With plans loaded, an empty room id
    // is logged as an error before false is returned.
    if (m_plans->IsEmpty())
        return false;
    if (roomId.isEmpty()) {
        QKaBasic::LogError(QStringLiteral("GetPlanViolationCfgByRoomID roomid is empty"));
        return false;
    }
    return m_plans->PlanOfRoom(roomId, plan);
}

// IAdvanceRoomOwner entry point; it applies the same empty-registry and empty-id checks.
bool CAdvanceChatRoomMgr::PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const
{
    return GetPlanViolationCfgByRoomID(roomId, plan);
}

QString CAdvanceChatRoomMgr::GetPlanNameByRoomId(const QString &roomId) const
{
    QString name;
    // The registry's result is ignored. A room in no plan yields an empty name.
    m_plans->PlanNameOfRoom(roomId, &name);
    return name;
}

QString CAdvanceChatRoomMgr::PlanNameOfRoom(const QString &roomId) const
{
    return GetPlanNameByRoomId(roomId);
}

bool CAdvanceChatRoomMgr::IsRoomInPlan(const QString &roomId, QString *planName) const
{
    return m_plans->PlanNameOfRoom(roomId, planName);
}

int CAdvanceChatRoomMgr::GetPlanIdByPlanName(const QString &planName) const
{
    // An empty name yields 0 without consulting the registry, the same id an unknown name is sent
    // as.
    return planName.isEmpty() ? 0 : m_plans->PlanId(planName);
}

QString CAdvanceChatRoomMgr::GetPlanIdTextByPlanName(const QString &planName) const
{
    CPlanViolationCfg plan;
    // Empty text marks an unknown plan, which IsAutoAddPlan relies on.
    return m_plans->Find(planName, &plan) ? QString::number(plan.GetPlanId()) : QString();
}

QString CAdvanceChatRoomMgr::GetPlanNameByPlanIdText(const QString &idText) const
{
    // Non-numeric text converts to id 0 before the lookup.
    return m_plans->PlanNameOfId(idText.toInt());
}

QStringList CAdvanceChatRoomMgr::GetRoomListByPlanName(const QString &planName) const
{
    CPlanViolationCfg plan;
    return m_plans->Find(planName, &plan) ? plan.GetRoomList() : QStringList();
}

QStringList CAdvanceChatRoomMgr::GetAllPlansRoomList() const
{
    return m_plans->AllRooms(false);
}

QStringList CAdvanceChatRoomMgr::GetAllNonEmptyPlansRoomList() const
{
    QStringList rooms = m_plans->AllRooms(true);
    // Drops empty room ids that the registry's list may hold.
    rooms.removeAll(QString());
    return rooms;
}

CPlanViolationCfg CAdvanceChatRoomMgr::GetPlanByName(const QString &planName) const
{
    CPlanViolationCfg plan;
    // An unknown name returns a default-constructed plan, indistinguishable here from a found one.
    m_plans->Find(planName, &plan);
    return plan;
}

bool CAdvanceChatRoomMgr::IsPlanOpen(const QString &planName) const
{
    CPlanViolationCfg plan;
    return m_plans->Find(planName, &plan) && plan.IsOpen();
}

bool CAdvanceChatRoomMgr::IsAutoAddPlan(const QString &planName) const
{
    // An unknown plan has no id, and no auto-add plan is an empty id: they must not match.
    const QString idText = GetPlanIdTextByPlanName(planName);
    return !idText.isEmpty() && GetGlobalSetting().AutoAddPlanID == idText;
}

QHash<QString, CPlanViolationCfg> CAdvanceChatRoomMgr::GetAllPlans() const
{
    return m_plans->All();
}

GlobalSetting CAdvanceChatRoomMgr::GetGlobalSetting() const
{
    return m_settings->Setting();
}

QList<WarningRecord> CAdvanceChatRoomMgr::GetWarningsOfRoom(const QString &roomId) const
{
    return m_warnings->OfRoom(roomId);
}

QList<WarningRecord> CAdvanceChatRoomMgr::GetWarningList() const
{
    return m_warnings->All();
}

QList<ViolationRecord> CAdvanceChatRoomMgr::GetViolationRecordsOfMember(const QString &planName, const QString &roomId,
                                                                        const QString &wxid) const
{
    // An unknown plan name becomes id 0 for the cache lookup.
    return m_records->CachedOfMember(GetPlanIdByPlanName(planName), roomId, wxid);
}

void CAdvanceChatRoomMgr::UpdateViolationRecord(const ViolationRecord &record)
{
    m_records->UpdateCached(record);
}

// Warnings and the removal queue.

void CAdvanceChatRoomMgr::EditWarningTimesFromRoomSlot(WarningRecord waringRecord, EditWarningTimeMode warningMode)
{
    if (!onOwnThread()) {
        // The database belongs to the GUI thread.
        postToOwnThread([this, waringRecord, warningMode] { EditWarningTimesFromRoomSlot(waringRecord, warningMode); });
        return;
    }
    m_warnings->Apply(waringRecord, warningMode);
}

void CAdvanceChatRoomMgr::OnDealDelRoomTimeOut()
{
    // Each timer tick hands the next queued removal to the queue.
    m_removals->RemoveNext();
}

// Loading and plan administration. The server is the store of record: a change reaches the
// plans only when its reply reports success, and the rooms follow at once.

void CAdvanceChatRoomMgr::InitCfg()
{
    // Starts the removal timer, then loads the settings. The writer's SgnLoaded is re-emitted as
    // SgnGetCfgFinished, which is the cue for InitPlans.
    Start();
    m_settings->Load();
}

void CAdvanceChatRoomMgr::InitPlans()
{
    Start();
    // Accept covers both staleness and the failure tip. A fresh success merges the server's list
    // into the registry, then the rooms follow it before SgnGetPlansFinished.
    http()->GetPlanList([reply = CReply(this, RoomTexts::TipGetPlans)](
                            int code, const QList<CPlanViolationCfg> &plans, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        self->m_plans->Merge(plans);
        self->m_rooms->FollowPlans();
        emit self->SgnGetPlansFinished();
    });
}

void CAdvanceChatRoomMgr::InsertPlan(const QString &planName)
{
    CPlanViolationCfg plan;
    plan.SetPlanName(planName);
    plan.SetOptions(newPlanOptions());
    // The window asked for this plan, so its success or failure is announced to the page.
    addPlanOnServer(plan, true);
}

void CAdvanceChatRoomMgr::addPlanOnServer(const CPlanViolationCfg &plan, bool announce)
{
    const QString planName = plan.GetPlanName();
    http()->AddPlan(plan, [reply = CReply(this, RoomTexts::TipAddPlan), planName, announce](
                              int code, const CPlanViolationCfg &added, const QString &message) {
        // The freshness check comes first so that a stale reply emits no failure signal; Accept
        // then handles a fresh failure's tip.
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        if (!reply.Accept(code, message)) {
            if (announce)
                emit self->SgnAddPlanFailed(planName);
            return;
        }
        // The server now holds the options the plan was added with.
        CPlanViolationCfg inserted = added;
        PlanOptions options = inserted.GetOptions();
        options.MarkSent();
        inserted.SetOptions(options);
        // Stored under the name that was requested, not the name in the server's answer.
        self->m_plans->Insert(planName, inserted);
        self->m_rooms->FollowPlans();
        if (announce)
            emit self->SgnAddPlanSucceed(planName);
    });
}

bool CAdvanceChatRoomMgr::UpdatePlanName(const QString &oldName, const QString &newName)
{
    // False only for empty names. True means the request was sent, not that it succeeded; the
    // outcome arrives as SgnModifyPlanNameSucceed or SgnModifyPlanNameFailed.
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    // An unknown name sends id 0 (and the server refuses it) without adding an empty plan.
    const int planId = GetPlanIdByPlanName(oldName);
    const QString body = PlanJson::ToText(PlanJson::RenameJson(planId, newName));
    http()->ModifyPlan(body, [reply = CReply(this, RoomTexts::TipRenamePlan), planId, oldName, newName](
                                 int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        if (!reply.Accept(code, message)) {
            emit self->SgnModifyPlanNameFailed(oldName, message);
            return;
        }
        // The rooms of the old entry now follow the renamed one.
        self->m_plans->Rename(planId, newName);
        self->m_rooms->FollowPlans();
        emit self->SgnModifyPlanNameSucceed(newName);
    });
    return true;
}

void CAdvanceChatRoomMgr::DeletePlanByPlanName(const QString &planName)
{
    CPlanViolationCfg plan;
    // An unknown or empty name sends nothing and emits nothing.
    if (planName.isEmpty() || !m_plans->Find(planName, &plan))
        return;
    http()->DeletePlan(plan.GetPlanId(), [reply = CReply(this, RoomTexts::TipDeletePlan), planName](
                                             int code, int deletedId, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        self->m_plans->Remove(planName);
        self->m_rooms->FollowPlans();
        GlobalSetting setting = self->GetGlobalSetting();
        // Compares the id the server reports as deleted. For example, deleting plan 7 while
        // AutoAddPlanID is "7" clears it and queues a separate settings write, whose outcome comes
        // through the settings signals.
        if (setting.AutoAddPlanID == QString::number(deletedId)) {
            // New rooms must no longer join the deleted plan.
            setting.AutoAddPlanID.clear();
            self->SetGlobalSettingMsg(setting);
        }
        emit self->SgnDeletePlanSucceed(planName);
    });
}

void CAdvanceChatRoomMgr::SetRoomListToPlanByPlanName(const QString &planName, const QStringList &roomIds,
                                                      bool applyToExisting)
{
    if (planName.isEmpty())
        return;
    CPlanViolationCfg plan;
    // A plan that is not yet known is created on the server with these rooms in one add request.
    // No add signal is emitted, and applyToExisting is not consulted.
    if (!m_plans->Find(planName, &plan)) {
        CPlanViolationCfg added;
        added.SetPlanName(planName);
        added.SetRoomList(roomIds);
        added.SetOptions(newPlanOptions());
        addPlanOnServer(added, false);
        return;
    }
    // The page calls it this way after it already removed rooms one by one.
    if (!applyToExisting)
        return;
    const int planId = plan.GetPlanId();
    const QString body = PlanJson::ToText(PlanJson::RoomsJson(planId, roomIds));
    http()->ModifyPlan(body, [reply = CReply(this, RoomTexts::TipSetPlanRooms), planName, planId, roomIds](
                                 int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        if (!reply.Accept(code, message)) {
            emit self->SgnModifyPlanRoomsFailed(planName, message);
            return;
        }
        // Both the name and the id are handed over so the registry can locate the plan at the time
        // of the reply.
        self->m_plans->SetRooms(planName, planId, roomIds);
        self->m_rooms->FollowPlans();
        emit self->SgnModifyPlanRoomsSucceed(roomIds);
        emit self->SgnUpdataplanList();
    });
}

void CAdvanceChatRoomMgr::DeleteRoomFromPlan(const QString &roomId, const QString &planIdText)
{
    // Sent without a local check. The registry changes only if the id text still maps to a plan
    // name when the reply comes, yet the success signal is emitted either way.
    http()->DeleteRoomFromPlan(roomId, planIdText, [reply = CReply(this, RoomTexts::TipDeleteRoom), roomId,
                                                    planIdText](int code, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        const QString planName = self->GetPlanNameByPlanIdText(planIdText);
        if (!planName.isEmpty()) {
            self->m_plans->RemoveRoom(planName, roomId);
            self->m_rooms->FollowPlans();
        }
        emit self->SgnDeleteRoomFromPlanSuceed(roomId);
    });
}

void CAdvanceChatRoomMgr::SaveViolationRuleCfgByPlanName(const QString &planName, const PunishmentMap &punishments,
                                                         const ViolationRuleCfg &rule, const PlanOptions *options)
{
    CPlanViolationCfg changed;
    if (planName.isEmpty() || !m_plans->Find(planName, &changed))
        return;
    changed.ApplyPunishments(punishments);
    changed.SetViolationRuleCfg(rule);
    if (options) {
        // The caller's options are taken as the new values, while the stored fields come from the
        // registry's copy of the plan, so the request can tell what changed.
        PlanOptions wanted = *options;
        // A switch back to 0 is still sent.
        wanted.stored = changed.GetOptions().stored;
        wanted.storedArrival = changed.GetOptions().storedArrival;
        wanted.storedCrossRoom = changed.GetOptions().storedCrossRoom;
        wanted.storedOcr = changed.GetOptions().storedOcr;
        changed.SetOptions(wanted);
    }
    // Captured so the reply applies exactly the options that were sent, even if the registry
    // changed while the request was in flight.
    const PlanOptions savedOptions = changed.GetOptions();
    const bool withOptions = options != nullptr;
    const QString body = PlanJson::ToText(PlanJson::PlanRulesJson(changed));
    const int planId = changed.GetPlanId();
    http()->ModifyPlan(body, [reply = CReply(this, RoomTexts::TipSavePlanRules), planName, planId, punishments,
                              rule, withOptions, savedOptions](int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        if (!reply.Accept(code, message)) {
            emit self->SgnSaveViolationRuleCfgFailed(planName, message);
            return;
        }
        // Only what this request changed: a rename or a room change answered meanwhile stays.
        self->m_plans->ApplyRules(planName, planId, punishments, rule, withOptions ? &savedOptions : nullptr);
        self->m_rooms->FollowPlans();
        emit self->SgnSaveViolationRuleCfgSucceed();
        emit self->SgnUpdataplanList();
    });
}

void CAdvanceChatRoomMgr::SetViolaTionRuleCfgByPlanName(const QString &planName, const ViolationRuleCfg &rule)
{
    // An unknown name sends id 0 without adding an empty plan.
    const int planId = GetPlanIdByPlanName(planName);
    const QString body = PlanJson::ToText(PlanJson::RuleJson(planId, rule));
    http()->ModifyPlan(body, [reply = CReply(this, RoomTexts::TipSetPlanRule), planName, planId, rule](
                                 int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // Id 0 means the name was unknown when sent. The registry is left alone, but the plan list
        // is still refreshed.
        if (planId != 0) {
            self->m_plans->SetRule(planName, planId, rule);
            self->m_rooms->FollowPlans();
        }
        emit self->SgnUpdataplanList();
    });
}

int CAdvanceChatRoomMgr::SetGlobalSettingMsg(const GlobalSetting &setting)
{
    // The returned id is the one SgnSetGlobalSettingSucceed or SgnSetGlobalSettingFailed carries.
    return m_settings->Write(setting);
}

// Violation records, removals and the batch lists.

void CAdvanceChatRoomMgr::SendViolationRecordToServer(const ViolationRecord &record)
{
    // Invalid records are dropped before any thread hop, on whichever thread called.
    if (!record.IsValid())
        return;
    if (!onOwnThread()) {
        // Called by an analysis on a pool thread: requests are made on the GUI thread.
        postToOwnThread([this, record] { SendViolationRecordToServer(record); });
        return;
    }
    http()->AddViolationRecord(record, [reply = CReply(this, RoomTexts::TipAddRecord)](
                                           int code, const ViolationRecord &stored, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // The server's stored copy goes back to the room's enforcer before the page-facing signals
        // fire.
        self->m_rooms->DeliverStoredRecord(stored);
        emit self->SgnInsertViolationRecordResult(stored);
        emit self->SgnViolationRecordStored(stored.room_id, stored.wxid);
    });
}

void CAdvanceChatRoomMgr::GetViolationRecordList(QString planId, QString roomId, QString wxid, int page, int pageSize,
                                                 QString keyword, int status, int reason, int serial, int searchType)
{
    CGetViolationRecordList::Query query;
    query.planId = planId;
    query.roomId = roomId;
    query.wxid = wxid;
    query.page = page;
    query.pageSize = pageSize;
    query.keyword = keyword;
    query.searchType = searchType;
    query.status = status;
    query.reason = reason;
    // The serial travels beside the query rather than inside it and comes back with
    // SgnRecordListReply.
    m_records->List(query, serial);
}

void CAdvanceChatRoomMgr::GetViolationRecordDetailList(const QString &planId, const QString &roomId,
                                                       const QString &wxid, int serial)
{
    m_records->Details(planId, roomId, wxid, serial);
}

void CAdvanceChatRoomMgr::GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid,
                                                int page, int pageSize, QString keyword, int status, int reason,
                                                int serial)
{
    m_records->Relations(parentWxid, planId, roomId, wxid, page, pageSize, keyword, status, reason, serial);
}

int CAdvanceChatRoomMgr::QueryStats(const StatsQuery &query)
{
    // Serials count up per query and are returned before any reply, so the page can match
    // SgnStatsReply or SgnStatsFailed to this query.
    const int serial = ++m_statsSerial;
    http()->QueryStats(query, [reply = CReply(this, RoomTexts::TipGetStats), serial](
                                  int code, const StatsReport &report, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        // For a fresh reply, Accept splits success from failure; a failure has already shown its
        // tip when SgnStatsFailed fires.
        if (reply.Accept(code, message))
            emit self->SgnStatsReply(serial, report);
        else
            emit self->SgnStatsFailed(serial, message);
    });
    return serial;
}

void CAdvanceChatRoomMgr::BatchKickRoom(QHash<QString, QStringList> roomMembers, bool addToBlack)
{
    // The queue reports the batch and emits SgnBatchKickRoomSucceed once it is reported.
    m_removals->ReportBatch(roomMembers, addToBlack);
}

void CAdvanceChatRoomMgr::BatchKickOneRoom(const QMap<QString, QStringList> &roomMembers, bool success, int count,
                                           int reasonCode, bool blacklisted)
{
    if (!onOwnThread()) {
        // Called from analysis threads through IAdvanceRoomOwner. The lambda copies every
        // argument, because the caller's references do not outlive the hop.
        postToOwnThread([this, roomMembers, success, count, reasonCode, blacklisted] {
            BatchKickOneRoom(roomMembers, success, count, reasonCode, blacklisted);
        });
        return;
    }
    m_removals->ReportRoomRemoval(roomMembers, success, count, reasonCode, blacklisted);
}

void CAdvanceChatRoomMgr::PostRelationPunish(QString planId, QString roomId, QString wxid,
                                             QHash<QString, QString> members, bool isRoomOwner, bool addToBlack,
                                             int isKick)
{
    m_removals->ReportRelations(planId, roomId, wxid, members, isRoomOwner, addToBlack, isKick);
}

void CAdvanceChatRoomMgr::AddMembersToBlackList(const QString &roomId, const QStringList &memberIds)
{
    // The flag selects the list: true for the blacklist, false for the whitelist; the same holds
    // for the three calls below.
    MemberActions::AddToList(roomId, memberIds, true);
}

void CAdvanceChatRoomMgr::AddMembersToWhiteList(const QString &roomId, const QStringList &memberIds)
{
    MemberActions::AddToList(roomId, memberIds, false);
}

void CAdvanceChatRoomMgr::RemoveMembersFromBlackList(const QStringList &memberIds)
{
    MemberActions::RemoveFromList(memberIds, true);
}

void CAdvanceChatRoomMgr::RemoveMembersFromWhiteList(const QStringList &memberIds)
{
    MemberActions::RemoveFromList(memberIds, false);
}

void CAdvanceChatRoomMgr::UndoRemoval(const ViolationRecord &record)
{
    const QString roomId = record.room_id;
    const QString memberId = record.wxid;
    // A record missing its room or member sends nothing and emits no signal.
    if (roomId.isEmpty() || memberId.isEmpty())
        return;
    // Taken now: a member removed may be unknown to the host by the time the server answers.
    QString nick = record.nick_name.isEmpty() ? QKaBasic::NickName(memberId, roomId) : record.nick_name;
    // With no nickname from the record or the host, the member id stands in for it in the log.
    if (nick.isEmpty())
        nick = memberId;
    // Captured as a plain bool so the reply does not depend on the record outliving the request.
    const bool recordBlacklisted = record.is_black;
    http()->MarkMistaken(roomId, memberId,
                         [reply = CReply(this, RoomTexts::TipMarkMistaken), roomId, memberId, nick,
                          recordBlacklisted](int code, int, bool blacklisted, const QString &message) {
                             CAdvanceChatRoomMgr *const self = reply.InTime();
                             if (!self)
                                 return;
                             if (!reply.Accept(code, message)) {
                                 emit self->SgnUndoFailed(roomId, memberId, message);
                                 return;
                             }
                             // The member leaves the host blacklist only when the server's answer
                             // or the record says they were blacklisted, and the host still lists
                             // them.
                             if ((blacklisted || recordBlacklisted) && QKaCfg::IsBlackUser(memberId))
                                 MemberActions::RemoveFromList({memberId}, true);
                             // Drops this manager's local warning counts for the member in this
                             // room; the server-side records were already marked by the request.
                             self->m_warnings->ForgetMember(roomId, memberId);
                             QKaBasicPrivate::AddOPLog(
                                 RoomTexts::OpLogAction,
                                 RoomTexts::UndoneLog(nick, memberId, QKaBasic::NickName(roomId)));
                             emit self->SgnUndoDone(roomId, memberId);
                         });
}

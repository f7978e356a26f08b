// Loading and administration of plans and global settings. The server is the store of record:
// a change reaches the plans only when its reply reports success.
#include "advance/advancechatroommgr_p.h"

#include "model/planjson.h"

#include "http/roomremovememberhttpmgr.h"

#include <QMutexLocker>

namespace {

RoomRemoveMemberHttpMgr *http()
{
    // The shared HTTP manager that every request in this file goes through.
    return RoomRemoveMemberHttpMgr::Instance();
}

} // namespace

void CAdvanceChatRoomMgr::InitCfg()
{
    // Loading settings also starts the removal timer if it is not running.
    Start();
    // The CReply is made here, at request time, so a reply arriving after the manager is cleared
    // or destroyed is dropped by Accept.
    http()->GetConfigInfo([reply = CReply(this, RoomTexts::TipGetConfig)](int code, const GlobalSetting &setting) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code);
        if (!self)
            return;
        self->setGlobalSetting(setting);
        emit self->SgnGetCfgFinished();
    });
}

void CAdvanceChatRoomMgr::InitPlans()
{
    Start();
    http()->GetPlanList([reply = CReply(this, RoomTexts::TipGetPlans)](
                            int code, const QList<CPlanViolationCfg> &plans, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // Each server plan is set under its name: a name repeated in the list keeps its last
        // entry, and this lambda removes no plan the reply lacks.
        self->editPlans([&plans](PlanHash &map) {
            for (const CPlanViolationCfg &plan : plans)
                map[plan.GetPlanName()] = plan;
        });
        emit self->SgnGetPlansFinished();
    });
}

void CAdvanceChatRoomMgr::InsertPlan(const QString &planName)
{
    CPlanViolationCfg plan;
    plan.SetPlanName(planName);
    // announce is true here, so the page hears of success or failure; the silent path is the one
    // SetRoomListToPlanByPlanName takes for an unknown plan.
    addPlanOnServer(plan, true);
}

void CAdvanceChatRoomMgr::addPlanOnServer(const CPlanViolationCfg &plan, bool announce)
{
    const QString planName = plan.GetPlanName();
    http()->AddPlan(plan, [reply = CReply(this, RoomTexts::TipAddPlan), planName, announce](
                              int code, const CPlanViolationCfg &added, const QString &message) {
        // InTime is checked apart from Accept so that a failure in time still reaches the page
        // through SgnAddPlanFailed, while a late reply emits nothing.
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        if (!reply.Accept(code, message)) {
            if (announce)
                emit self->SgnAddPlanFailed(planName);
            return;
        }
        // The entry is keyed by the name asked for and holds the plan the server returned, which
        // carries its id.
        self->editPlans([&](PlanHash &plans) { plans.insert(planName, added); });
        if (announce)
            emit self->SgnAddPlanSucceed(planName);
    });
}

bool CAdvanceChatRoomMgr::UpdatePlanName(const QString &oldName, const QString &newName)
{
    // true means only that the request was sent; the outcome arrives through the rename signals.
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
        // The rooms of the old entry now follow the renamed one. The plan is found by its id:
        // a second answer to the same rename, or one for a plan deleted meanwhile, changes nothing.
        self->editPlans([&](PlanHash &plans) {
            // The id index still describes `plans`: it is rebuilt after this edit.
            const QString current = self->m_planOfId.value(planId);
            if (current.isEmpty() || current == newName)
                return;
            // take drops the old key, so lookups by the old name find nothing afterwards.
            CPlanViolationCfg renamed = plans.take(current);
            renamed.SetPlanName(newName);
            plans.insert(newName, renamed);
        });
        emit self->SgnModifyPlanNameSucceed(newName);
    });
    return true;
}

void CAdvanceChatRoomMgr::DeletePlanByPlanName(const QString &planName)
{
    if (planName.isEmpty())
        return;
    int planId = 0;
    {
        QMutexLocker lock(&m_planLock);
        const auto it = m_plans.constFind(planName);
        if (it == m_plans.cend())
            return;
        // The id is read under the lock, and the lock is released before the request goes out.
        planId = it.value().GetPlanId();
    }
    http()->DeletePlan(planId, [reply = CReply(this, RoomTexts::TipDeletePlan), planName](
                                   int code, int deletedId, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // The plan is removed by the name captured at request time.
        self->editPlans([&](PlanHash &plans) { plans.remove(planName); });
        GlobalSetting setting = self->GetGlobalSetting();
        // The comparison uses the id the server reports as deleted, not the one sent.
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
    bool exists = false;
    int planId = 0;
    {
        QMutexLocker lock(&m_planLock);
        const auto it = m_plans.constFind(planName);
        exists = it != m_plans.cend();
        if (exists)
            planId = it.value().GetPlanId();
    }
    // An unknown plan is created on the server with these rooms and no signals; applyToExisting
    // plays no part then.
    if (!exists) {
        CPlanViolationCfg plan;
        plan.SetPlanName(planName);
        plan.SetRoomList(roomIds);
        addPlanOnServer(plan, false);
        return;
    }
    // The page calls it this way after it already removed rooms one by one.
    if (!applyToExisting)
        return;
    // The whole room list is sent and replaces the plan's list.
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
        self->editPlans([&](PlanHash &plans) {
            // The entry is looked up with both the name and the id captured at request time.
            auto it = self->planEntryLocked(planName, planId);
            if (it != plans.end())
                it->SetRoomList(roomIds);
        });
        emit self->SgnModifyPlanRoomsSucceed(roomIds);
        emit self->SgnUpdataplanList();
    });
}

void CAdvanceChatRoomMgr::DeleteRoomFromPlan(const QString &roomId, const QString &planIdText)
{
    http()->DeleteRoomFromPlan(roomId, planIdText, [reply = CReply(this, RoomTexts::TipDeleteRoom), roomId,
                                                    planIdText](int code, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // The plan name is resolved when the reply comes, from the id text; if no plan has that id
        // by then, only the signal is emitted.
        const QString planName = self->GetPlanNameByPlanIdText(planIdText);
        if (!planName.isEmpty()) {
            self->editPlans([&](PlanHash &plans) {
                auto it = plans.find(planName);
                if (it == plans.end())
                    return;
                QStringList rooms = it->GetRoomList();
                // removeAll drops every copy of the room id.
                rooms.removeAll(roomId);
                it->SetRoomList(rooms);
            });
        }
        emit self->SgnDeleteRoomFromPlanSuceed(roomId);
    });
}

void CAdvanceChatRoomMgr::SaveViolationRuleCfgByPlanName(const QString &planName,
                                                         const QMap<RemoveMemberType, PunishmentCfg> &punishments,
                                                         const ViolationRuleCfg &rule, const PlanOptions *options)
{
    if (planName.isEmpty())
        return;
    CPlanViolationCfg changed;
    {
        QMutexLocker lock(&m_planLock);
        const auto it = m_plans.constFind(planName);
        if (it == m_plans.cend())
            return;
        // The plan is copied under the lock and changed outside it; the stored plans stay as they
        // were until the server accepts.
        changed = it.value();
    }
    changed.ApplyPunishments(punishments);
    changed.SetViolationRuleCfg(rule);
    if (options) {
        PlanOptions wanted = *options;
        wanted.stored = changed.GetOptions().stored; // a switch back to 0 is still sent
        changed.SetOptions(wanted);
    }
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
        // Only what this request changed: a rename or a room change answered meanwhile stays,
        // and a plan deleted meanwhile is not brought back.
        self->editPlans([&](PlanHash &plans) {
            auto it = self->planEntryLocked(planName, planId);
            if (it == plans.end())
                return;
            it->ApplyPunishments(punishments);
            it->SetViolationRuleCfg(rule);
            if (withOptions) {
                PlanOptions stored = savedOptions;
                // stored becomes true when trial or warning_days is nonzero and, once true, stays
                // true: stored false, trial 0, warning_days 3 gives true; a later save with both
                // at 0 keeps true, because savedOptions.stored was read from the plan.
                stored.stored = stored.stored || stored.trial != 0 || stored.warning_days != 0;
                it->SetOptions(stored);
            }
        });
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
        // A failed reply shows its tip through Accept but emits no failure signal.
        CAdvanceChatRoomMgr *const self = reply.Accept(code, message);
        if (!self)
            return;
        // Id 0, which an unknown name gives, skips the edit but still emits the list update.
        if (planId != 0) {
            self->editPlans([&](PlanHash &plans) {
                auto it = self->planEntryLocked(planName, planId);
                if (it != plans.end())
                    it->SetViolationRuleCfg(rule);
            });
        }
        emit self->SgnUpdataplanList();
    });
}

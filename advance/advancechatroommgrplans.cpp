// Loading and administration of plans and global settings. The server is the store of record:
// a change reaches the plans only when its reply reports success.
#include "advance/advancechatroommgr.h"

#include "model/planjson.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"

#include <QMutexLocker>

namespace {

RoomRemoveMemberHttpMgr *http()
{
    return RoomRemoveMemberHttpMgr::Instance();
}

using PlanHash = QHash<QString, CPlanViolationCfg>;

// The entry an answer is about: the plan of that id, wherever a rename answered meanwhile
// moved it (by name only for id 0); end() when it was deleted meanwhile.
PlanHash::iterator planEntry(PlanHash &plans, const QString &name, int id)
{
    auto it = plans.find(name);
    if (id == 0 || (it != plans.end() && it->GetPlanId() == id))
        return it;
    for (it = plans.begin(); it != plans.end(); ++it) {
        if (it->GetPlanId() == id)
            return it;
    }
    return plans.end();
}

} // namespace

void CAdvanceChatRoomMgr::InitCfg()
{
    Start();
    const CReplyGuard guard(this);
    http()->GetConfigInfo([guard](int code, const GlobalSetting &setting) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("获取自动踢人配置信息失败，请稍后重试"));
            return;
        }
        self->setGlobalSetting(setting);
        emit self->SgnGetCfgFinished();
    });
}

void CAdvanceChatRoomMgr::InitPlans()
{
    Start();
    const CReplyGuard guard(this);
    http()->GetPlanList([guard](int code, const QList<CPlanViolationCfg> &plans, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("获取自动踢人方案列表失败，%1").arg(message));
            return;
        }
        {
            QMutexLocker lock(&self->m_planLock);
            for (const CPlanViolationCfg &plan : plans)
                self->m_plans[plan.GetPlanName()] = plan;
        }
        self->syncRoomPlans();
        emit self->SgnGetPlansFinished();
    });
}

void CAdvanceChatRoomMgr::InsertPlan(const QString &planName)
{
    CPlanViolationCfg plan;
    plan.SetPlanName(planName);
    addPlanOnServer(plan, true);
}

void CAdvanceChatRoomMgr::addPlanOnServer(const CPlanViolationCfg &plan, bool announce)
{
    const QString planName = plan.GetPlanName();
    const CReplyGuard guard(this);
    http()->AddPlan(plan, [guard, planName, announce](int code, const CPlanViolationCfg &added,
                                                      const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(message);
            return;
        }
        {
            QMutexLocker lock(&self->m_planLock);
            self->m_plans.insert(planName, added);
        }
        self->syncRoomPlans();
        if (announce)
            emit self->SgnAddPlanSucceed(planName);
    });
}

bool CAdvanceChatRoomMgr::UpdatePlanName(const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    // An unknown name sends id 0 (and the server refuses it) without adding an empty plan.
    const int planId = GetPlanIdByPlanName(oldName);
    const CReplyGuard guard(this);
    const QString body = PlanJson::ToText(PlanJson::RenameJson(planId, newName));
    http()->ModifyPlan(body, [guard, oldName, newName](int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(message);
            return;
        }
        {
            QMutexLocker lock(&self->m_planLock);
            CPlanViolationCfg renamed = self->m_plans.take(oldName);
            renamed.SetPlanName(newName);
            self->m_plans.insert(newName, renamed);
        }
        // The rooms of the old entry now follow the renamed one.
        self->syncRoomPlans();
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
        planId = it.value().GetPlanId();
    }
    const CReplyGuard guard(this);
    http()->DeletePlan(planId, [guard, planName](int code, int deletedId, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("方案删除失败，%1").arg(message));
            return;
        }
        {
            QMutexLocker lock(&self->m_planLock);
            self->m_plans.remove(planName);
        }
        self->syncRoomPlans();
        GlobalSetting setting = self->GetGlobalSetting();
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
    const CReplyGuard guard(this);
    if (exists) {
        // The page calls it this way after it already removed rooms one by one.
        if (!applyToExisting)
            return;
        const QString body = PlanJson::ToText(PlanJson::RoomsJson(planId, roomIds));
        http()->ModifyPlan(body, [guard, planName, planId, roomIds](int code, const QString &,
                                                                    const QString &message) {
            CAdvanceChatRoomMgr *const self = guard.get();
            if (!self)
                return;
            if (code != 0) {
                showTip(message);
                return;
            }
            {
                QMutexLocker lock(&self->m_planLock);
                auto it = planEntry(self->m_plans, planName, planId);
                if (it != self->m_plans.end())
                    it->SetRoomList(roomIds);
            }
            self->syncRoomPlans();
            emit self->SgnModifyPlanRoomsSucceed(roomIds);
            emit self->SgnUpdataplanList();
        });
        return;
    }
    CPlanViolationCfg plan;
    plan.SetPlanName(planName);
    plan.SetRoomList(roomIds);
    addPlanOnServer(plan, false);
}

void CAdvanceChatRoomMgr::DeleteRoomFromPlan(const QString &roomId, const QString &planIdText)
{
    const CReplyGuard guard(this);
    http()->DeleteRoomFromPlan(roomId, planIdText, [guard, roomId, planIdText](int code, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("群删除失败，%1").arg(message));
            return;
        }
        const QString planName = self->GetPlanNameByPlanIdText(planIdText);
        bool changed = false;
        {
            QMutexLocker lock(&self->m_planLock);
            auto it = self->m_plans.find(planName);
            if (!planName.isEmpty() && it != self->m_plans.end()) {
                QStringList rooms = it->GetRoomList();
                rooms.removeAll(roomId);
                it->SetRoomList(rooms);
                changed = true;
            }
        }
        if (changed)
            self->syncRoomPlans();
        emit self->SgnDeleteRoomFromPlanSuceed(roomId);
    });
}

void CAdvanceChatRoomMgr::SaveViolationRuleCfgByPlanName(const QString &planName,
                                                         const QMap<RemoveMemberType, PunishmentCfg> &punishments,
                                                         const ViolationRuleCfg &rule)
{
    if (planName.isEmpty())
        return;
    CPlanViolationCfg changed;
    {
        QMutexLocker lock(&m_planLock);
        const auto it = m_plans.constFind(planName);
        if (it == m_plans.cend())
            return;
        changed = it.value();
    }
    changed.ApplyPunishments(punishments);
    changed.SetViolationRuleCfg(rule);
    const QString body = PlanJson::ToText(PlanJson::PlanRulesJson(changed));
    const CReplyGuard guard(this);
    http()->ModifyPlan(body, [guard, planName, changed, punishments, rule](int code, const QString &,
                                                                          const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(QStringLiteral("保存配置信息失败，%1").arg(message));
            return;
        }
        {
            QMutexLocker lock(&self->m_planLock);
            // Only what this request changed: a rename or a room change answered meanwhile
            // stays, and a plan deleted meanwhile is not brought back.
            auto it = planEntry(self->m_plans, planName, changed.GetPlanId());
            if (it != self->m_plans.end()) {
                it->ApplyPunishments(punishments);
                it->SetViolationRuleCfg(rule);
            }
        }
        self->syncRoomPlans();
        emit self->SgnSaveViolationRuleCfgSucceed();
        emit self->SgnUpdataplanList();
    });
}

void CAdvanceChatRoomMgr::SetViolaTionRuleCfgByPlanName(const QString &planName, const ViolationRuleCfg &rule)
{
    // An unknown name sends id 0 without adding an empty plan.
    const int planId = GetPlanIdByPlanName(planName);
    const QString body = PlanJson::ToText(PlanJson::RuleJson(planId, rule));
    const CReplyGuard guard(this);
    http()->ModifyPlan(body, [guard, planName, planId, rule](int code, const QString &, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (code != 0) {
            showTip(message);
            return;
        }
        bool changed = false;
        {
            QMutexLocker lock(&self->m_planLock);
            auto it = planId == 0 ? self->m_plans.end() : planEntry(self->m_plans, planName, planId);
            if (it != self->m_plans.end()) {
                it->SetViolationRuleCfg(rule);
                changed = true;
            }
        }
        if (changed)
            self->syncRoomPlans();
        emit self->SgnUpdataplanList();
    });
}

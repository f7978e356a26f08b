/*
 * Runs the new-plan wizard as a small state machine over m_step. Start puts a named plan in
 * RoomStep, and ShowRuleStep moves to RuleStep and opens the shared rule editor in wizard mode. A
 * save, or a close after the rules were stored, moves to SavingRooms while the manager stores the
 * held rooms. The editor's signals and the manager's room replies are filtered by step and plan
 * name, so events for other plans or stale steps do nothing. Every end goes through Clear, and
 * deletePendingPlan is only reached from RoomStep or RuleStep.
 */
#include "ui/advance/newplanwizard.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/planrulecfg.h"

// The manager's room replies stay connected for the wizard's whole life; onRoomsSaved and
// onRoomsFailed act on them only in SavingRooms.
CNewPlanWizard::CNewPlanWizard(CPlanRuleCfg *editor, QObject *parent) : QObject(parent), m_editor(editor)
{
    connect(editor, &CPlanRuleCfg::SgnBackBtnClicked, this, &CNewPlanWizard::onEditorBack);
    connect(editor, &CPlanRuleCfg::SgnDeletePlan, this, &CNewPlanWizard::onEditorDeletePlan);
    connect(editor, &CPlanRuleCfg::SgnCloseAllCfg, this, &CNewPlanWizard::onEditorSaved);
    connect(editor, &CPlanRuleCfg::SgnClosed, this, &CNewPlanWizard::onEditorClosed);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed, this,
            &CNewPlanWizard::onRoomsSaved);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsFailed, this,
            &CNewPlanWizard::onRoomsFailed);
}

void CNewPlanWizard::Start(const QString &planName)
{
    Clear();
    // An empty name leaves the wizard cleared in NoStep, so no plan becomes pending.
    if (planName.isEmpty())
        return;
    m_planName = planName;
    m_step = RoomStep;
}

bool CNewPlanWizard::IsPendingPlan(const QString &planName) const
{
    // In SavingRooms the rules are already stored, so the name no longer counts as deletable.
    return (m_step == RoomStep || m_step == RuleStep) && !planName.isEmpty() && planName == m_planName;
}

void CNewPlanWizard::OnRoomsChosen(const QStringList &rooms)
{
    // Rooms chosen in any other step are dropped, so a late room-step answer cannot replace the
    // rooms of a plan already being saved.
    if (m_step == RoomStep)
        m_rooms = rooms;
}

void CNewPlanWizard::ShowRuleStep(QWidget *page)
{
    // A second Next, or an editor already destroyed (the QPointer is then null), is ignored.
    if (m_step != RoomStep || !m_editor)
        return;
    m_step = RuleStep;
    m_editor->LoadPlan(m_planName, true);
    if (page)
        m_editor->ShowOver(page);
    else
        m_editor->show();
}

void CNewPlanWizard::OnRoomStepClosed()
{
    if (m_step == RoomStep)
        deletePendingPlan();
}

void CNewPlanWizard::OnPlanChosen(const QString &planName)
{
    if (IsActive() && planName != m_planName)
        Clear();
}

void CNewPlanWizard::Clear()
{
    const bool editorInWizard = m_step == RoomStep || m_step == RuleStep;
    m_step = NoStep;
    m_planName.clear();
    m_rooms.clear();
    // An editor opened later for any plan must not remove it on close.
    if (editorInWizard && m_editor)
        m_editor->SetWizardMode(false);
}

void CNewPlanWizard::onEditorBack()
{
    if (m_step != RuleStep)
        return;
    m_step = RoomStep;
    // m_rooms is kept, so the reopened room step can tick the same rooms again.
    emit SgnShowRoomStep(m_planName, m_rooms);
}

void CNewPlanWizard::onEditorDeletePlan(const QString &planName)
{
    if (m_step == RuleStep && planName == m_planName)
        deletePendingPlan();
}

void CNewPlanWizard::onEditorSaved()
{
    // Only the wizard's own opening of the editor: a save of another plan stores no rooms here.
    if (m_step != RuleStep || !m_editor || m_editor->PlanName() != m_planName)
        return;
    storeRooms();
}

void CNewPlanWizard::onEditorClosed(const QString &planName, bool rulesSaved)
{
    if (m_step != RuleStep || planName != m_planName)
        return;
    // rulesSaved without a finished save still stores the rooms: the plan exists with its rules.
    if (rulesSaved)
        storeRooms();
    else
        deletePendingPlan();
}

void CNewPlanWizard::storeRooms()
{
    // The rules are stored; the plan is no longer pending, whatever the rooms' answer.
    if (!CAdvanceChatRoomMgr::Instance()->GetAllPlans().contains(m_planName)) {
        // Gone meanwhile: storing rooms under its name would create a plan anew.
        const QString planName = m_planName;
        const QStringList rooms = m_rooms;
        Clear();
        emit SgnRoomsNotSaved(planName, rooms);
        return;
    }
    // From here only the manager's room answers move the wizard on.
    m_step = SavingRooms;
    CAdvanceChatRoomMgr::Instance()->SetRoomListToPlanByPlanName(m_planName, m_rooms, true);
}

void CNewPlanWizard::onRoomsSaved()
{
    if (m_step != SavingRooms)
        return;
    // Copied because Clear empties m_planName before the signal is sent.
    const QString planName = m_planName;
    Clear();
    emit SgnFinished(planName);
}

void CNewPlanWizard::onRoomsFailed(const QString &planName, const QString &message)
{
    Q_UNUSED(message)
    if (m_step != SavingRooms || planName != m_planName)
        return;
    const QStringList rooms = m_rooms;
    Clear();
    emit SgnRoomsNotSaved(planName, rooms);
}

void CNewPlanWizard::deletePendingPlan()
{
    const QString planName = m_planName;
    // Cleared first, so any signal that follows the deletion finds the wizard in NoStep.
    Clear();
    CAdvanceChatRoomMgr::Instance()->DeletePlanByPlanName(planName);
    emit SgnCancelled(planName);
}

/*
 * Builds the advanced-mode page from separate parts and wires them to each other and to the
 * CAdvanceChatRoomMgr singleton. The parts are the plan and room columns, the record query, the
 * records pane, the record actions, the detail popup and the stats page. Choosing a plan resets
 * the query and loads the room column. Choosing a room lets m_query emit a request, which the page
 * forwards to the manager; the manager's reply signals come back to the parts. The rule editor,
 * new-plan wizard and room-assignment overlay are built on first use and stay null until then, so
 * every use checks them. Clear drops everything between accounts.
 */
#include "ui/advance/advancemodewidget.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "model/planviolationcfg.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/plancolumn.h"
#include "ui/advance/planrulecfg.h"
#include "ui/advance/recordactions.h"
#include "ui/advance/recorddetailpopup.h"
#include "ui/advance/recordquery.h"
#include "ui/advance/recordspane.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/roomcolumn.h"
#include "ui/advance/setroomwidget.h"
#include "ui/advance/statspage.h"
#include "ui/advance/userplanlistview.h"

#include "host/qkabasic.h"
#include "host/widgets/userlistwidget.h"

#include <QApplication>
#include <QDialog>

CAdvanceModeWidget::CAdvanceModeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::CAdvanceModeWidget)
{
    // Creates the widgets m_ui points at; the parts below are handed m_ui, so this must come
    // first.
    m_ui->setupUi(this);
    // Plans, rooms and a readable record table side by side.
    setMinimumSize(1000, 600);
    m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
    m_ui->widget_NoRuleWarn->hide();
    // Built in dependency order: rooms take the plan column, the records pane takes the query, the
    // actions take both, and the popup asks the records pane for the rows' plan id when it needs
    // it.
    m_plans = new CPlanColumn(m_ui, this);
    m_rooms = new CRoomColumn(m_ui, m_plans, this);
    m_query = new CRecordQuery(this);
    m_records = new CRecordsPane(m_ui, m_query, this);
    m_actions = new CRecordActions(m_ui, m_records, m_query, this);
    m_detail = new CRecordDetailPopup(this, m_ui->removeMemberRecordTable, [this] { return m_records->RowsPlanId(); });
    // A reload for stored violations waits for an open question, dialog, list or popup.
    m_query->SetBusy([this] {
        // Reloads count as busy while any modal widget, popup widget or the detail popup is shown.
        return QApplication::activeModalWidget() || QApplication::activePopupWidget() || m_detail->IsShown();
    });
    // A second page of stackedWidgetAdvance beside adModepage; openStats and closeStats switch
    // between the two.
    m_stats = new CStatsPage(m_ui->stackedWidgetAdvance);
    m_ui->stackedWidgetAdvance->addWidget(m_stats);
    // The manager is wired here and again in LoadCfg; the unique connections keep the second call
    // from doubling any slot.
    connectParts();
    connectManager();
}

// The main page releases the manager before its children go: nothing here may touch it.
CAdvanceModeWidget::~CAdvanceModeWidget()
{
    // Children closing in ~QWidget still emit (a table's scroll range, a list's current row);
    // none of that may reach a part or this page, which are gone or half gone by then.
    m_query->SetBusy(nullptr);
    // Parts go in the reverse of their construction order, so none outlives a part it was handed a
    // pointer to.
    delete m_detail;
    delete m_actions;
    delete m_records;
    delete m_rooms;
    delete m_plans;
    delete m_query;
    // findChildren is recursive, so the ui's widgets and the overlays are covered;
    // disconnect(this) also drops the lambdas that use this page as their context.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect(this);
    // Last, after every use of m_ui; it holds only pointers, and the widgets themselves go with
    // ~QWidget.
    delete m_ui;
}

void CAdvanceModeWidget::connectParts()
{
    connect(m_plans, &CPlanColumn::SgnPlanChosen, this, &CAdvanceModeWidget::onPlanChosen);
    connect(m_plans, &CPlanColumn::SgnPlanAdded, this, &CAdvanceModeWidget::onPlanAdded);
    connect(m_plans, &CPlanColumn::SgnPlanRenamed, this, &CAdvanceModeWidget::onPlanRenamed);
    connect(m_plans, &CPlanColumn::SgnPlanDeleted, this, &CAdvanceModeWidget::onPlanDeleted);

    // A single room goes straight to the query.
    connect(m_rooms, &CRoomColumn::SgnRoomChosen, m_query, &CRecordQuery::ShowRoom);
    connect(m_rooms, &CRoomColumn::SgnAllRoomsChosen, this, [this] {
        // The room list is read from the manager when the signal fires, for the plan current at
        // that moment.
        m_query->ShowAllRooms(CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(m_plans->CurrentPlan()));
    });
    connect(m_rooms, &CRoomColumn::SgnRoomRemoved, this, [this](const QString &roomId) {
        // Rows are cleared only when RemoveRoom returns true.
        if (m_query->RemoveRoom(roomId))
            m_records->ClearRows(true);
    });
    connect(m_rooms, &CRoomColumn::SgnNoRooms, this, [this] { m_records->ClearRows(true); });

    connect(m_records->Delegate(), &CRemoveDailyDelegate::SgnMoveToViolationTimes, m_detail,
            &CRecordDetailPopup::Hover);
    // Each new request hides the popup, so no detail stays over rows about to be replaced.
    connect(m_query, &CRecordQuery::SgnRequest, m_detail, &CRecordDetailPopup::Hide);
    // The table is cleared when the answer arrives, so it never shows an empty flash or a reply
    // of an earlier question.
    connect(m_query, &CRecordQuery::SgnRequest, this, [](const CRecordQuery::Request &r) {
        // The request's fields are passed on as they are; the reply returns through
        // SgnRecordListReply to m_query.
        CAdvanceChatRoomMgr::Instance()->GetViolationRecordList(r.planId, r.roomId, QString(), r.page, r.pageSize,
                                                                r.keyword, r.state, r.reason, r.serial, r.searchType);
    });
    connect(m_records, &CRecordsPane::SgnRowsShown, this, &CAdvanceModeWidget::showDataPage);

    connect(m_ui->pbtnRefresh, &QPushButton::clicked, this, &CAdvanceModeWidget::onRefresh);
    connect(m_ui->pBGlobalCfg, &QPushButton::clicked, this, [this] {
        // Runs modally: exec blocks until the dialog closes, and while it is open the busy check
        // holds back reloads.
        CGlobalSettingPage page(this, m_plans->CurrentPlan());
        page.exec();
    });
    // Three buttons share the plain (not new-plan) room overlay.
    for (QPushButton *button : {m_ui->pbtnAddRoom, m_ui->pbtnAddRoom2, m_ui->pbtnSetSchemeRoom})
        connect(button, &QPushButton::clicked, this, [this] { openRoomAssignment(false); });
    for (QPushButton *button : {m_ui->pbtnRuleSet, m_ui->pbnruleSetting, m_ui->pbtnSetSchemeRule})
        connect(button, &QPushButton::clicked, this, &CAdvanceModeWidget::openRuleEditor);
    connect(m_ui->pbtnStats, &QPushButton::clicked, this, &CAdvanceModeWidget::openStats);
    connect(m_stats, &CStatsPage::SgnBack, this, &CAdvanceModeWidget::closeStats);
    // A member picked on the stats page leads back to the record table.
    connect(m_stats, &CStatsPage::SgnOpenMemberRecords, this, &CAdvanceModeWidget::openMemberRecords);
}

// The manager is replaced after a release: LoadCfg wires the one that is current, once.
void CAdvanceModeWidget::connectManager()
{
    // The instance is fetched on each call, so LoadCfg wires whichever manager is current. Every
    // receiver below is a member function, since Qt::UniqueConnection does not work with lambdas.
    CAdvanceChatRoomMgr *m = CAdvanceChatRoomMgr::Instance();
    const auto unique = Qt::UniqueConnection;
    connect(m, &CAdvanceChatRoomMgr::SgnGetCfgFinished, this, &CAdvanceModeWidget::onCfgLoaded, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnGetPlansFinished, m_plans, &CPlanColumn::ShowPlans, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnAddPlanSucceed, m_plans, &CPlanColumn::OnPlanAdded, unique);
    // A failed add leaves the button usable again.
    connect(m, &CAdvanceChatRoomMgr::SgnAddPlanFailed, m_plans, &CPlanColumn::OnAddFailed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnDeletePlanSucceed, m_plans, &CPlanColumn::OnPlanDeleted, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed, m_plans, &CPlanColumn::OnRenamed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanNameFailed, m_plans, &CPlanColumn::OnRenameFailed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnUpdataplanList, m_ui->userPlanListWidget, &CUserPlanListView::Refresh, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnDeleteRoomFromPlanSuceed, m_rooms, &CRoomColumn::OnRoomDeleted, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed, this, &CAdvanceModeWidget::onRoomsStored, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRecordListReply, m_query, &CRecordQuery::OnReply, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRecordDetailReply, m_detail, &CRecordDetailPopup::OnReply, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRelationListReply, m_records, &CRecordsPane::OnRelationReply, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed, this, &CAdvanceModeWidget::onBatchKickRoomSucceed,
            unique);
    connect(m, &CAdvanceChatRoomMgr::SgnBatchRemovalDone, m_actions, &CRecordActions::OnRemovalDone, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnViolationRecordStored, m_query, &CRecordQuery::OnRecordStored, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnUndoDone, m_actions, &CRecordActions::OnUndoDone, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, this, &CAdvanceModeWidget::onRulesSaved, unique);
    // The stats page wires its own manager signals.
    m_stats->ConnectManager();
}

CPlanRuleCfg *CAdvanceModeWidget::ruleEditor()
{
    // The rule editor and the wizard are built together, so m_wizard is non-null exactly when
    // m_ruleCfg is.
    if (!m_ruleCfg) {
        m_ruleCfg = new CPlanRuleCfg(this);
        m_ruleCfg->hide();
        m_wizard = new CNewPlanWizard(m_ruleCfg, this);
        connect(m_ruleCfg, &CPlanRuleCfg::SgnCloseAllCfg, this, &CAdvanceModeWidget::onRuleEditorClosed);
        // The wizard's room step opens the overlay in new-plan mode with the given rooms ticked.
        connect(m_wizard, &CNewPlanWizard::SgnShowRoomStep, this,
                [this](const QString &, const QStringList &rooms) { openRoomAssignment(true, rooms); });
        connect(m_wizard, &CNewPlanWizard::SgnFinished, m_plans, &CPlanColumn::Select);
        connect(m_wizard, &CNewPlanWizard::SgnRoomsNotSaved, this,
                [this](const QString &planName, const QStringList &rooms) {
                    // Only a plan the manager still has is reselected, and its overlay is reopened
                    // in plain mode with the unsaved rooms ticked.
                    if (CAdvanceChatRoomMgr::Instance()->GetAllPlans().contains(planName)) {
                        m_plans->Select(planName);
                        openRoomAssignment(false, rooms);
                    }
                });
    }
    return m_ruleCfg;
}

CSetRoomWidget *CAdvanceModeWidget::roomAssignment()
{
    if (!m_setRoom) {
        ruleEditor(); // the wizard's second step must exist before its first one can finish
        m_setRoom = new CSetRoomWidget(this);
        m_setRoom->hide();
        // onRoomsChosen decides whether the rooms go to the wizard or straight to the manager.
        connect(m_setRoom, &CSetRoomWidget::SgnSaveClicked, this, &CAdvanceModeWidget::onRoomsChosen);
        connect(m_setRoom, &CSetRoomWidget::SgnNextSteps, this, [this] { m_wizard->ShowRuleStep(this); });
        connect(m_setRoom, &CSetRoomWidget::SgnDeletePlan, m_wizard, &CNewPlanWizard::OnRoomStepClosed);
    }
    return m_setRoom;
}

// ---- start-up and lifetime ----

void CAdvanceModeWidget::LoadCfg()
{
    // Wired before asking, so the reply to InitCfg reaches onCfgLoaded.
    connectManager();
    CAdvanceChatRoomMgr::Instance()->InitCfg();
}

void CAdvanceModeWidget::onCfgLoaded()
{
    // Second step of start-up; the plan list arrives on SgnGetPlansFinished and goes to
    // m_plans->ShowPlans.
    CAdvanceChatRoomMgr::Instance()->InitPlans();
}

void CAdvanceModeWidget::Clear()
{
    // The manager is cleared first, then every piece of page state.
    CAdvanceChatRoomMgr::Instance()->Clear();
    // Nothing of one account may reach the next: overlays, wizard, queries and lists go.
    if (m_wizard)
        m_wizard->Clear();
    if (m_setRoom) {
        m_setRoom->SetMode(false);
        m_setRoom->hide();
    }
    if (m_ruleCfg)
        m_ruleCfg->hide();
    // Questions and dialogs still open answer "no": what they would do belongs to the account
    // that is leaving (the rule editor's own dialogs are its children too).
    const QList<QDialog *> dialogs = findChildren<QDialog *>();
    for (QDialog *dialog : dialogs) {
        if (dialog->isVisible())
            dialog->reject();
    }
    // A page left on the statistics view returns to the main page.
    m_stats->Clear();
    if (m_ui->stackedWidgetAdvance->currentWidget() == m_stats)
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
    m_plans->Clear();
    m_detail->Hide();
    m_query->Clear();
    m_records->ClearRows();
    m_records->Model()->ForgetRemovals();
    m_records->ForgetFresh();
    m_rooms->Clear();
}

void CAdvanceModeWidget::LocateRoom(const QString &roomId)
{
    // Two guards: the room must belong to a plan and the plan's name must be found; otherwise
    // nothing is selected.
    if (!CAdvanceChatRoomMgr::Instance()->IsRoomInPlan(roomId))
        return;
    const QString planName = CAdvanceChatRoomMgr::Instance()->GetPlanNameByRoomId(roomId);
    if (planName.isEmpty())
        return;
    m_plans->Select(planName);
    m_rooms->SelectRoom(roomId);
}

CPlanListModel *CAdvanceModeWidget::PlanListModel() const
{
    return m_plans->Model();
}

QString CAdvanceModeWidget::CurrentPlanName() const
{
    return m_plans->CurrentPlan();
}

QString CAdvanceModeWidget::CurrentRoomId() const
{
    // The query's room, which is the room whose records are asked for, not necessarily the room
    // column's highlight.
    return m_query->RoomId();
}

// ---- plans and rooms ----

void CAdvanceModeWidget::onPlanChosen(const QString &planName)
{
    // The wizard hears of the choice first, so it can react before the page switches plan.
    if (m_wizard)
        m_wizard->OnPlanChosen(planName);
    m_detail->Hide();
    m_query->SetPlan(CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(planName));
    // Ticks from the previous plan's rows do not carry over.
    m_actions->ResetTicks();
    m_ui->widget_NoRuleWarn->hide();
    m_rooms->ShowPlan(planName);
}

void CAdvanceModeWidget::onPlanAdded(const QString &planName)
{
    // roomAssignment also builds the rule editor and wizard, so m_wizard is non-null for Start.
    roomAssignment();
    m_wizard->Start(planName);
    openRoomAssignment(true);
}

void CAdvanceModeWidget::onPlanRenamed(const QString &oldName, const QString &newName)
{
    // A wizard still tracking the old name is dropped.
    Q_UNUSED(newName)
    if (m_wizard && m_wizard->PlanName() == oldName)
        m_wizard->Clear();
}

void CAdvanceModeWidget::onPlanDeleted(const QString &planName, bool wasCurrent)
{
    if (m_wizard && m_wizard->PlanName() == planName)
        m_wizard->Clear();
    // Only deleting the current plan empties the query and the rows.
    if (wasCurrent) {
        m_query->SetPlan(QString());
        m_records->ClearRows();
    }
}

void CAdvanceModeWidget::onRoomsStored()
{
    // Choosing the current plan again rebuilds the page from the stored rooms.
    if (!m_plans->CurrentPlan().isEmpty())
        m_plans->Choose(m_plans->CurrentPlan());
}

void CAdvanceModeWidget::openRoomAssignment(bool newPlan, const QStringList &ticked)
{
    // Without a current plan there is nothing to assign rooms to, and no overlay opens.
    if (m_plans->CurrentPlan().isEmpty())
        return;
    CSetRoomWidget *overlay = roomAssignment();
    // Only one overlay is shown at a time.
    if (m_ruleCfg)
        m_ruleCfg->hide();
    overlay->SetMode(newPlan);
    overlay->Init(m_plans->CurrentPlan());
    // Ticks are applied after Init, so they act on the list Init set up for the plan.
    if (!ticked.isEmpty())
        overlay->UserListWidget()->SelectUsers(ticked, true);
    overlay->ShowOver(this);
}

void CAdvanceModeWidget::onRoomsChosen(const QStringList &rooms)
{
    // In new-plan mode the wizard takes the rooms and nothing is stored here.
    if (m_setRoom && m_setRoom->IsNewPlanMode()) {
        if (m_wizard)
            m_wizard->OnRoomsChosen(rooms);
        return;
    }
    // The plan the overlay was opened for: another plug-in may have moved the page meanwhile.
    const QString planName = m_setRoom ? m_setRoom->PlanName() : m_plans->CurrentPlan();
    if (!planName.isEmpty())
        CAdvanceChatRoomMgr::Instance()->SetRoomListToPlanByPlanName(planName, rooms, true);
}

// ---- records ----

void CAdvanceModeWidget::onRefresh()
{
    // Filters reset first; then all rooms are reloaded, or the single room if one is set. With
    // neither, only the filters change.
    m_query->ResetFilters();
    if (m_rooms->AllRoomsChosen())
        m_rooms->ChooseAllRooms();
    else if (!m_query->RoomId().isEmpty())
        m_query->Reload();
}

void CAdvanceModeWidget::onBatchKickRoomSucceed()
{
    if (!m_plans->CurrentPlan().isEmpty())
        m_query->Reload();
}

void CAdvanceModeWidget::showDataPage(bool hasRecords)
{
    const CPlanViolationCfg plan = CAdvanceChatRoomMgr::Instance()->GetPlanByName(m_plans->CurrentPlan());
    // A plan the manager does not find counts as closed. Open with no records: data page, no
    // warning. Closed with records: data page plus warning. Closed without records: the no-data
    // page.
    const bool open = !plan.IsEmpty() && plan.IsOpen();
    // The room column stays usable on the no-rule page: its call to action and the rooms live
    // in the same widget.
    m_ui->stackedWidgetData->setCurrentWidget(open || hasRecords ? m_ui->pageHasData : m_ui->pageNoData);
    m_ui->widget_NoRuleWarn->setVisible(!open && hasRecords);
}

// ---- rule editor and overlays ----

void CAdvanceModeWidget::openRuleEditor()
{
    CPlanRuleCfg *editor = ruleEditor();
    if (m_plans->CurrentPlan().isEmpty()) {
        QKaBasic::ShowTipMsg(QStringLiteral("请先添加方案或选择设置的方案"), 1, this);
        return;
    }
    editor->LoadPlan(m_plans->CurrentPlan(), false);
    if (m_setRoom)
        m_setRoom->hide();
    editor->ShowOver(this);
}

void CAdvanceModeWidget::onRuleEditorClosed(bool showNoData)
{
    // Closing the editor ends the wizard's room mode.
    if (m_setRoom && m_setRoom->IsNewPlanMode())
        m_setRoom->SetMode(false);
    // No rule switched on: an empty table says so instead of showing nothing.
    const bool empty = showNoData && m_records->Model()->rowCount() == 0;
    // showNoData with 0 rows gives the no-data page and no warning; with 5 rows, the data page
    // plus warning; without showNoData, the data page and no warning.
    m_ui->stackedWidgetData->setCurrentWidget(empty ? m_ui->pageNoData : m_ui->pageHasData);
    m_ui->widget_NoRuleWarn->setVisible(showNoData && !empty);
    // Emitted on the manager's behalf; connectManager routes it to the plan list view's Refresh.
    emit CAdvanceChatRoomMgr::Instance()->SgnUpdataplanList();
}

void CAdvanceModeWidget::onRulesSaved()
{
    // The warning is only updated while the data page shows and a plan is selected.
    if (m_ui->stackedWidgetData->currentWidget() != m_ui->pageHasData || m_plans->CurrentPlan().isEmpty())
        return;
    m_ui->widget_NoRuleWarn->setVisible(
        !CAdvanceChatRoomMgr::Instance()->GetPlanByName(m_plans->CurrentPlan()).IsOpen());
}

// ---- statistics ----

void CAdvanceModeWidget::openStats()
{
    // Popup and overlays are hidden before the stats page takes the stack.
    m_detail->Hide();
    if (m_ruleCfg)
        m_ruleCfg->hide();
    if (m_setRoom)
        m_setRoom->hide();
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_stats);
    // Statistics open for the current plan's id.
    m_stats->Open(CAdvanceChatRoomMgr::Instance()->GetPlanIdByPlanName(m_plans->CurrentPlan()));
}

void CAdvanceModeWidget::closeStats()
{
    m_stats->Close();
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
}

// The member's records in that room: the plan the figures were of, else the plan the room is in
// now; the room itself when the plan still has it, else all its rooms.
void CAdvanceModeWidget::openMemberRecords(int planId, const QString &roomId, const QString &memberId)
{
    // Leaves statistics first, so the record table is visible again.
    closeStats();
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    // A planId of 0 or less skips the lookup; a planId whose plan is gone also gives an empty
    // name. Either case falls back to the plan that holds the room now.
    QString planName = planId > 0 ? mgr->GetPlanNameByPlanIdText(QString::number(planId)) : QString();
    if (planName.isEmpty())
        planName = mgr->GetPlanNameByRoomId(roomId);
    if (planName.isEmpty())
        return;
    m_plans->Select(planName);
    if (mgr->GetRoomListByPlanName(planName).contains(roomId))
        m_rooms->SelectRoom(roomId);
    else
        m_rooms->ChooseAllRooms();
    // The search widget is switched to an id search before the keyword is set, matching the
    // query's search type.
    m_ui->widgetSearchUser->SetTypeText(QStringLiteral("搜微信号"));
    m_ui->widgetSearchUser->SetTextPlaceholder(QStringLiteral("搜群成员的微信号"));
    m_query->SetSearchType(ViolationRecord::SearchById);
    m_query->SetKeyword(memberId);
}

// ---- events ----

void CAdvanceModeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Overlays are refitted only while visible.
    fitOverlays();
    m_rooms->PlaceToggles();
    m_records->FitColumns();
}

void CAdvanceModeWidget::fitOverlays()
{
    if (m_ruleCfg && m_ruleCfg->isVisible())
        m_ruleCfg->FitToParent();
    if (m_setRoom && m_setRoom->isVisible())
        m_setRoom->FitToParent();
}

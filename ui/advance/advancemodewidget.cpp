#include "ui/advance/advancemodewidget.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "model/planviolationcfg.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/dlginviterelation.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/planrulecfg.h"
#include "ui/advance/recordtablelook.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"
#include "ui/advance/roomlistitemdelegate.h"
#include "ui/advance/setroomwidget.h"
#include "ui/advance/tipmsgdlg.h"
#include "ui/advance/userplanlistview.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"
#include "host/widgets/arrowwidget.h"
#include "host/widgets/bgtiplabel.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/schemeeditnamedlg.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/singleselectframe.h"
#include "host/widgets/userlistmodel.h"
#include "host/widgets/userlistwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
// Every ticked member is on the white list (or gone from the table): nothing to do.
const QString kAllWhiteListedTip = QStringLiteral("所选成员均在白名单中，未做处理");

const QString kImg = QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/");

constexpr int kRoomToggleWidth = 14;
constexpr int kRoomToggleHeight = 62;
constexpr int kSearchDebounceMs = 300;
constexpr int kDetailPauseMs = 500;
constexpr int kStateIndexInRoom = 1;
constexpr int kStateIndexLeft = 2;
constexpr int kReasonRelation = 11;

const char kBatchOnStyle[] = " background: #FFFFFF;border-radius: 2px;border: 1px solid #0A5AE2;color: #666666;";
const char kBatchOffStyle[] =
    " background-color: #FFFFFF;border-radius: 2px;border: 1px solid #E5E5E5;font-size: 14px;color: #666666;";

CAdvanceChatRoomMgr *mgr()
{
    return CAdvanceChatRoomMgr::Instance();
}

QString textPlaceholder(int type)
{
    switch (type) {
    case CAdvanceModeWidget::SearchById:
        return QStringLiteral("搜群成员的微信号");
    case CAdvanceModeWidget::SearchByName:
        return QStringLiteral("搜群成员的昵称/备注");
    default:
        return QStringLiteral("搜群成员的微信号/昵称/备注");
    }
}

// The member's name in the room, for tips.
QString memberName(const QString &wxid, const QString &roomId)
{
    const QString name = QKaBasic::NickName(wxid, roomId);
    return name.isEmpty() ? wxid : name;
}

} // namespace

CAdvanceModeWidget::CAdvanceModeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::CAdvanceModeWidget)
    , m_planListModel(new CPlanListModel(this))
    , m_recordModel(new CRemoveDailyModel(this))
    , m_proxy(new QSortFilterProxyModel(this))
    , m_searchTimer(new QTimer(this))
    , m_detailTimer(new QTimer(this))
{
    m_ui->setupUi(this);
    setupForm();
    setupRecordTable();
    setupSearch();
    connectForm();
    connectManager();
}

// The main page releases the manager before its children go: nothing here may touch it.
CAdvanceModeWidget::~CAdvanceModeWidget()
{
    // Children closing in ~QWidget still emit (a table's scroll range, a list's current row);
    // by then this is no longer a CAdvanceModeWidget, so none of that may reach our slots.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect(this);
    delete m_ui;
}

void CAdvanceModeWidget::setupForm()
{
    // Plans, rooms and a readable record table side by side.
    setMinimumSize(1000, 600);
    m_ui->userPlanListWidget->SetModel(m_planListModel, true);
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
    m_ui->stackedWidget->setCurrentWidget(m_ui->defaultPage);
    m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
    m_ui->widget_NoRuleWarn->hide();
    m_ui->widgetBatchControl->hide();
    // Its band stays reserved while hidden: showing it at the end of the list must not shrink
    // the table, which would move the end and hide it again.
    QSizePolicy navPolicy = m_ui->widget_page_nav->sizePolicy();
    navPolicy.setRetainSizeWhenHidden(true);
    m_ui->widget_page_nav->setSizePolicy(navPolicy);
    m_ui->widget_page_nav->hide();
    m_ui->lineEditSearchRoom->hide();
    m_ui->pbtnEditSchemeName->hide();

    m_ui->cBInGroup->addItems({QStringLiteral("全部状态"), QStringLiteral("在群"), QStringLiteral("退群")});
    m_ui->comboBoxReason->addItems(
        {QStringLiteral("全部违规原因"), QStringLiteral("消息包含违规词语"), QStringLiteral("昵称包含违规词语"),
         QStringLiteral("发二维码"), QStringLiteral("发名片"), QStringLiteral("发小视频"), QStringLiteral("发链接"),
         QStringLiteral("发小程序"), QStringLiteral("炸群"), QStringLiteral("连续发送消息"), QStringLiteral("手动踢出"),
         QStringLiteral("连带惩罚"), QStringLiteral("被管理员举报"), QStringLiteral("发笔记")});
    m_ui->comboBoxReason->view()->setFixedHeight(260);

    // Room column: rooms with faces, the plan's delete mark on each.
    m_roomDelegate = new CRoomListItemDelegate(m_ui->roomList);
    m_roomDelegate->SetBackgroundColor(CUserItemDelegate::StateSelected, QColor(QStringLiteral("#E7F3FF")));
    m_roomDelegate->SetBackgroundColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#FFFFFF")));
    m_roomDelegate->SetBackgroundColor(CUserItemDelegate::StateHover, QColor(QStringLiteral("#F5F5F5")));
    m_roomDelegate->SetBackgroundColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#E7F3FF")));
    m_roomDelegate->SetFirstLineColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#000000")));
    m_roomDelegate->SetFirstLineColor(CUserItemDelegate::StateDisabled, QColor(QStringLiteral("#999999")));
    m_roomDelegate->SetFirstLineColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#000000")));
    m_roomDelegate->SetSecondLineColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#999999")));
    m_roomDelegate->SetSecondLineColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#999999")));
    m_roomDelegate->SetDeleteImage(kImg + QStringLiteral("delete.png"), kImg + QStringLiteral("delete_hover.png"));
    m_ui->roomList->SetUserDelegate(m_roomDelegate);
    m_ui->roomList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->roomList->setMouseTracking(true);

    // Show and hide buttons of the room column, placed at its edge.
    const auto makeToggle = [this](const QString &name, const QString &tooltip, const QString &image) {
        auto *button = new QToolButton(m_ui->violationPage);
        button->setObjectName(name);
        button->setFixedSize(kRoomToggleWidth, kRoomToggleHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(tooltip);
        button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-image:url(%1%2_normal.png);}"
                                             "QToolButton:hover{border-image:url(%1%2_hover.png);}")
                                  .arg(kImg, image));
        button->hide();
        return button;
    };
    m_showRoomBtn = makeToggle(QStringLiteral("tbtnShowRoom"), QStringLiteral("显示群列表"),
                               QStringLiteral("btn_show_room"));
    m_hideRoomBtn = makeToggle(QStringLiteral("tbtnHideRoom"), QStringLiteral("隐藏群列表"),
                               QStringLiteral("btn_hide_room"));

    m_ui->widgetSchemeRoom->installEventFilter(this);
    m_ui->userPlanListWidget->installEventFilter(this);
}

void CAdvanceModeWidget::setupRecordTable()
{
    QTableView *table = m_ui->removeMemberRecordTable;
    m_proxy->setSourceModel(m_recordModel);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    table->setModel(m_proxy);
    m_headView = new CheckHeadView(table);
    table->setHorizontalHeader(m_headView);
    m_headView->setStretchLastSection(true);
    m_headView->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    RecordTableLook::Apply(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    m_recordDelegate = new CRemoveDailyDelegate(table);
    table->setItemDelegate(m_recordDelegate);
    const int widths[] = {170, 120, 60, 70};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
    table->setColumnHidden(CRemoveDailyModel::ColRoom, true);
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);

    m_emptyLabel = new CBgTipLabel(table);
    m_emptyLabel->setObjectName(QStringLiteral("labelEmptyRecords"));
    m_emptyLabel->SetTip(kImg + QStringLiteral("empty.png"), QStringLiteral("无违规记录"));
    m_emptyLabel->hide();

    m_detailList = new CRemoveMsgTipList();
    m_detailPopup = new ArrowWidget(this);
    m_detailPopup->setObjectName(QStringLiteral("detailPopup"));
    m_detailPopup->setStartPos(200);
    m_detailPopup->setTriangleInfo(10, 6);
    m_detailPopup->setCenterWidget(m_detailList);
    m_detailPopup->setFixedSize(537, 164);
    m_detailPopup->hide();

    m_detailTimer->setSingleShot(true);
    m_detailTimer->setInterval(kDetailPauseMs);
    connect(m_detailTimer, &QTimer::timeout, this, [this] {
        m_detailBusy = false;
        // The pointer rested on another count cell meanwhile: that cell is asked for now.
        if (m_hoverIndex.isValid() && detailKeyOf(m_hoverIndex) != m_detailKey)
            requestDetail();
    });
}

void CAdvanceModeWidget::setupSearch()
{
    CSearchUserWidget *search = m_ui->widgetSearchUser;
    search->SetTypeFieldWidth(130);
    search->SetTextFieldWidth(220);
    search->SetTextFieldRadius(1);
    search->SetTypePlaceholder(QStringLiteral("搜索类型"));
    search->SetTextPlaceholder(textPlaceholder(SearchAll));
    search->AddType(QStringLiteral("全部"), SearchAll);
    search->AddType(QStringLiteral("搜微信号"), SearchById);
    search->AddType(QStringLiteral("搜昵称/备注"), SearchByName);
    search->SetTypeListFloat(8, 1);
    search->TypeList()->setFixedHeight(120);
    search->TypeList()->SetMargins(12);
    search->setFixedSize(350, 32);

    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDebounceMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { SearchUser(m_pendingSearch); });
}

void CAdvanceModeWidget::connectForm()
{
    connect(m_ui->pBGlobalCfg, &QPushButton::clicked, this, &CAdvanceModeWidget::OnpBGlobalCfgClicked);
    connect(m_ui->pBAddplan, &QPushButton::clicked, this, &CAdvanceModeWidget::OnAddPlanClicked);
    connect(m_ui->bPBeginUse, &QPushButton::clicked, this, &CAdvanceModeWidget::OnAddPlanClicked);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnEditItemPlanName, this,
            &CAdvanceModeWidget::OnEditItemPlanName);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnDelPlanItem, this, &CAdvanceModeWidget::OnDelPlanItem);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnItemPlanClicked, this,
            &CAdvanceModeWidget::OnPlanItemClicked);
    for (QPushButton *button : {m_ui->pbtnAddRoom, m_ui->pbtnAddRoom2, m_ui->pbtnSetSchemeRoom})
        connect(button, &QPushButton::clicked, this, &CAdvanceModeWidget::OnAddRoomToPlan);
    connect(m_ui->pbtnRuleSet, &QPushButton::clicked, this, &CAdvanceModeWidget::OnRuleSetBtnClicked);
    connect(m_ui->pbnruleSetting, &QPushButton::clicked, this, &CAdvanceModeWidget::OnRuleSetBtnClicked);
    connect(m_ui->pbtnSetSchemeRule, &QPushButton::clicked, this, &CAdvanceModeWidget::OnSetSchemeRuleClicked);
    connect(m_ui->pbtnEditSchemeName, &QPushButton::clicked, this, &CAdvanceModeWidget::OnEditSchemeNameClicked);
    connect(m_ui->pbtnQueryRoom, &QPushButton::clicked, this, &CAdvanceModeWidget::OnQueryRoomClicked);
    connect(m_ui->lineEditSearchRoom, &QLineEdit::textEdited, this, &CAdvanceModeWidget::OnSearchRoomTextEdited);
    connect(m_ui->pbtnAllRoom, &QPushButton::clicked, this, &CAdvanceModeWidget::OnAllRoomClicked);
    connect(m_ui->pbtnAllRoom, &QPushButton::toggled, this, &CAdvanceModeWidget::OnAllRoomToggled);
    connect(m_ui->cBInGroup, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAdvanceModeWidget::OncBInGroupChanged);
    connect(m_ui->comboBoxReason, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAdvanceModeWidget::OnComboBoxReasonChanged);
    connect(m_ui->pbtnRefresh, &QPushButton::clicked, this, &CAdvanceModeWidget::OnRefreshClicked);
    connect(m_ui->pbtnBatchOperate, &QPushButton::clicked, this, &CAdvanceModeWidget::OnPbBatchOperateClicked);
    connect(m_ui->pBBatchOut, &QPushButton::clicked, this, &CAdvanceModeWidget::OnPbBatchOutClicked);
    connect(m_ui->pBBatchAddBlack, &QPushButton::clicked, this, &CAdvanceModeWidget::OnPbBatchAddBlackClicked);
    connect(m_ui->pBBatchAddWhite, &QPushButton::clicked, this, &CAdvanceModeWidget::OnPbBatchAddWhiteClicked);
    connect(m_ui->cboxSelectAll, &QCheckBox::clicked, this, &CAdvanceModeWidget::OnCboxSelectAllClicked);
    // The header's box is a second "select all".
    connect(m_headView, &CheckHeadView::SgnStateChanged, this, [this](int state) {
        const bool all = state == CheckHeadView::StateAll;
        m_ui->cboxSelectAll->setChecked(all);
        OnCboxSelectAllClicked(all);
    });
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToPreviousPage, this, &CAdvanceModeWidget::OnPrevPage);
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToNextPage, this, &CAdvanceModeWidget::OnNextPage);
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToPage, this, &CAdvanceModeWidget::OnJump);

    // One query per pause in typing, not per keystroke.
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnSearchTextChanged, this, [this](const QString &text) {
        m_pendingSearch = text;
        m_searchTimer->start();
    });
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnTypeClicked, this,
            &CAdvanceModeWidget::OnSearchTypeClicked);
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnTypeCleared, this,
            &CAdvanceModeWidget::OnSearchTypeCleared);

    connect(m_ui->roomList, &CUserListView::sgnCurrentChanged, this, &CAdvanceModeWidget::OnCurrentRoomChanged);
    connect(m_ui->roomList, &QListView::clicked, this, &CAdvanceModeWidget::OnListRoomClicked);
    connect(m_ui->roomList, &CUserListView::sgnRowCountChanged, this, &CAdvanceModeWidget::OnRoomCountChanged);
    connect(m_ui->roomList, &CUserListView::sgnUserDeleted, this, &CAdvanceModeWidget::OnPlanRoomDeleted);
    connect(m_roomDelegate, &CRoomListItemDelegate::SgnDeleteItem, this, &CAdvanceModeWidget::OnRoomListDelItem);

    connect(m_recordDelegate, &CRemoveDailyDelegate::SgnKickedClicked, this,
            &CAdvanceModeWidget::OnKickedMemberClicked);
    connect(m_recordDelegate, &CRemoveDailyDelegate::SgnAddBlackClicked, this,
            &CAdvanceModeWidget::OnAddBlackMemberClicked);
    connect(m_recordDelegate, &CRemoveDailyDelegate::SgnAddWhiteClicked, this,
            &CAdvanceModeWidget::OnAddWhiteMemberClicked);
    connect(m_recordDelegate, &CRemoveDailyDelegate::sgnSelectedChanged, this,
            &CAdvanceModeWidget::OnSelectedChanged);
    connect(m_recordDelegate, &CRemoveDailyDelegate::SgnMoveToViolationTimes, this,
            &CAdvanceModeWidget::OnMoveToViolationTimes);
    connect(m_recordDelegate, &CRemoveDailyDelegate::SgnDropClicked, this, &CAdvanceModeWidget::OnDropClicked);
    connect(m_recordModel, &CRemoveDailyModel::SgnDropItemByID, this, &CAdvanceModeWidget::OnDropItemByID);
    connect(m_recordModel, &CRemoveDailyModel::SgnRoomColumnChanged, this, [this](bool shown) {
        m_ui->removeMemberRecordTable->setColumnHidden(CRemoveDailyModel::ColRoom, !shown);
    });
    QScrollBar *scroll = m_ui->removeMemberRecordTable->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, &CAdvanceModeWidget::RefreshPageWidget);
    connect(scroll, &QScrollBar::sliderMoved, this, &CAdvanceModeWidget::RefreshPageWidget);
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll] { RefreshPageWidget(scroll->value()); });
    connect(m_showRoomBtn, &QToolButton::clicked, this, &CAdvanceModeWidget::OnShowRoomBtnClicked);
    connect(m_hideRoomBtn, &QToolButton::clicked, this, &CAdvanceModeWidget::OnHideRoomBtnClicked);
}

void CAdvanceModeWidget::connectManager()
{
    CAdvanceChatRoomMgr *m = mgr();
    const auto unique = Qt::UniqueConnection;
    connect(m, &CAdvanceChatRoomMgr::SgnGetCfgFinished, this, &CAdvanceModeWidget::OnGetCfgFinished, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnGetPlansFinished, this, &CAdvanceModeWidget::OnInitPlansFinished, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnAddPlanSucceed, this, &CAdvanceModeWidget::OnAddPlanSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnDeletePlanSucceed, this, &CAdvanceModeWidget::OnDeletePlanSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed, this, &CAdvanceModeWidget::OnModifyPlanNameSucceed,
            unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanNameFailed, this, &CAdvanceModeWidget::onRenameFailed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnDeleteRoomFromPlanSuceed, this,
            &CAdvanceModeWidget::OnDeleteRoomFromPlanSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed, this, &CAdvanceModeWidget::OnModifyPlanRoomsSucceed,
            unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRecordListReply, this, &CAdvanceModeWidget::OnGetRecordListSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRecordDetailReply, this,
            &CAdvanceModeWidget::OnGetViolationRecordDetailListSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnRelationListReply, this, &CAdvanceModeWidget::OnGetRelationPunishListSucceed,
            unique);
    connect(m, &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed, this, &CAdvanceModeWidget::OnBatchKickRoomSucceed,
            unique);
    connect(m, &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, this,
            &CAdvanceModeWidget::OnSaveViolationRuleCfgSucceed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnUpdataplanList, m_ui->userPlanListWidget, &CUserPlanListView::Refresh,
            unique);
    // A failed add leaves the button usable again.
    connect(m, &CAdvanceChatRoomMgr::SgnAddPlanFailed, this, &CAdvanceModeWidget::onAddPlanFailed, unique);
}

void CAdvanceModeWidget::onAddPlanFailed()
{
    m_addingPlan = false;
    m_ui->pBAddplan->setEnabled(true);
    m_ui->bPBeginUse->setEnabled(true);
}

CPlanRuleCfg *CAdvanceModeWidget::ruleEditor()
{
    if (!m_ruleCfg) {
        m_ruleCfg = new CPlanRuleCfg(this);
        m_ruleCfg->hide();
        m_wizard = new CNewPlanWizard(m_ruleCfg, this);
        connect(m_ruleCfg, &CPlanRuleCfg::SgnCloseAllCfg, this, &CAdvanceModeWidget::OnShowNoDataCfgPage);
        connect(m_wizard, &CNewPlanWizard::SgnShowRoomStep, this,
                [this](const QString &, const QStringList &rooms) { openRoomAssignment(true, rooms); });
        connect(m_wizard, &CNewPlanWizard::SgnFinished, this, [this](const QString &planName) {
            selectPlan(planName);
        });
        connect(m_wizard, &CNewPlanWizard::SgnRoomsNotSaved, this,
                [this](const QString &planName, const QStringList &rooms) {
                    if (mgr()->GetAllPlans().contains(planName)) {
                        selectPlan(planName);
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
        connect(m_setRoom, &CSetRoomWidget::SgnSaveClicked, this, &CAdvanceModeWidget::OnSetRoomListFinished);
        connect(m_setRoom, &CSetRoomWidget::SgnNextSteps, this, [this] { m_wizard->ShowRuleStep(this); });
        connect(m_setRoom, &CSetRoomWidget::SgnDeletePlan, m_wizard, &CNewPlanWizard::OnRoomStepClosed);
    }
    return m_setRoom;
}

CSchemeEditNameDlg *CAdvanceModeWidget::renameDialog()
{
    if (!m_renameDlg) {
        m_renameDlg = new CSchemeEditNameDlg(this);
        m_renameDlg->setObjectName(QStringLiteral("renameDialog"));
        m_renameDlg->SetRefuseTexts(QStringLiteral("方案名称不能为空。"), QStringLiteral("方案名称未修改。"),
                                    QStringLiteral("方案名称已存在。"));
        connect(m_renameDlg, &CSchemeEditNameDlg::sgnNameChanged, this, &CAdvanceModeWidget::OnNameChanged);
    }
    return m_renameDlg;
}

void CAdvanceModeWidget::tip(const QString &text)
{
    QKaBasic::ShowTipMsg(text, 1, this);
}

// ---- start-up and lifetime ----

void CAdvanceModeWidget::LoadCfg()
{
    connectManager();
    mgr()->InitCfg();
}

void CAdvanceModeWidget::Clear()
{
    mgr()->Clear();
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
    m_renameInFlight = false;
    hideDetailPopup();
    m_searchTimer->stop();
    ++m_recordSerial;
    ++m_detailSerial;
    m_relationSerials.clear();
    m_addingPlan = false;
    m_ui->pBAddplan->setEnabled(true);
    m_ui->bPBeginUse->setEnabled(true);
    m_planListModel->setStringList(QStringList());
    m_ui->roomList->ClearUsers();
    clearRecords();
    m_currentPlanName.clear();
    m_currentRoomId.clear();
    m_selectedRooms.clear();
    m_renamingPlan.clear();
    m_currentPage = 1;
    m_totalPages = 0;
    m_totalRecords = 0;
    m_ui->labelSchemeName->clear();
    m_ui->stackedWidget->setCurrentWidget(m_ui->defaultPage);
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
}

void CAdvanceModeWidget::OnGetCfgFinished()
{
    mgr()->InitPlans();
}

void CAdvanceModeWidget::setPlanNames(QStringList names)
{
    // The order the plan list shows (its proxy compares locale-aware), so "the first plan" is
    // the top row.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    m_planListModel->setStringList(names);
}

void CAdvanceModeWidget::OnInitPlansFinished()
{
    setPlanNames(mgr()->GetAllPlans().keys());
    const QStringList names = m_planListModel->stringList();
    if (names.isEmpty()) {
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
        return;
    }
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
    selectPlan(names.constFirst());
}

void CAdvanceModeWidget::LocateRoom(const QString &roomId)
{
    if (!mgr()->IsRoomInPlan(roomId))
        return;
    const QString planName = mgr()->GetPlanNameByRoomId(roomId);
    if (planName.isEmpty())
        return;
    selectPlan(planName);
    selectRoom(roomId);
}

void CAdvanceModeWidget::selectPlan(const QString &planName)
{
    const int row = m_planListModel->RowOf(planName);
    if (row < 0)
        return;
    m_ui->userPlanListWidget->OnSetSelectedIndexSlot(m_planListModel->index(row));
    OnPlanItemClicked(planName);
}

void CAdvanceModeWidget::selectRoom(const QString &roomId)
{
    CUserListView *list = m_ui->roomList;
    if (list->model()->rowCount() == 0)
        return;
    list->clearSelection();
    list->ClearCurrent();
    QModelIndex index = roomId.isEmpty() ? QModelIndex() : list->IndexOfUser(roomId);
    if (!index.isValid())
        index = list->model()->index(0, 0);
    m_roomDelegate->SetCurrentIndex(index);
    list->setCurrentIndex(index);
    emit list->clicked(index);
    list->viewport()->update();
}

// ---- plans ----

void CAdvanceModeWidget::OnAddPlanClicked()
{
    if (m_addingPlan)
        return; // the reply of the previous add is still awaited
    const QStringList names = m_planListModel->stringList();
    QString name;
    for (int n = 1; n <= names.size() + 1; ++n) {
        const QString candidate = QStringLiteral("方案%1").arg(n);
        if (!names.contains(candidate)) {
            name = candidate;
            break;
        }
    }
    if (name.isEmpty() || names.contains(name)) {
        tip(QStringLiteral("方案名称已存在。"));
        return;
    }
    m_addingPlan = true;
    m_ui->pBAddplan->setEnabled(false);
    m_ui->bPBeginUse->setEnabled(false);
    mgr()->InsertPlan(name);
}

void CAdvanceModeWidget::OnAddPlanSucceed(const QString &strPlanName)
{
    m_addingPlan = false;
    m_ui->pBAddplan->setEnabled(true);
    m_ui->bPBeginUse->setEnabled(true);
    QStringList names = m_planListModel->stringList();
    if (!names.contains(strPlanName))
        names.append(strPlanName);
    setPlanNames(names);
    if (m_planListModel->rowCount() == 0) {
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
        return;
    }
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
    m_ui->stackedWidget->setCurrentWidget(m_ui->violationPage);
    selectPlan(strPlanName);
    m_ui->pbtnEditSchemeName->setVisible(true);
    m_currentPlanName = strPlanName;
    m_ui->labelSchemeName->setText(strPlanName);
    roomAssignment();
    m_wizard->Start(strPlanName);
    openRoomAssignment(true);
}

void CAdvanceModeWidget::OnEditItemPlanName(const QString &strPlanName)
{
    QMenu menu(this);
    QAction *rename = menu.addAction(QStringLiteral("修改方案名"));
    if (menu.exec(QCursor::pos()) != rename || strPlanName.isEmpty())
        return;
    openRenameDialog(strPlanName);
}

void CAdvanceModeWidget::OnEditSchemeNameClicked()
{
    if (m_currentPlanName.isEmpty())
        return;
    openRenameDialog(m_currentPlanName);
}

void CAdvanceModeWidget::openRenameDialog(const QString &planName)
{
    m_renamingPlan = planName;
    CSchemeEditNameDlg *dialog = renameDialog();
    dialog->SetExistingNames(m_planListModel->stringList());
    dialog->Init(10, 0, planName);
    dialog->exec();
}

void CAdvanceModeWidget::OnNameChanged(int id, const QString &newName, const QString &oldName)
{
    Q_UNUSED(id)
    if (newName.trimmed().isEmpty() || newName == oldName || m_planListModel->stringList().contains(newName))
        return;
    if (m_renameInFlight)
        return; // a second OK before the answer
    m_renameInFlight = true;
    mgr()->UpdatePlanName(oldName, newName);
}

void CAdvanceModeWidget::onRenameFailed()
{
    // The manager showed why; the dialog stays open with the name for another try.
    m_renameInFlight = false;
}

void CAdvanceModeWidget::OnModifyPlanNameSucceed(const QString &strNewPlanName)
{
    // The reply names only the new name: the plan it belongs to is the one the manager no
    // longer lists under its old name.
    const QHash<QString, CPlanViolationCfg> plans = mgr()->GetAllPlans();
    QStringList names = m_planListModel->stringList();
    QString oldName;
    for (const QString &name : qAsConst(names)) {
        if (!plans.contains(name)) {
            oldName = name;
            break;
        }
    }
    if (oldName.isEmpty())
        oldName = m_renamingPlan;
    const int row = names.indexOf(oldName);
    if (row >= 0)
        names[row] = strNewPlanName;
    else if (!names.contains(strNewPlanName))
        names.append(strNewPlanName);
    m_planListModel->setStringList(names);
    if (m_currentPlanName == oldName) {
        m_currentPlanName = strNewPlanName;
        m_ui->labelSchemeName->setText(strNewPlanName);
    }
    if (m_wizard && m_wizard->PlanName() == oldName)
        m_wizard->Clear();
    if (m_renameDlg && m_renamingPlan == oldName)
        m_renameDlg->accept();
    m_renamingPlan.clear();
    m_renameInFlight = false;
    m_ui->userPlanListWidget->Refresh();
}

void CAdvanceModeWidget::OnDelPlanItem(const QString &strPlanName)
{
    const QString text = QStringLiteral("<p>您正在删除方案【%1】，删除成功后该方案违规记录会被同步清空，请谨慎操作。</p>")
                             .arg(strPlanName.toHtmlEscaped());
    if (CMessageBox::question(this, QStringLiteral("确定要删除吗？"), text) != QMessageBox::Yes)
        return;
    mgr()->DeletePlanByPlanName(strPlanName);
}

void CAdvanceModeWidget::OnDeletePlanSucceed(const QString &strPlanName)
{
    QStringList names = m_planListModel->stringList();
    names.removeAll(strPlanName);
    m_planListModel->setStringList(names);
    if (m_wizard && m_wizard->PlanName() == strPlanName)
        m_wizard->Clear();
    if (strPlanName == m_currentPlanName) {
        m_currentPlanName.clear();
        m_currentRoomId.clear();
        m_selectedRooms.clear();
        clearRecords();
    }
    if (names.isEmpty()) {
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
        return;
    }
    selectPlan(names.constFirst());
}

void CAdvanceModeWidget::OnPlanItemClicked(const QString &strPlanName)
{
    if (strPlanName.isEmpty())
        return;
    if (m_wizard)
        m_wizard->OnPlanChosen(strPlanName);
    hideDetailPopup();
    m_currentPlanName = strPlanName;
    m_currentRoomId.clear();
    m_selectedRooms.clear();
    m_ui->pbtnAllRoom->setChecked(false);
    resetBatchTicks();
    const QStringList rooms = mgr()->GetRoomListByPlanName(strPlanName);
    m_ui->roomList->ClearUsers();
    if (rooms.isEmpty()) {
        clearRecords();
        ++m_recordSerial; // a reply for the plan's previous rooms has nothing to show
        showEmptyLabel(true);
        m_ui->stackedWidget->setCurrentWidget(m_ui->noneRoomPage);
    } else {
        m_ui->stackedWidget->setCurrentWidget(m_ui->violationPage);
        m_ui->roomList->SetUsers(rooms);
        selectRoom(QString());
    }
    m_ui->labelSchemeName->setText(strPlanName);
    m_ui->pbtnEditSchemeName->setVisible(true);
    m_ui->widget_NoRuleWarn->hide();
    placeRoomToggles();
}

// ---- rooms ----

void CAdvanceModeWidget::openRoomAssignment(bool newPlan, const QStringList &ticked)
{
    if (m_currentPlanName.isEmpty())
        return;
    CSetRoomWidget *overlay = roomAssignment();
    if (m_ruleCfg)
        m_ruleCfg->hide();
    overlay->SetMode(newPlan);
    overlay->Init(m_currentPlanName);
    if (!ticked.isEmpty())
        overlay->UserListWidget()->SelectUsers(ticked, true);
    overlay->ShowOver(this);
}

void CAdvanceModeWidget::OnAddRoomToPlan()
{
    openRoomAssignment(false);
}

void CAdvanceModeWidget::OnSetRoomListFinished(const QStringList &rooms)
{
    if (m_setRoom && m_setRoom->IsNewPlanMode()) {
        if (m_wizard)
            m_wizard->OnRoomsChosen(rooms);
        return;
    }
    // The plan the overlay was opened for: another plug-in may have moved the page meanwhile.
    const QString planName = m_setRoom ? m_setRoom->PlanName() : m_currentPlanName;
    if (!planName.isEmpty())
        mgr()->SetRoomListToPlanByPlanName(planName, rooms, true);
}

void CAdvanceModeWidget::OnModifyPlanRoomsSucceed(const QStringList &rooms)
{
    Q_UNUSED(rooms)
    if (!m_currentPlanName.isEmpty())
        OnPlanItemClicked(m_currentPlanName);
}

void CAdvanceModeWidget::OnRoomListDelItem(const QModelIndex &index)
{
    const QString roomId = index.data(CUserListModel::UserIdRole).toString();
    const QString roomName = index.data(CUserListModel::UserNameRole).toString();
    if (roomId.isEmpty())
        return;
    const QString text = QStringLiteral("<p>您正在从方案【%1】删除【%2】，删除成功后该群违规记录会被同步清空，请谨慎操作。</p>")
                             .arg(m_currentPlanName.toHtmlEscaped(), roomName.toHtmlEscaped());
    if (CMessageBox::question(this, QStringLiteral("确定删除吗？"), text) != QMessageBox::Yes)
        return;
    mgr()->DeleteRoomFromPlan(roomId, mgr()->GetPlanIdTextByPlanName(m_currentPlanName));
}

void CAdvanceModeWidget::OnDeleteRoomFromPlanSucceed(const QString &strRoomId)
{
    if (!m_ui->roomList->RemoveUser(strRoomId))
        QKaBasic::LogInfo(QStringLiteral("remove Room error,id:%1").arg(strRoomId));
    m_selectedRooms.removeAll(strRoomId);
    if (strRoomId == m_currentRoomId) {
        clearRecords();
        ++m_recordSerial;
        showEmptyLabel(true);
    }
    if (m_ui->roomList->model()->rowCount() > 0) {
        selectRoom(QString());
    } else {
        m_ui->stackedWidget->setCurrentWidget(m_ui->noneRoomPage);
        showEmptyLabel(true);
    }
    placeRoomToggles();
}

void CAdvanceModeWidget::OnPlanRoomDeleted(const QStringList &rooms)
{
    Q_UNUSED(rooms)
    if (!m_currentPlanName.isEmpty())
        mgr()->SetRoomListToPlanByPlanName(m_currentPlanName, m_ui->roomList->Users(), false);
}

void CAdvanceModeWidget::OnRoomCountChanged(int count)
{
    m_ui->labelRoomCount->setText(QStringLiteral("(%1)").arg(count));
}

void CAdvanceModeWidget::OnAllRoomClicked()
{
    m_ui->pbtnAllRoom->setChecked(true);
    resetBatchTicks();
    m_ui->roomList->clearSelection();
    m_ui->roomList->ClearCurrent();
    m_roomDelegate->SetCurrentIndex(QModelIndex());
    m_currentRoomId.clear();
    m_selectedRooms = mgr()->GetRoomListByPlanName(m_currentPlanName);
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::OnAllRoomToggled(bool checked)
{
    m_ui->pbtnAllRoom->setIcon(QIcon(kImg
                                     + (checked ? QStringLiteral("btn_all_list_checked.png")
                                                : QStringLiteral("btn_all_invite_data_unchecked.png"))));
}

void CAdvanceModeWidget::OnCurrentRoomChanged(const QString &roomId)
{
    // No current room (the list cleared, or "all rooms" chosen) leaves the all-rooms button alone.
    if (roomId.isEmpty())
        return;
    m_ui->pbtnAllRoom->setChecked(false);
    if (roomId == m_currentRoomId && m_selectedRooms == QStringList{roomId})
        return;
    m_currentRoomId = roomId;
    m_selectedRooms = QStringList{roomId};
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::OnListRoomClicked(const QModelIndex &index)
{
    const QString roomId = m_ui->roomList->UserIdOf(index);
    m_ui->pbtnAllRoom->setChecked(false);
    if (roomId.isEmpty())
        return;
    m_roomDelegate->SetCurrentIndex(index);
    // A press that made the room current has asked for its records already.
    if (roomId == m_currentRoomId && m_selectedRooms == QStringList{roomId})
        return;
    m_currentRoomId = roomId;
    m_selectedRooms = QStringList{roomId};
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::OnQueryRoomClicked()
{
    const bool opening = m_ui->lineEditSearchRoom->isHidden();
    m_ui->labelRoomTitle->setVisible(!opening);
    m_ui->labelRoomCount->setVisible(!opening);
    m_ui->lineEditSearchRoom->setVisible(opening);
    if (opening) {
        m_ui->lineEditSearchRoom->setFocus();
        m_ui->pbtnQueryRoom->setToolTip(QStringLiteral("收起查询区域"));
    } else {
        m_ui->lineEditSearchRoom->clear();
        m_ui->roomList->SetFilterText(QString());
        m_ui->pbtnQueryRoom->setToolTip(QStringLiteral("展开查询区域"));
    }
}

void CAdvanceModeWidget::OnSearchRoomTextEdited(const QString &text)
{
    m_ui->roomList->SetFilterText(text);
}

void CAdvanceModeWidget::OnShowRoomBtnClicked()
{
    m_showRoomBtn->hide();
    m_ui->widgetSchemeRoom->show();
    placeRoomToggles();
}

void CAdvanceModeWidget::OnHideRoomBtnClicked()
{
    m_hideRoomBtn->hide();
    m_ui->widgetSchemeRoom->hide();
    placeRoomToggles();
}

void CAdvanceModeWidget::placeRoomToggles()
{
    const bool hasRooms = !m_currentPlanName.isEmpty() && m_ui->roomList->model()->rowCount() > 0
        && m_ui->stackedWidget->currentWidget() == m_ui->violationPage;
    QWidget *column = m_ui->widgetSchemeRoom;
    QWidget *page = m_ui->violationPage;
    const int y = column->mapTo(page, QPoint(0, 0)).y() + (column->height() - kRoomToggleHeight) / 2;
    if (column->isVisible()) {
        m_showRoomBtn->hide();
        m_hideRoomBtn->move(column->mapTo(page, QPoint(column->width() - kRoomToggleWidth, 0)).x(), qMax(0, y));
        m_hideRoomBtn->setVisible(hasRooms);
        m_hideRoomBtn->raise();
    } else {
        m_hideRoomBtn->hide();
        const int top = m_ui->widgetRoom->mapTo(page, QPoint(0, 0)).y();
        m_showRoomBtn->move(0, top + (m_ui->widgetRoom->height() - kRoomToggleHeight) / 2);
        m_showRoomBtn->setVisible(hasRooms);
        m_showRoomBtn->raise();
    }
}

// ---- records ----

void CAdvanceModeWidget::clearRecords()
{
    m_recordModel->Clear();
    m_rowsPlanId.clear();
    m_relationSerials.clear();
    resetBatchTicks();
}

void CAdvanceModeWidget::resetBatchTicks()
{
    m_recordDelegate->ClearChecked();
    m_ui->cboxSelectAll->setChecked(false);
    m_ui->labelNum->setText(QStringLiteral("0"));
    m_headView->RefreshHeadView(CheckHeadView::StateNone);
}

void CAdvanceModeWidget::queryRecords()
{
    if (m_currentPlanName.isEmpty())
        return;
    hideDetailPopup();
    m_expandedBeforeReload = m_recordModel->ExpandedRows();
    // Ticks belong to the rows that were shown: a reload starts without any.
    resetBatchTicks();
    if (m_ui->widgetBatchControl->isVisible())
        updateBatchOutButton();
    const QString roomFilter = m_selectedRooms.size() == 1 ? m_selectedRooms.constFirst() : QString();
    int state = m_ui->cBInGroup->currentIndex();
    if (state == kStateIndexInRoom)
        state = kStateIndexLeft;
    else if (state == kStateIndexLeft)
        state = kStateIndexInRoom;
    const int reason = m_ui->comboBoxReason->currentIndex();
    m_queryPlanId = mgr()->GetPlanIdTextByPlanName(m_currentPlanName);
    // The table is cleared when the answer arrives, so it never shows an empty flash or a
    // reply of an earlier query.
    mgr()->GetViolationRecordList(m_queryPlanId, roomFilter, QString(), m_currentPage, PageSize,
                                  m_ui->widgetSearchUser->Text(), state, reason, ++m_recordSerial);
}

void CAdvanceModeWidget::OnGetRecordListSucceed(int serial, const QList<ViolationRecord> &lists, int pagenum,
                                                int recordnum)
{
    if (serial != m_recordSerial)
        return; // for a plan, room, page, filter or search no longer shown
    Q_UNUSED(pagenum)
    const int pages = (recordnum + PageSize - 1) / PageSize;
    if (lists.isEmpty() && recordnum > 0 && m_currentPage > pages) {
        // A removal shrank the list under the page shown: the last page is asked for.
        m_currentPage = qMax(1, pages);
        queryRecords();
        return;
    }
    clearRecords();
    m_rowsPlanId = m_queryPlanId;
    QMap<QString, QList<ViolationRecord>> byRoom;
    for (const QString &roomId : qAsConst(m_selectedRooms)) {
        QList<ViolationRecord> rows;
        for (const ViolationRecord &record : lists) {
            if (record.room_id == roomId)
                rows.append(record);
        }
        if (!rows.isEmpty())
            byRoom.insert(roomId, rows);
    }
    m_recordModel->SetRecords(byRoom, m_currentRoomId.isEmpty());
    m_ui->removeMemberRecordTable->setColumnHidden(CRemoveDailyModel::ColRoom, !m_currentRoomId.isEmpty());
    m_totalRecords = recordnum;
    m_totalPages = pages;
    showDataPage(!lists.isEmpty());
    showEmptyLabel(m_recordModel->rowCount() == 0);
    applyPageInfo();

    if (m_ui->comboBoxReason->currentIndex() != kReasonRelation && m_ui->widgetSearchUser->Text().isEmpty()) {
        for (const RowKey &key : qAsConst(m_expandedBeforeReload)) {
            if (m_recordModel->RowOf(key.first, key.second) >= 0)
                OnDropItemByID(key.first, key.second, 0);
        }
    }
    m_expandedBeforeReload.clear();
}

void CAdvanceModeWidget::showDataPage(bool hasRecords)
{
    const CPlanViolationCfg plan = mgr()->GetPlanByName(m_currentPlanName);
    if (!plan.IsEmpty() && plan.IsOpen()) {
        m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
        m_ui->widgetRoom->setEnabled(true);
        m_ui->widget_NoRuleWarn->hide();
    } else if (!hasRecords) {
        m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageNoData);
        m_ui->widgetRoom->setEnabled(false);
        m_ui->widget_NoRuleWarn->hide();
    } else {
        m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
        m_ui->widgetRoom->setEnabled(true);
        m_ui->widget_NoRuleWarn->show();
    }
}

void CAdvanceModeWidget::showEmptyLabel(bool show)
{
    m_emptyLabel->setVisible(show);
    if (show)
        m_emptyLabel->raise();
}

void CAdvanceModeWidget::applyPageInfo()
{
    const int page = m_totalRecords >= 1 ? m_currentPage : m_currentPage - 1;
    m_ui->widget_page_nav->SetPageInfo(page, m_totalPages);
    // Re-checked after every fill: a page that fits without scrolling still offers paging.
    RefreshPageWidget(m_ui->removeMemberRecordTable->verticalScrollBar()->value());
}

void CAdvanceModeWidget::RefreshPageWidget(int value)
{
    const QScrollBar *scroll = m_ui->removeMemberRecordTable->verticalScrollBar();
    const bool atEnd = value >= scroll->maximum();
    m_ui->widget_page_nav->setVisible(m_totalPages >= 2 && atEnd && m_totalRecords > PageSize);
}

void CAdvanceModeWidget::OnPrevPage()
{
    if (m_currentPage > 1) {
        --m_currentPage;
        queryRecords();
    }
}

void CAdvanceModeWidget::OnNextPage()
{
    if (m_currentPage < m_totalPages) {
        ++m_currentPage;
        queryRecords();
    }
}

void CAdvanceModeWidget::OnJump(int page)
{
    if (page > 0 && page <= m_totalPages) {
        m_currentPage = page;
        queryRecords();
    }
}

void CAdvanceModeWidget::OncBInGroupChanged(int index)
{
    Q_UNUSED(index)
    const QSignalBlocker reasonBlock(m_ui->comboBoxReason);
    const QSignalBlocker searchBlock(m_ui->widgetSearchUser);
    m_searchTimer->stop();
    m_ui->widgetSearchUser->SetText(QString());
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::OnComboBoxReasonChanged(int index)
{
    Q_UNUSED(index)
    const QSignalBlocker stateBlock(m_ui->cBInGroup);
    const QSignalBlocker searchBlock(m_ui->widgetSearchUser);
    m_searchTimer->stop();
    m_ui->widgetSearchUser->SetText(QString());
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::SearchUser(const QString &text)
{
    Q_UNUSED(text)
    m_searchTimer->stop();
    {
        const QSignalBlocker stateBlock(m_ui->cBInGroup);
        const QSignalBlocker reasonBlock(m_ui->comboBoxReason);
        if (m_ui->cBInGroup->currentIndex() != 0)
            m_ui->cBInGroup->setCurrentIndex(0);
        if (m_ui->comboBoxReason->currentIndex() != 0)
            m_ui->comboBoxReason->setCurrentIndex(0);
    }
    switch (m_searchType) {
    case SearchById:
        m_proxy->setFilterRole(CRemoveDailyModel::MemberIdSearchRole);
        break;
    case SearchByName:
        m_proxy->setFilterRole(CRemoveDailyModel::NameSearchRole);
        break;
    default:
        m_proxy->setFilterRole(CRemoveDailyModel::AllKeysSearchRole);
        break;
    }
    m_currentPage = 1;
    queryRecords();
}

void CAdvanceModeWidget::OnSearchTypeClicked(int type, const QString &name)
{
    m_searchType = type;
    m_ui->widgetSearchUser->SetTypeText(name);
    m_ui->widgetSearchUser->SetTextPlaceholder(textPlaceholder(type));
    SearchUser(m_ui->widgetSearchUser->Text());
}

void CAdvanceModeWidget::OnSearchTypeCleared()
{
    m_searchType = SearchAll;
    m_ui->widgetSearchUser->ClearType();
    m_ui->widgetSearchUser->SetTextPlaceholder(textPlaceholder(SearchAll));
    SearchUser(m_ui->widgetSearchUser->Text());
}

void CAdvanceModeWidget::OnRefreshClicked()
{
    {
        const QSignalBlocker stateBlock(m_ui->cBInGroup);
        const QSignalBlocker reasonBlock(m_ui->comboBoxReason);
        m_ui->cBInGroup->setCurrentIndex(0);
        m_ui->comboBoxReason->setCurrentIndex(0);
    }
    if (m_ui->pbtnAllRoom->isChecked())
        OnAllRoomClicked();
    else if (!m_currentRoomId.isEmpty())
        queryRecords();
}

void CAdvanceModeWidget::OnBatchKickRoomSucceed()
{
    if (!m_currentPlanName.isEmpty() && !m_selectedRooms.isEmpty())
        queryRecords();
}

// ---- relation rows ----

void CAdvanceModeWidget::requestRelations(const QString &wxid, const QString &roomId)
{
    const int serial = ++m_relationCounter;
    m_relationSerials.insert(RowKey(wxid, roomId), serial);
    mgr()->GetRelationPunishList(wxid, m_rowsPlanId, roomId, QString(), 1, 0,
                                 QString(), 0, 0, serial);
}

void CAdvanceModeWidget::OnDropClicked(bool state, const QModelIndex &index)
{
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    if (!state) {
        m_relationSerials.remove(RowKey(wxid, roomId));
        m_recordModel->RemoveChildren(wxid, roomId);
        m_recordModel->SetExpanded(wxid, roomId, false);
        return;
    }
    m_recordModel->SetExpanded(wxid, roomId, true);
    requestRelations(wxid, roomId);
}

void CAdvanceModeWidget::OnDropItemByID(const QString &wxid, const QString &roomId, int childCount)
{
    Q_UNUSED(childCount)
    if (m_recordModel->RowOf(wxid, roomId) < 0)
        return;
    m_recordModel->SetExpanded(wxid, roomId, true);
    requestRelations(wxid, roomId);
}

void CAdvanceModeWidget::OnGetRelationPunishListSucceed(int serial, const QList<ViolationRecord> &lists,
                                                        const QString &wxid, const QString &roomId)
{
    const RowKey key(wxid, roomId);
    if (m_relationSerials.value(key) != serial)
        return; // collapsed, reloaded or asked again since
    m_relationSerials.remove(key);
    m_recordModel->InsertChildren(wxid, roomId, lists);
}

// ---- detail popup ----

void CAdvanceModeWidget::OnMoveToViolationTimes(const QModelIndex &index, const QPoint &pointPos)
{
    m_hoverIndex = index;
    m_hoverPoint = pointPos;
    if (m_detailBusy)
        return; // asked when the pause ends
    requestDetail();
}

QString CAdvanceModeWidget::detailKeyOf(const QModelIndex &index) const
{
    return index.data(CRemoveDailyModel::MemberIdRole).toString() + QLatin1Char('\n')
        + index.data(CRemoveDailyModel::RoomIdRole).toString() + QLatin1Char('\n')
        + m_rowsPlanId;
}

void CAdvanceModeWidget::requestDetail()
{
    if (!m_hoverIndex.isValid())
        return;
    const QString wxid = m_hoverIndex.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = m_hoverIndex.data(CRemoveDailyModel::RoomIdRole).toString();
    const QString planId = m_rowsPlanId;
    const QString key = detailKeyOf(m_hoverIndex);
    // The same cell is asked once: its answer is awaited or shown.
    if (key == m_detailKey && (m_detailPopup->isVisible() || m_detailAwaited))
        return;
    m_detailAwaited = true;
    m_detailBusy = true;
    m_detailTimer->start();
    m_detailKey = key;
    m_detailAnchor = m_hoverPoint;
    mgr()->GetViolationRecordDetailList(planId, roomId, wxid, ++m_detailSerial);
}

void CAdvanceModeWidget::OnGetViolationRecordDetailListSucceed(int serial, const QList<ViolationRecord> &lists)
{
    // Only the answer for the cell still under the pointer opens the popup.
    if (serial != m_detailSerial)
        return;
    m_detailAwaited = false;
    if (!m_hoverIndex.isValid())
        return;
    if (detailKeyOf(m_hoverIndex) != m_detailKey) {
        if (!m_detailBusy)
            requestDetail(); // the pointer moved on to another count cell
        return;
    }
    if (lists.isEmpty()) {
        hideDetailPopup();
        return;
    }
    QList<ViolationRecord> sorted = lists;
    std::sort(sorted.begin(), sorted.end(),
              [](const ViolationRecord &a, const ViolationRecord &b) { return a.timestamp > b.timestamp; });
    m_detailList->SetRecords(sorted);
    const int height = sorted.size() < 3 ? 50 * sorted.size() + 32 : 140;
    m_detailPopup->setFixedSize(540, height);
    // The popup is a window of its own when it has no parent widget to sit in.
    const QPoint offset(200, -40);
    const QPoint at = m_detailPopup->isWindow() ? m_detailAnchor + offset : mapFromGlobal(m_detailAnchor) + offset;
    m_detailPopup->move(at);
    m_detailPopup->show();
    m_detailPopup->raise();
}

void CAdvanceModeWidget::hideDetailPopup()
{
    m_hoverIndex = QPersistentModelIndex();
    m_detailAwaited = false;
    ++m_detailSerial;
    m_detailKey.clear();
    if (m_detailPopup)
        m_detailPopup->hide();
}

// ---- per-record actions ----

void CAdvanceModeWidget::OnKickedMemberClicked(const QModelIndex &index)
{
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    CDlgInviteRelation dialog(this, wxid, roomId, index.data(CRemoveDailyModel::InviterIdRole).toString(),
                              index.data(CRemoveDailyModel::InviterNickNameRole).toString(),
                              index.data(CRemoveDailyModel::InviterHeadUrlRole).toString(),
                              m_rowsPlanId);
    if (dialog.exec() == 1)
        queryRecords();
}

void CAdvanceModeWidget::OnAddBlackMemberClicked(const QModelIndex &index)
{
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    // Taken before the question: rows of another plan may arrive while it is open.
    const QString planName = mgr()->GetPlanNameByPlanIdText(m_rowsPlanId);
    if (wxid.isEmpty())
        return;
    const QString name = memberName(wxid, roomId);
    if (QKaCfg::IsBlackUser(wxid)) {
        QKaCfg::DeleteBlackData({wxid}, true);
        tip(QStringLiteral("已将[%1]成功移出黑名单").arg(name));
    } else {
        // Blacklisting also removes the member from every room: the operator confirms it first.
        const QString text = QStringLiteral("<p>将[%1]加入黑名单并移出群，确定加入黑名单吗？</p>").arg(name.toHtmlEscaped());
        if (CMessageBox::question(this, QStringLiteral("确认提示"), text) != QMessageBox::Yes)
            return;
        if (roomsWithoutRights({roomId}).contains(roomId)) {
            // One tip that says both: tips shown at once cover each other.
            QKaCfg::AddBlackData({wxid}, true);
            tip(QStringLiteral("已将[%1]成功加入黑名单；您不是该群的群主或管理员，无法将[%1]移出群聊").arg(name));
        } else {
            const QStringList rooms = QKaBasicPrivate::DelAllRoomMember(wxid, QStringLiteral("用户操作"), roomId,
                                                                         QString(), true, true);
            Q_UNUSED(rooms)
            tip(QStringLiteral("已将[%1]成功加入黑名单").arg(name));
        }
    }
    const QList<ViolationRecord> records = mgr()->GetViolationRecordsOfMember(planName, roomId, wxid);
    for (ViolationRecord record : records) {
        record.is_black_member = QKaCfg::IsBlackUser(wxid) ? 1 : 0;
        mgr()->UpdateViolationRecord(record);
    }
    queryRecords();
}

void CAdvanceModeWidget::OnAddWhiteMemberClicked(const QModelIndex &index)
{
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    if (wxid.isEmpty())
        return;
    const QString name = memberName(wxid, roomId);
    if (QKaCfg::IsWhiteUser(wxid)) {
        QKaCfg::DeleteWhiteData({wxid}, true);
        tip(QStringLiteral("已成功将[%1]移出白名单").arg(name));
    } else {
        QKaCfg::AddWhiteData({wxid}, true);
        tip(QStringLiteral("已成功将[%1]加入到白名单").arg(name));
    }
    const QList<ViolationRecord> records
        = mgr()->GetViolationRecordsOfMember(mgr()->GetPlanNameByPlanIdText(m_rowsPlanId), roomId, wxid);
    for (ViolationRecord record : records) {
        record.is_white_member = QKaCfg::IsWhiteUser(wxid) ? 1 : 0;
        mgr()->UpdateViolationRecord(record);
    }
    m_ui->removeMemberRecordTable->viewport()->update();
}

// ---- batch mode ----

void CAdvanceModeWidget::OnPbBatchOperateClicked()
{
    QPushButton *button = m_ui->pbtnBatchOperate;
    const bool entering = !m_ui->widgetBatchControl->isVisible();
    if (entering) {
        m_ui->widgetBatchControl->show();
        m_ui->cboxSelectAll->setChecked(false);
        button->setText(QStringLiteral("完成批量管理"));
        button->setFixedSize(100, 32);
        m_recordDelegate->SetBatchMode(true);
        m_headView->SetCheckBoxVisible(true);
        button->setDefault(true);
        m_ui->labelNum->setText(QStringLiteral("0"));
        button->setStyleSheet(QString::fromLatin1(kBatchOnStyle));
        updateBatchOutButton();
    } else {
        m_ui->widgetBatchControl->hide();
        button->setText(QStringLiteral("批量管理"));
        button->setFixedSize(88, 32);
        m_recordDelegate->SetBatchMode(false);
        m_headView->SetCheckBoxVisible(false);
        resetBatchTicks();
        button->setStyleSheet(QString::fromLatin1(kBatchOffStyle));
    }
    m_ui->removeMemberRecordTable->viewport()->update();
}

void CAdvanceModeWidget::updateBatchOutButton()
{
    // Kicking needs the room's ownership; with one room shown that is known before any tick.
    bool mayKick = true;
    if (!m_currentRoomId.isEmpty())
        mayKick = QKaBasic::RoomInfo(m_currentRoomId).Owner() == QKaBasic::LoginUserID();
    m_ui->pBBatchOut->setVisible(mayKick);
}

void CAdvanceModeWidget::OnSelectedChanged()
{
    const int count = m_recordDelegate->CheckedCount();
    m_ui->labelNum->setText(QString::number(count));
    const int rows = m_recordModel->rowCount();
    const bool all = rows > 0 && count >= rows;
    m_ui->cboxSelectAll->setChecked(all);
    m_headView->RefreshHeadView(all ? CheckHeadView::StateAll
                                    : count > 0 ? CheckHeadView::StatePartial : CheckHeadView::StateNone);
}

void CAdvanceModeWidget::OnCboxSelectAllClicked(bool state)
{
    m_recordDelegate->SetAllChecked(state);
    m_ui->labelNum->setText(QString::number(m_recordDelegate->CheckedCount()));
    m_headView->RefreshHeadView(state && m_recordModel->rowCount() > 0 ? CheckHeadView::StateAll
                                                                       : CheckHeadView::StateNone);
    m_ui->removeMemberRecordTable->viewport()->update();
}

QHash<QString, QStringList> CAdvanceModeWidget::tickedMembers() const
{
    QHash<QString, QStringList> out;
    const QMap<QString, QStringList> ticked = m_recordDelegate->CheckedMembers();
    for (auto it = ticked.cbegin(); it != ticked.cend(); ++it) {
        QStringList members;
        for (const QString &wxid : it.value()) {
            // Only rows shown now (records and their invitees), never a white-listed member.
            if (m_recordModel->IsShown(wxid, it.key()) && !QKaCfg::IsWhiteUser(wxid) && !members.contains(wxid))
                members << wxid;
        }
        if (!members.isEmpty())
            out.insert(it.key(), members);
    }
    return out;
}

QHash<QString, QStringList> CAdvanceModeWidget::withRights(QHash<QString, QStringList> members,
                                                           const QString &refusalTip)
{
    const QStringList refused = roomsWithoutRights(members.keys());
    for (const QString &room : refused)
        members.remove(room);
    if (!refused.isEmpty())
        tip(refusalTip);
    return members;
}

QStringList CAdvanceModeWidget::roomsWithoutRights(const QStringList &rooms) const
{
    QStringList out;
    const QString login = QKaBasic::LoginUserID();
    for (const QString &room : rooms) {
        if (!QKaBasic::IsRoomOwnerOrRoomManager(login, room))
            out << room;
    }
    return out;
}

QHash<QString, QStringList> CAdvanceModeWidget::batchMembers(const QString &nothingTickedTip)
{
    if (m_recordDelegate->CheckedCount() == 0) {
        tip(nothingTickedTip);
        return {};
    }
    const QHash<QString, QStringList> ticked = tickedMembers();
    if (ticked.isEmpty())
        tip(kAllWhiteListedTip);
    return ticked;
}

void CAdvanceModeWidget::kickMembers(const QHash<QString, QStringList> &ticked, bool addToBlack,
                                     const QString &refusalTip)
{
    const QHash<QString, QStringList> members = withRights(ticked, refusalTip);
    if (members.isEmpty())
        return;
    if (addToBlack) {
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            mgr()->AddMembersToBlackList(it.key(), it.value());
    }
    mgr()->BatchKickRoom(members, addToBlack);
    queryRecords();
}

void CAdvanceModeWidget::OnPbBatchOutClicked()
{
    // Taken before the question: a reload while it is open clears the ticks.
    const QHash<QString, QStringList> ticked = batchMembers(QStringLiteral("请先勾选需要踢出的成员"));
    if (ticked.isEmpty())
        return;
    CTipMsgDlg dialog(this);
    dialog.setFixedSize(CTipMsgDlg::kWidth, CTipMsgDlg::kHeight);
    if (dialog.exec() != 1)
        return;
    kickMembers(ticked, dialog.IsAddToBlack(), QStringLiteral("您不是部分群的群主或管理员，这些群的成员未被踢出"));
}

void CAdvanceModeWidget::OnPbBatchAddBlackClicked()
{
    const QHash<QString, QStringList> ticked = batchMembers(QStringLiteral("请先勾选群成员"));
    if (ticked.isEmpty())
        return;
    if (CMessageBox::question(this, QStringLiteral("确认提示"),
                              QStringLiteral("<p>将选中的群成员批量加入到黑名单并移出群，确定加入黑名单吗？ </p>"))
        != QMessageBox::Yes)
        return;
    kickMembers(ticked, true, QStringLiteral("您不是部分群的群主或管理员，这些群的成员未被处理"));
}

void CAdvanceModeWidget::OnPbBatchAddWhiteClicked()
{
    const QHash<QString, QStringList> members = batchMembers(QStringLiteral("请先勾选群成员"));
    if (members.isEmpty())
        return;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        mgr()->AddMembersToWhiteList(it.key(), it.value());
    queryRecords();
}

// ---- rule editor and overlays ----

void CAdvanceModeWidget::OnRuleSetBtnClicked()
{
    CPlanRuleCfg *editor = ruleEditor();
    if (m_currentPlanName.isEmpty()) {
        tip(QStringLiteral("请先添加方案或选择设置的方案"));
        return;
    }
    editor->LoadPlan(m_currentPlanName, false);
    if (m_setRoom)
        m_setRoom->hide();
    editor->ShowOver(this);
}

void CAdvanceModeWidget::OnSetSchemeRuleClicked()
{
    OnRuleSetBtnClicked();
}

void CAdvanceModeWidget::OnShowNoDataCfgPage(bool bShowNodata)
{
    m_ui->widget_NoRuleWarn->hide();
    if (m_setRoom && m_setRoom->IsNewPlanMode())
        m_setRoom->SetMode(false);
    if (bShowNodata) {
        if (m_recordModel->rowCount() == 0) {
            m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageNoData);
            m_ui->widgetRoom->setEnabled(false);
        } else {
            m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
            m_ui->widgetRoom->setEnabled(true);
            m_ui->widget_NoRuleWarn->show();
        }
    } else {
        m_ui->stackedWidgetData->setCurrentWidget(m_ui->pageHasData);
        m_ui->widgetRoom->setEnabled(true);
    }
    emit mgr()->SgnUpdataplanList();
}

void CAdvanceModeWidget::OnSaveViolationRuleCfgSucceed()
{
    if (m_ui->stackedWidgetData->currentWidget() != m_ui->pageHasData || m_currentPlanName.isEmpty())
        return;
    m_ui->widget_NoRuleWarn->setVisible(!mgr()->GetPlanByName(m_currentPlanName).IsOpen());
}

void CAdvanceModeWidget::OnpBGlobalCfgClicked()
{
    CGlobalSettingPage page(this, m_currentPlanName);
    page.exec();
}

// ---- events ----

bool CAdvanceModeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->widgetSchemeRoom && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        QTimer::singleShot(0, this, &CAdvanceModeWidget::placeRoomToggles);
    } else if (watched == m_ui->userPlanListWidget && event->type() == QEvent::Leave) {
        m_ui->userPlanListWidget->MouseIndelet();
    } else if ((watched == m_ui->removeMemberRecordTable || watched == m_ui->removeMemberRecordTable->viewport())
               && event->type() == QEvent::Leave) {
        // The popup never opens for a cell the pointer has left.
        hideDetailPopup();
    } else if (watched == m_ui->removeMemberRecordTable->viewport() && event->type() == QEvent::MouseMove) {
        // Off the count column the pointer is on no cell whose history could show.
        const QModelIndex index = m_ui->removeMemberRecordTable->indexAt(static_cast<QMouseEvent *>(event)->pos());
        if (index.column() != CRemoveDailyModel::ColCount && (m_hoverIndex.isValid() || m_detailPopup->isVisible()))
            hideDetailPopup();
    } else if (watched == m_ui->removeMemberRecordTable && event->type() == QEvent::Resize) {
        m_recordDelegate->SetTableWidth(m_ui->removeMemberRecordTable->width());
    }
    return QWidget::eventFilter(watched, event);
}

void CAdvanceModeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitOverlays();
    placeRoomToggles();
    m_recordDelegate->SetTableWidth(m_ui->removeMemberRecordTable->width());
}

void CAdvanceModeWidget::fitOverlays()
{
    if (m_ruleCfg && m_ruleCfg->isVisible())
        m_ruleCfg->FitToParent();
    if (m_setRoom && m_setRoom->isVisible())
        m_setRoom->FitToParent();
}

#include "ui/advance/setroomwidget.h"
#include "ui_setroomwidget.h"

#include "advance/advancechatroommgr.h"
#include "host/widgets/floatframe.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/userlistproxymodel.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/userlistwidget.h"
#include "ui/advance/pointsetroomunselectframe.h"
#include "ui/advance/setroomdelegate.h"
#include "ui/advance/uiresources.h"

namespace {
constexpr int kHintPosition = 13; // above the button, centred
constexpr int kHintTrigger = 2;   // shown on demand, hides by itself
} // namespace

CSetRoomWidget::CSetRoomWidget(QWidget *parent)
    : CMaskCloseWidget(parent), m_ui(new Ui::CSetRoomWidget), m_delegate(new CSetRoomDelegate(this))
{
    InitUiAdvanceResources();
    m_ui->setupUi(body());
    setBodySize(QSize(560, 600));
    m_ui->roomListWidget->SetCheckable(true);
    m_ui->roomListWidget->SetSearchPlaceholder(QStringLiteral("搜索群名称"));
    m_ui->roomListWidget->ListView()->SetUserDelegate(m_delegate);
    connect(m_ui->roomListWidget, &CUserListWidget::sgnSelectUsers, this, &CSetRoomWidget::OnSelectUsers);
    connect(m_ui->checkBox_AutoAdd, &QCheckBox::clicked, this, &CSetRoomWidget::OnAutoAddClicked);
    connect(m_ui->pbtnOk, &QPushButton::clicked, this, &CSetRoomWidget::OnOkClicked);
    connect(m_ui->pbtnClose, &QPushButton::clicked, this, &CSetRoomWidget::OnCloseClicked);
    // The wizard's auto-add choice waits for the new plan's rooms to be stored.
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed, this,
            &CSetRoomWidget::OnPlanRoomsStored);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnDeletePlanSucceed, this,
            &CSetRoomWidget::OnPlanDeleted);
    // Every other end of the wizard's plan or session drops the choice it held.
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsFailed, this,
            [this](const QString &planName) {
                if (planName == m_pendingAutoAddPlanName)
                    dropPendingAutoAdd();
            });
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed, this, [this] {
        if (CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(m_pendingAutoAddPlanName)
            != m_pendingAutoAddPlanId)
            dropPendingAutoAdd();
    });
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnGetPlansFinished, this,
            &CSetRoomWidget::dropPendingAutoAdd);
    m_ui->labelNoRoom->hide();
    SetMode(false);
    hide();
}

CSetRoomWidget::~CSetRoomWidget()
{
    delete m_ui;
}

CUserListWidget *CSetRoomWidget::UserListWidget() const
{
    return m_ui->roomListWidget;
}

void CSetRoomWidget::Init(const QString &planName)
{
    m_planName = planName;
    // Only the wizard of this plan, coming back to its room step, may find its choice again;
    // any other opening (edit mode, another plan) ends what an earlier wizard left.
    if (!m_newPlan || planName != m_pendingAutoAddPlanName)
        dropPendingAutoAdd();
    const QStringList planRooms = CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(planName);
    m_delegate->SetPlanRooms(planRooms);

    CUserListWidget *list = m_ui->roomListWidget;
    list->ClearAll();
    list->LoadRooms();
    QStringList otherRooms;
    const QStringList allPlanRooms = CAdvanceChatRoomMgr::Instance()->GetAllPlansRoomList();
    for (const QString &room : allPlanRooms) {
        if (!planRooms.contains(room))
            otherRooms << room;
    }
    list->SetFilteredRooms(otherRooms, true);
    // Nothing to choose from says so instead of showing an empty list.
    const bool noRoom = list->ListView()->ProxyModel()->rowCount() == 0;
    m_ui->labelNoRoom->setVisible(noRoom);
    list->setVisible(!noRoom);

    m_ui->labelSchemeName->setText(QStringLiteral("%1/添加监控群").arg(planName));
    const QString planId = CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(planName);
    m_autoAddAtInit = !planId.isEmpty() && CAdvanceChatRoomMgr::Instance()->GetGlobalSetting().AutoAddPlanID == planId;
    // The wizard coming back to this step shows the choice it is holding.
    const bool pending = !planId.isEmpty() && m_pendingAutoAddPlanId == planId;
    m_ui->checkBox_AutoAdd->setChecked(m_autoAddAtInit || pending);
}

void CSetRoomWidget::SetMode(bool newPlan)
{
    m_newPlan = newPlan;
    m_ui->pbtnOk->setText(newPlan ? QStringLiteral("下一步") : QStringLiteral("完成"));
}

void CSetRoomWidget::Clear()
{
    m_ui->roomListWidget->ClearAll();
    hide();
}

void CSetRoomWidget::OnSelectUsers(const QStringList &userList, bool selected)
{
    Q_UNUSED(userList)
    if (selected && m_hint)
        m_hint->HideFloat();
}

void CSetRoomWidget::OnAutoAddClicked() {}

bool CSetRoomWidget::decideAutoAdd(QString *newAutoAddId)
{
    const QString planId = CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(m_planName);
    const QString current = CAdvanceChatRoomMgr::Instance()->GetGlobalSetting().AutoAddPlanID;
    *newAutoAddId = current;
    if (planId.isEmpty())
        return true;
    if (!m_ui->checkBox_AutoAdd->isChecked()) {
        // Only the operator's unticking of the plan that holds it clears it.
        if (m_autoAddAtInit && current == planId)
            newAutoAddId->clear();
        return true;
    }
    if (current == planId)
        return true;
    if (!current.isEmpty() && !CAdvanceChatRoomMgr::Instance()->GetPlanNameByPlanIdText(current).isEmpty()) {
        const auto answer = CMessageBox::question(this, QStringLiteral("提示"),
                                                  QStringLiteral("已设置新群自动加入的方案，确定替换为本方案？"));
        if (answer != QMessageBox::Yes)
            return false;
    }
    *newAutoAddId = planId;
    return true;
}

void CSetRoomWidget::OnOkClicked()
{
    QStringList rooms = m_ui->roomListWidget->SelectedUsers();
    const QStringList planRooms = CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(m_planName);
    for (const QString &room : planRooms) {
        if (!rooms.contains(room))
            rooms << room;
    }
    // Without rooms nothing is stored, the auto-add choice neither.
    if (rooms.isEmpty()) {
        showNoRoomHint();
        return;
    }
    QString autoAddId;
    if (!decideAutoAdd(&autoAddId)) {
        // The other plan keeps new rooms, also against a choice held from an earlier Next.
        dropPendingAutoAdd();
        return; // the overlay stays open
    }

    const QString current = CAdvanceChatRoomMgr::Instance()->GetGlobalSetting().AutoAddPlanID;
    if (m_newPlan) {
        // Held until the wizard stores the rooms: an abandoned wizard changes nothing.
        const QString planId = CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(m_planName);
        m_pendingAutoAddPlanId = autoAddId == planId && autoAddId != current ? planId : QString();
        m_pendingAutoAddPlanName = m_pendingAutoAddPlanId.isEmpty() ? QString() : m_planName;
        m_pendingAutoAddRooms = m_pendingAutoAddPlanId.isEmpty() ? QStringList() : rooms;
        m_pendingAutoAddRooms.sort();
    } else if (autoAddId != current) {
        storeAutoAdd(autoAddId);
    }

    emit SgnSaveClicked(rooms);
    if (m_newPlan)
        emit SgnNextSteps();
    hide();
}

void CSetRoomWidget::OnCloseClicked()
{
    if (m_newPlan) {
        dropPendingAutoAdd();
        emit SgnDeletePlan();
        SetMode(false);
    }
    hide();
}

void CSetRoomWidget::OnMaskClose()
{
    OnCloseClicked();
}

void CSetRoomWidget::OnPlanRoomsStored()
{
    if (m_pendingAutoAddPlanId.isEmpty())
        return;
    // The wizard finished only when its plan got the rooms chosen with the choice; rooms stored
    // some other way end the wizard's choice unused.
    if (CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(m_pendingAutoAddPlanName) != m_pendingAutoAddPlanId)
        return;
    QStringList stored = CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(m_pendingAutoAddPlanName);
    stored.sort();
    const QString planId = m_pendingAutoAddPlanId;
    const bool finished = !stored.isEmpty() && stored == m_pendingAutoAddRooms;
    dropPendingAutoAdd();
    if (finished)
        storeAutoAdd(planId);
}

void CSetRoomWidget::OnPlanDeleted(const QString &planName)
{
    if (planName == m_pendingAutoAddPlanName)
        dropPendingAutoAdd();
}

void CSetRoomWidget::dropPendingAutoAdd()
{
    m_pendingAutoAddPlanId.clear();
    m_pendingAutoAddPlanName.clear();
    m_pendingAutoAddRooms.clear();
}

void CSetRoomWidget::storeAutoAdd(const QString &planId)
{
    GlobalSetting setting = CAdvanceChatRoomMgr::Instance()->GetGlobalSetting();
    if (setting.AutoAddPlanID == planId)
        return;
    setting.AutoAddPlanID = planId;
    CAdvanceChatRoomMgr::Instance()->SetGlobalSettingMsg(setting);
}

void CSetRoomWidget::showNoRoomHint()
{
    if (!m_hint) {
        m_hint = new CFloatFrame(this);
        m_hintFrame = new CPointSetRoomUnselectFrame;
        m_hint->setContentWidget(m_hintFrame);
        m_hint->setAnchor(m_ui->pbtnOk, kHintPosition, kHintTrigger);
    }
    m_hint->ShowFloat();
}

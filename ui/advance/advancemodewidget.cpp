#include "ui/advance/advancemodewidget.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "host/qkabasic.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/uiresources.h"

#include <QStandardItemModel>

namespace {
constexpr int kRoomIdRole = Qt::UserRole + 1;
}

CAdvanceModeWidget::CAdvanceModeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CAdvanceModeWidget)
    , m_planListModel(new CPlanListModel(this))
    , m_roomModel(new QStandardItemModel(this))
{
    InitUiAdvanceResources();
    ui->setupUi(this);
    ui->userPlanListWidget->setModel(m_planListModel);
    ui->roomList->setModel(m_roomModel);
    ui->stackedWidgetAdvance->setCurrentWidget(ui->noPlanPage);
    ui->stackedWidget->setCurrentWidget(ui->defaultPage);

    connect(ui->userPlanListWidget, &QListView::clicked, this, [this](const QModelIndex &index) {
        OnPlanItemClicked(index.data(Qt::DisplayRole).toString());
    });
    connect(ui->roomList, &QListView::clicked, this, [this](const QModelIndex &index) {
        OnCurrentRoomChanged(index.data(kRoomIdRole).toString());
    });
    connectManager();
}

// The main page releases the manager before its children go: nothing here may touch it.
CAdvanceModeWidget::~CAdvanceModeWidget()
{
    delete ui;
}

void CAdvanceModeWidget::connectManager()
{
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    connect(mgr, &CAdvanceChatRoomMgr::SgnGetCfgFinished, this, &CAdvanceModeWidget::OnGetCfgFinished,
            Qt::UniqueConnection);
    connect(mgr, &CAdvanceChatRoomMgr::SgnGetPlansFinished, this, &CAdvanceModeWidget::OnInitPlansFinished,
            Qt::UniqueConnection);
}

void CAdvanceModeWidget::LoadCfg()
{
    connectManager();
    CAdvanceChatRoomMgr::Instance()->InitCfg();
}

void CAdvanceModeWidget::Clear()
{
    CAdvanceChatRoomMgr::Instance()->Clear();
    m_planListModel->setStringList(QStringList());
    m_roomModel->clear();
    m_currentPlanName.clear();
    m_currentRoomId.clear();
    ui->labelSchemeName->clear();
    ui->stackedWidget->setCurrentWidget(ui->defaultPage);
    ui->stackedWidgetAdvance->setCurrentWidget(ui->noPlanPage);
}

void CAdvanceModeWidget::OnGetCfgFinished()
{
    CAdvanceChatRoomMgr::Instance()->InitPlans();
}

void CAdvanceModeWidget::OnInitPlansFinished()
{
    QStringList names = CAdvanceChatRoomMgr::Instance()->GetAllPlans().keys();
    names.sort();
    m_planListModel->setStringList(names);
    if (names.isEmpty()) {
        ui->stackedWidgetAdvance->setCurrentWidget(ui->noPlanPage);
        return;
    }
    ui->stackedWidgetAdvance->setCurrentWidget(ui->adModepage);
    selectPlan(names.constFirst());
}

void CAdvanceModeWidget::LocateRoom(const QString &roomId)
{
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    if (!mgr->IsRoomInPlan(roomId))
        return;
    const QString planName = mgr->GetPlanNameByRoomId(roomId);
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
    ui->userPlanListWidget->setCurrentIndex(m_planListModel->index(row));
    OnPlanItemClicked(planName);
}

void CAdvanceModeWidget::OnPlanItemClicked(const QString &strPlanName)
{
    if (strPlanName.isEmpty())
        return;
    m_currentPlanName = strPlanName;
    ui->labelSchemeName->setText(strPlanName);
    m_roomModel->clear();
    m_currentRoomId.clear();
    const QStringList rooms = CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(strPlanName);
    if (rooms.isEmpty()) {
        ui->stackedWidget->setCurrentWidget(ui->noneRoomPage);
        return;
    }
    for (const QString &room : rooms) {
        auto *item = new QStandardItem(QKaBasic::NickName(room));
        item->setData(room, kRoomIdRole);
        item->setEditable(false);
        m_roomModel->appendRow(item);
    }
    ui->stackedWidget->setCurrentWidget(ui->violationPage);
    selectRoom(QString());
}

void CAdvanceModeWidget::selectRoom(const QString &roomId)
{
    if (m_roomModel->rowCount() == 0)
        return;
    int row = 0;
    for (int i = 0; i < m_roomModel->rowCount(); ++i) {
        if (!roomId.isEmpty() && m_roomModel->item(i)->data(kRoomIdRole).toString() == roomId) {
            row = i;
            break;
        }
    }
    ui->roomList->clearSelection();
    const QModelIndex index = m_roomModel->index(row, 0);
    ui->roomList->setCurrentIndex(index);
    emit ui->roomList->clicked(index);
    ui->roomList->viewport()->update();
}

void CAdvanceModeWidget::OnCurrentRoomChanged(const QString &roomId)
{
    if (roomId.isEmpty())
        return;
    m_currentRoomId = roomId;
}

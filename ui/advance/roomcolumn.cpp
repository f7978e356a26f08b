/*
 * Runs the room column of the advanced-mode page on the shared designer form. It fills the room
 * list from the plan chosen in CPlanColumn, turns clicks and current-row changes into
 * SgnRoomChosen, and turns the all-rooms button into SgnAllRoomsChosen. Deleting a room goes
 * through a question and a request to CAdvanceChatRoomMgr, and the list changes only when
 * OnRoomDeleted is called. Two small buttons on the violation page show and hide the column.
 * PlaceToggles positions them and is called again whenever the page, the rooms or the column's
 * visibility change.
 */
#include "ui/advance/roomcolumn.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/plancolumn.h"
#include "ui/advance/roomlistitemdelegate.h"
#include "ui/advance/uiresources.h"

#include "host/qkabasic.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/userlistmodel.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// Size of the show and hide buttons; PlaceToggles centres them vertically using this height.
constexpr int kToggleWidth = 14;
constexpr int kToggleHeight = 62;

} // namespace

CRoomColumn::CRoomColumn(Ui::CAdvanceModeWidget *ui, const CPlanColumn *plans, QWidget *page)
    : QObject(page)
    , m_ui(ui)
    , m_plans(plans)
    , m_page(page)
{
    // Starts on the default page with the search field closed, until a plan is shown.
    m_ui->stackedWidget->setCurrentWidget(m_ui->defaultPage);
    m_ui->lineEditSearchRoom->hide();
    setupList();
    setupToggles();
    // Showing or hiding the column moves the toggle buttons; see eventFilter.
    m_ui->widgetSchemeRoom->installEventFilter(this);

    CUserListView *list = m_ui->roomList;
    connect(list, &CUserListView::sgnCurrentChanged, this, &CRoomColumn::onCurrentRoomChanged);
    connect(list, &QListView::clicked, this, &CRoomColumn::onRoomClicked);
    connect(list, &CUserListView::sgnRowCountChanged, this,
            [this](int count) { m_ui->labelRoomCount->setText(QStringLiteral("(%1)").arg(count)); });
    // The delete mark on a room of the list itself: the plan keeps the rooms left.
    connect(list, &CUserListView::sgnUserDeleted, this, [this] {
        // With no plan chosen there is nothing to write the remaining rooms to.
        if (!m_plans->CurrentPlan().isEmpty())
            CAdvanceChatRoomMgr::Instance()->SetRoomListToPlanByPlanName(m_plans->CurrentPlan(),
                                                                         m_ui->roomList->Users(), false);
    });
    connect(m_delegate, &CRoomListItemDelegate::SgnDeleteItem, this, &CRoomColumn::askDelete);
    // ChooseAllRooms checks the button itself, so clicking it while it is checked leaves it
    // checked.
    connect(m_ui->pbtnAllRoom, &QPushButton::clicked, this, &CRoomColumn::ChooseAllRooms);
    connect(m_ui->pbtnAllRoom, &QPushButton::toggled, this, [this](bool checked) {
        m_ui->pbtnAllRoom->setIcon(QIcon(UiAdvance::kImageFolder
                                         + (checked ? QStringLiteral("btn_all_list_checked.png")
                                                    : QStringLiteral("btn_all_invite_data_unchecked.png"))));
    });
    connect(m_ui->pbtnQueryRoom, &QPushButton::clicked, this, &CRoomColumn::toggleSearch);
    // Filters on each edit as it is typed; toggleSearch clears the filter when the field closes.
    connect(m_ui->lineEditSearchRoom, &QLineEdit::textEdited, m_ui->roomList, &CUserListView::SetFilterText);
}

void CRoomColumn::setupList()
{
    // Rooms with faces, the plan's delete mark on each.
    m_delegate = new CRoomListItemDelegate(m_ui->roomList);
    m_delegate->SetBackgroundColor(CUserItemDelegate::StateSelected, QColor(QStringLiteral("#E7F3FF")));
    m_delegate->SetBackgroundColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#FFFFFF")));
    m_delegate->SetBackgroundColor(CUserItemDelegate::StateHover, QColor(QStringLiteral("#F5F5F5")));
    m_delegate->SetBackgroundColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#E7F3FF")));
    m_delegate->SetFirstLineColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#000000")));
    m_delegate->SetFirstLineColor(CUserItemDelegate::StateDisabled, QColor(QStringLiteral("#999999")));
    m_delegate->SetFirstLineColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#000000")));
    m_delegate->SetSecondLineColor(CUserItemDelegate::StateNormal, QColor(QStringLiteral("#999999")));
    m_delegate->SetSecondLineColor(CUserItemDelegate::StateCurrent, QColor(QStringLiteral("#999999")));
    m_delegate->SetDeleteImage(UiAdvance::kImageFolder + QStringLiteral("delete.png"),
                               UiAdvance::kImageFolder + QStringLiteral("delete_hover.png"));
    // The delegate is created with the list as its parent, so it is freed with the list.
    m_ui->roomList->SetUserDelegate(m_delegate);
    m_ui->roomList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->roomList->setMouseTracking(true);
}

void CRoomColumn::setupToggles()
{
    // Each button is a child of the violation page and stays hidden until PlaceToggles shows it.
    // Its image name gets _normal or _hover appended, for example btn_show_room_normal.png.
    const auto makeToggle = [this](const QString &name, const QString &tooltip, const QString &image) {
        auto *button = new QToolButton(m_ui->violationPage);
        button->setObjectName(name);
        button->setFixedSize(kToggleWidth, kToggleHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(tooltip);
        button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-image:url(%1%2_normal.png);}"
                                             "QToolButton:hover{border-image:url(%1%2_hover.png);}")
                                  .arg(UiAdvance::kImageFolder, image));
        button->hide();
        return button;
    };
    m_showBtn
        = makeToggle(QStringLiteral("tbtnShowRoom"), QStringLiteral("显示群列表"), QStringLiteral("btn_show_room"));
    m_hideBtn
        = makeToggle(QStringLiteral("tbtnHideRoom"), QStringLiteral("隐藏群列表"), QStringLiteral("btn_hide_room"));
    connect(m_showBtn, &QToolButton::clicked, this, [this] { setColumnShown(true); });
    connect(m_hideBtn, &QToolButton::clicked, this, [this] { setColumnShown(false); });
}

void CRoomColumn::ShowPlan(const QString &planName)
{
    // A new plan starts with a single room chosen rather than all rooms.
    m_ui->pbtnAllRoom->setChecked(false);
    const QStringList rooms = CAdvanceChatRoomMgr::Instance()->GetRoomListByPlanName(planName);
    m_ui->roomList->ClearUsers();
    // An empty plan shows the no-room page and says so. Otherwise the first room is chosen, which
    // emits SgnRoomChosen through onRoomClicked.
    if (rooms.isEmpty()) {
        m_ui->stackedWidget->setCurrentWidget(m_ui->noneRoomPage);
        emit SgnNoRooms();
    } else {
        m_ui->stackedWidget->setCurrentWidget(m_ui->violationPage);
        m_ui->roomList->SetUsers(rooms);
        SelectRoom(QString());
    }
    // The page and the row count have just changed, and both decide whether a toggle shows.
    PlaceToggles();
}

void CRoomColumn::SelectRoom(const QString &roomId)
{
    CUserListView *list = m_ui->roomList;
    // An empty list has no row to fall back to, so nothing is chosen or emitted.
    if (list->model()->rowCount() == 0)
        return;
    list->clearSelection();
    list->ClearCurrent();
    QModelIndex index = roomId.isEmpty() ? QModelIndex() : list->IndexOfUser(roomId);
    // An empty or unknown id falls back to the first row.
    if (!index.isValid())
        index = list->model()->index(0, 0);
    m_delegate->SetCurrentIndex(index);
    list->setCurrentIndex(index);
    // The clicked signal is raised by hand so that onRoomClicked runs as it does for a user's
    // click and emits SgnRoomChosen.
    emit list->clicked(index);
    list->viewport()->update();
}

void CRoomColumn::onRoomClicked(const QModelIndex &index)
{
    const QString roomId = m_ui->roomList->UserIdOf(index);
    m_ui->pbtnAllRoom->setChecked(false);
    // The all-rooms button is unchecked even when the index names no room.
    if (roomId.isEmpty())
        return;
    m_delegate->SetCurrentIndex(index);
    emit SgnRoomChosen(roomId);
}

void CRoomColumn::onCurrentRoomChanged(const QString &roomId)
{
    // No current room (the list cleared, or "all rooms" chosen) leaves the all-rooms button alone.
    if (roomId.isEmpty())
        return;
    m_ui->pbtnAllRoom->setChecked(false);
    emit SgnRoomChosen(roomId);
}

void CRoomColumn::ChooseAllRooms()
{
    // Clears the list's selection, its current row and the delegate's highlight, so no single room
    // looks chosen while all rooms are.
    m_ui->pbtnAllRoom->setChecked(true);
    m_ui->roomList->clearSelection();
    m_ui->roomList->ClearCurrent();
    m_delegate->SetCurrentIndex(QModelIndex());
    emit SgnAllRoomsChosen();
}

bool CRoomColumn::AllRoomsChosen() const
{
    return m_ui->pbtnAllRoom->isChecked();
}

void CRoomColumn::Clear()
{
    m_ui->roomList->ClearUsers();
    m_ui->stackedWidget->setCurrentWidget(m_ui->defaultPage);
}

void CRoomColumn::askDelete(const QModelIndex &index)
{
    const QString roomId = index.data(CUserListModel::UserIdRole).toString();
    const QString roomName = index.data(CUserListModel::UserNameRole).toString();
    // A row without an id, or a plan without one (checked below), asks nothing.
    if (roomId.isEmpty())
        return;
    // Taken before the question: while it is open the plans may be reloaded, renamed or chosen.
    const QString planName = m_plans->CurrentPlan();
    const QString planId = CAdvanceChatRoomMgr::Instance()->GetPlanIdTextByPlanName(planName);
    if (planId.isEmpty())
        return;
    const QString text
        = QStringLiteral("<p>您正在从方案【%1】删除【%2】，删除成功后该群违规记录会被同步清空，请谨慎操作。</p>")
              .arg(planName.toHtmlEscaped(), roomName.toHtmlEscaped());
    if (CMessageBox::question(m_page, QStringLiteral("确定删除吗？"), text) != QMessageBox::Yes)
        return;
    // Only the request is made here; the list loses the row when OnRoomDeleted is called.
    CAdvanceChatRoomMgr::Instance()->DeleteRoomFromPlan(roomId, planId);
}

void CRoomColumn::OnRoomDeleted(const QString &roomId)
{
    // A room of a plan no longer shown (chosen away while the question was open) leaves this
    // plan's list and choice alone.
    if (!m_ui->roomList->RemoveUser(roomId)) {
        QKaBasic::LogInfo(QStringLiteral("remove Room error,id:%1").arg(roomId));
        return;
    }
    emit SgnRoomRemoved(roomId);
    // With rooms left the first one is chosen; otherwise the no-room page shows, as in ShowPlan.
    if (m_ui->roomList->model()->rowCount() > 0) {
        SelectRoom(QString());
    } else {
        m_ui->stackedWidget->setCurrentWidget(m_ui->noneRoomPage);
        emit SgnNoRooms();
    }
    PlaceToggles();
}

void CRoomColumn::toggleSearch()
{
    // One button opens and closes the search. Opening swaps the title and count for the field and
    // focuses it; closing clears the text and the list's filter.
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

void CRoomColumn::setColumnShown(bool shown)
{
    (shown ? m_showBtn : m_hideBtn)->hide();
    m_ui->widgetSchemeRoom->setVisible(shown);
    PlaceToggles();
}

void CRoomColumn::PlaceToggles()
{
    // A toggle shows only on the violation page, with a plan chosen and at least one room listed.
    const bool hasRooms = !m_plans->CurrentPlan().isEmpty() && m_ui->roomList->model()->rowCount() > 0
        && m_ui->stackedWidget->currentWidget() == m_ui->violationPage;
    QWidget *column = m_ui->widgetSchemeRoom;
    QWidget *page = m_ui->violationPage;
    if (column->isVisible()) {
        // The hide button sits on the column's right edge, centred on its height. A column at y 40
        // that is 500 high gives 40 + (500 - 62) / 2 = 259, and the result is clamped at 0 for a
        // column shorter than the button.
        const int y = column->mapTo(page, QPoint(0, 0)).y() + (column->height() - kToggleHeight) / 2;
        m_showBtn->hide();
        m_hideBtn->move(column->mapTo(page, QPoint(column->width() - kToggleWidth, 0)).x(), qMax(0, y));
        m_hideBtn->setVisible(hasRooms);
        m_hideBtn->raise();
    } else {
        m_hideBtn->hide();
        const int top = m_ui->widgetRoom->mapTo(page, QPoint(0, 0)).y();
        // The show button sits at the page's left edge, centred on the room area.
        m_showBtn->move(0, top + (m_ui->widgetRoom->height() - kToggleHeight) / 2);
        m_showBtn->setVisible(hasRooms);
        m_showBtn->raise();
    }
}

bool CRoomColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->widgetSchemeRoom && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &CRoomColumn::PlaceToggles);
    return QObject::eventFilter(watched, event);
}

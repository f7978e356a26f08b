/*
 * Pairs a search line edit with a CUserListView from the form. Typing filters the list, the view's
 * tick and row-count signals are relayed, and the other methods pass straight through to the view.
 */
#include "host/widgets/userlistwidget.h"
#include "ui_userlistwidget.h"

#include "host/qkabasic.h"
#include "host/widgets/userlistproxymodel.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/widgetlook.h"

CUserListWidget::CUserListWidget(QWidget *parent) : QWidget(parent), m_ui(new Ui::CUserListWidget)
{
    m_ui->setupUi(this);
    WidgetLook::KeepPlaceholderLight(m_ui->lineEditSearch);
    // Every keystroke goes to the proxy, which trims the text and skips the refilter when the
    // trimmed text is unchanged.
    connect(m_ui->lineEditSearch, &QLineEdit::textChanged, m_ui->listViewUsers, &CUserListView::SetFilterText);
    connect(m_ui->listViewUsers, &CUserListView::sgnSelectUsers, this, &CUserListWidget::sgnSelectUsers);
    connect(m_ui->listViewUsers, &CUserListView::sgnRowCountChanged, this, &CUserListWidget::sgnRowCountChanged);
}

CUserListWidget::~CUserListWidget()
{
    // The form object is owned here and freed by hand, since it is not a QObject child.
    delete m_ui;
}

CUserListView *CUserListWidget::ListView() const
{
    return m_ui->listViewUsers;
}

void CUserListWidget::LoadRooms()
{
    const QString login = QKaBasic::LoginUserID();
    // Without a logged-in account the list is emptied, not left as it was.
    SetUsers(login.isEmpty() ? QStringList() : QKaBasic::UserRoomIDList(login));
}

void CUserListWidget::SetUsers(const QStringList &ids)
{
    m_ui->listViewUsers->SetUsers(ids);
}

QStringList CUserListWidget::Users() const
{
    return m_ui->listViewUsers->Users();
}

void CUserListWidget::SetCheckable(bool checkable)
{
    m_ui->listViewUsers->SetCheckable(checkable);
}

void CUserListWidget::SetSearchPlaceholder(const QString &text)
{
    m_ui->lineEditSearch->setPlaceholderText(text);
}

void CUserListWidget::SelectUsers(const QStringList &ids, bool selected)
{
    m_ui->listViewUsers->SelectUsers(ids, selected);
}

QStringList CUserListWidget::SelectedUsers() const
{
    return m_ui->listViewUsers->SelectedUsers();
}

void CUserListWidget::SetFilteredRooms(const QStringList &roomIds, bool hide)
{
    m_ui->listViewUsers->SetFilteredRooms(roomIds, hide);
}

void CUserListWidget::ClearAll()
{
    m_ui->lineEditSearch->clear();
    // Clearing the current row before the rows means sgnCurrentChanged reports an empty id. Done
    // after the reset, it would find no current row and stay silent.
    m_ui->listViewUsers->ClearCurrent();
    // Also drops all ticks and cached pictures.
    m_ui->listViewUsers->ClearUsers();
    // Hidden ids live in the proxy, so clearing the model leaves them, and they are cleared here.
    m_ui->listViewUsers->ProxyModel()->ClearFilteredUsers();
}

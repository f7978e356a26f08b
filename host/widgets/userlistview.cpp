/*
 * Wraps a QListView around its own model and proxy, forwards list, tick and filter calls to them,
 * and relays their signals. The delegate is told the current proxy index on every change and after
 * each reset, so its highlight follows the view's current row. sgnCurrentChanged fires only when
 * the current id differs from the last one reported, which is kept in m_currentId.
 */
#include "host/widgets/userlistview.h"

#include "host/widgets/useritemdelegate.h"
#include "host/widgets/userlistmodel.h"
#include "host/widgets/userlistproxymodel.h"

CUserListView::CUserListView(QWidget *parent)
    : QListView(parent), m_model(new CUserListModel(this)), m_proxy(new CUserListProxyModel(this))
{
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setMouseTracking(true);
    // No editor opens on a row, so names cannot be edited in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is laid out at the first row's height, so the delegate must give all rows one
    // size.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    SetUserDelegate(new CUserItemDelegate(this));

    connect(m_model, &CUserListModel::sgnRowCountChanged, this, &CUserListView::sgnRowCountChanged);
    connect(m_model, &CUserListModel::sgnUserDeleted, this, &CUserListView::sgnUserDeleted);
    // Ticks made through the model's setData reach outside as sgnSelectUsers. Ticks set through
    // SelectUsers do not.
    connect(m_model, &CUserListModel::sgnCheckChanged, this, &CUserListView::sgnSelectUsers);
    // A reset forgets the current row; the delegate must not paint a stale one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_delegate)
            m_delegate->SetCurrentIndex(QModelIndex());
        // Cleared so the next current row is reported again, even if it has the same id as before.
        m_currentId.clear();
    });
}

void CUserListView::SetUserDelegate(CUserItemDelegate *delegate)
{
    // A null delegate, or the one already in use, is ignored, so setting it again does not delete
    // the active delegate.
    if (!delegate || delegate == m_delegate)
        return;
    CUserItemDelegate *old = m_delegate;
    m_delegate = delegate;
    delegate->setParent(this);
    // The new delegate starts with the view's current index, so it highlights the same row.
    delegate->SetCurrentIndex(currentIndex());
    setItemDelegate(delegate);
    // The button hands over a proxy index. Its id is read through the role and removed from the
    // source model, which emits sgnUserDeleted.
    connect(delegate, &CUserItemDelegate::sgnDeleteClicked, this, [this](const QModelIndex &index) {
        const QString id = UserIdOf(index);
        if (!id.isEmpty())
            m_model->DeleteUsers({id});
    });
    // The old delegate is deleted later rather than at once, so any call into it still on the
    // stack can finish.
    if (old)
        old->deleteLater();
}

void CUserListView::SetUsers(const QStringList &ids)
{
    m_model->SetUsers(ids);
}

QStringList CUserListView::Users() const
{
    return m_model->Users();
}

bool CUserListView::RemoveUser(const QString &id)
{
    return m_model->RemoveUser(id);
}

void CUserListView::ClearUsers()
{
    m_model->Clear();
}

void CUserListView::SetCheckable(bool checkable)
{
    m_model->SetCheckable(checkable);
}

void CUserListView::SelectUsers(const QStringList &ids, bool selected)
{
    m_model->SetChecked(ids, selected);
}

QStringList CUserListView::SelectedUsers() const
{
    return m_model->CheckedUsers();
}

void CUserListView::SetFilterText(const QString &text)
{
    m_proxy->SetFilterText(text);
}

void CUserListView::SetFilteredRooms(const QStringList &roomIds, bool hide)
{
    m_proxy->SetFilteredUsers(roomIds, hide);
}

QModelIndex CUserListView::IndexOfUser(const QString &id) const
{
    // An id that the proxy hides maps to an invalid index, so SetCurrentUser returns false for it.
    return m_proxy->mapFromSource(m_model->IndexOfUser(id));
}

QString CUserListView::UserIdOf(const QModelIndex &index) const
{
    return index.data(CUserListModel::UserIdRole).toString();
}

QString CUserListView::CurrentUserId() const
{
    return UserIdOf(currentIndex());
}

bool CUserListView::SetCurrentUser(const QString &id)
{
    const QModelIndex index = IndexOfUser(id);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    return true;
}

void CUserListView::ClearCurrent()
{
    clearSelection();
    // Going to an invalid index runs currentChanged, which emits an empty id if a user was
    // current.
    setCurrentIndex(QModelIndex());
    if (m_delegate)
        m_delegate->SetCurrentIndex(QModelIndex());
    viewport()->update();
}

void CUserListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (m_delegate)
        m_delegate->SetCurrentIndex(current);
    // The whole viewport is repainted, since both the old and the new row's highlight change.
    viewport()->update();
    const QString id = UserIdOf(current);
    // Moving to another index with the same id, for example after a refilter, emits nothing.
    if (id == m_currentId)
        return;
    m_currentId = id;
    emit sgnCurrentChanged(id);
}

void CUserListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // Repaints so that any hover look the delegate draws clears when the mouse leaves.
    viewport()->update();
}

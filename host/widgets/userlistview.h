#pragma once

#include <QListView>
#include <QPointer>
#include <QStringList>

class CUserItemDelegate;
class CUserListModel;
class CUserListProxyModel;

// A list of contacts or rooms: its own CUserListModel behind a filter proxy and a
// CUserItemDelegate (replaceable by a derived one). Indexes handed out are the view's
// (proxy) indexes.
class CUserListView : public QListView
{
    Q_OBJECT
public:
    explicit CUserListView(QWidget *parent = nullptr);

    CUserListModel *UserModel() const { return m_model; }
    CUserListProxyModel *ProxyModel() const { return m_proxy; }
    CUserItemDelegate *UserDelegate() const { return m_delegate; }
    // Takes over the delegate (the view becomes its parent) and drops the previous one.
    void SetUserDelegate(CUserItemDelegate *delegate);

    void SetUsers(const QStringList &ids);
    QStringList Users() const;
    bool RemoveUser(const QString &id);
    void ClearUsers();

    // Check boxes on every row for multi-selection.
    void SetCheckable(bool checkable);
    void SelectUsers(const QStringList &ids, bool selected = true);
    QStringList SelectedUsers() const;

    void SetFilterText(const QString &text);
    // Hides (hide true) or shows again the rooms listed.
    void SetFilteredRooms(const QStringList &roomIds, bool hide);

    QModelIndex IndexOfUser(const QString &id) const;
    QString UserIdOf(const QModelIndex &index) const;
    QString CurrentUserId() const;
    // Makes the user's row current for the view and its delegate; nothing when absent.
    bool SetCurrentUser(const QString &id);
    // No current row, no selection.
    void ClearCurrent();

signals:
    // The current row changed to another user (empty when none).
    void sgnCurrentChanged(const QString &id);
    void sgnRowCountChanged(int count);
    // The operator deleted these users through the delete button.
    void sgnUserDeleted(const QStringList &ids);
    // The operator ticked or unticked these users.
    void sgnSelectUsers(const QStringList &ids, bool selected);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void leaveEvent(QEvent *event) override;

private:
    CUserListModel *m_model;
    CUserListProxyModel *m_proxy;
    CUserItemDelegate *m_delegate = nullptr;
    QString m_currentId;
};

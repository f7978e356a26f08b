#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStringList>

// A list of contacts or chat rooms known by id; names, pictures and room facts are read
// from the host when shown, so a rename shows without a reload. Ticks are kept by id.
class CUserListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1, // the contact's or room's id
        UserNameRole,                  // the name shown on the first line
        SecondLineRole,                // rooms: member count and the account's role; contacts: the id
        IsRoomRole,                    // bool
        SearchTextRole,                // name and id, for filtering
    };
    Q_ENUM(Role)

    explicit CUserListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows (duplicates and empty ids dropped); ticks of ids no longer listed go.
    void SetUsers(const QStringList &ids);
    void AddUsers(const QStringList &ids);
    // Removes one row without reporting it as the operator's deletion; false when absent.
    bool RemoveUser(const QString &id);
    // The operator deleted these rows: removes them and emits sgnUserDeleted with those removed.
    void DeleteUsers(const QStringList &ids);
    void Clear();

    QStringList Users() const { return m_ids; }
    int RowOfUser(const QString &id) const { return m_ids.indexOf(id); }
    QString UserAt(int row) const { return m_ids.value(row); }
    QModelIndex IndexOfUser(const QString &id) const;

    // Rows carry a check box only while checkable.
    void SetCheckable(bool checkable);
    bool IsCheckable() const { return m_checkable; }
    // Ticks or unticks the listed ids (also ids not yet listed, for a later SetUsers).
    void SetChecked(const QStringList &ids, bool checked);
    bool IsChecked(const QString &id) const { return m_checked.contains(id); }
    // Ticked ids in row order.
    QStringList CheckedUsers() const;

signals:
    void sgnRowCountChanged(int count);
    void sgnUserDeleted(const QStringList &ids);
    // The operator ticked (checked true) or unticked these ids.
    void sgnCheckChanged(const QStringList &ids, bool checked);

private:
    bool isRoom(const QString &id) const;
    QString nameOf(const QString &id) const;
    QString secondLineOf(const QString &id) const;
    QPixmap headOf(const QString &id) const;
    void emitRowChanged(int row);

    QStringList m_ids;
    QSet<QString> m_checked;
    bool m_checkable = false;
    mutable QHash<QString, QPixmap> m_heads; // pictures are drawn once per id
};

#pragma once

#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

// Filters a CUserListModel by a search text (name or id, case-insensitive) and hides a set
// of ids (for instance rooms that another plan already holds).
class CUserListProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CUserListProxyModel(QObject *parent = nullptr);

    void SetFilterText(const QString &text);
    QString FilterText() const { return m_text; }
    // hide true: the ids are added to the hidden set and the others already hidden stay
    // hidden; hide false: the ids show again.
    void SetFilteredUsers(const QStringList &ids, bool hide);
    void ClearFilteredUsers();
    QStringList FilteredUsers() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QSet<QString> m_hidden;
};

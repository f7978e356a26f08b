/*
 * Filters the user list model's rows by two tests: a set of hidden ids, which wins over the text,
 * and a trimmed, case-insensitive substring of each row's name-and-id search text.
 */
#include "host/widgets/userlistproxymodel.h"

#include "host/widgets/userlistmodel.h"

CUserListProxyModel::CUserListProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void CUserListProxyModel::SetFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The text is trimmed before comparing, so adding a trailing space does not refilter.
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    invalidateFilter();
}

void CUserListProxyModel::SetFilteredUsers(const QStringList &ids, bool hide)
{
    // Ids that are not listed may be hidden too. They stay hidden if they are listed later.
    for (const QString &id : ids) {
        if (hide)
            m_hidden.insert(id);
        else
            m_hidden.remove(id);
    }
    invalidateFilter();
}

void CUserListProxyModel::ClearFilteredUsers()
{
    m_hidden.clear();
    invalidateFilter();
}

QStringList CUserListProxyModel::FilteredUsers() const
{
    QStringList ids(m_hidden.cbegin(), m_hidden.cend());
    // Sorted because a QSet has no fixed order.
    ids.sort();
    return ids;
}

bool CUserListProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // The id is read through the role, so the hidden set is checked against ids, not row numbers.
    if (m_hidden.contains(index.data(CUserListModel::UserIdRole).toString()))
        return false;
    if (m_text.isEmpty())
        return true;
    return index.data(CUserListModel::SearchTextRole).toString().contains(m_text, Qt::CaseInsensitive);
}

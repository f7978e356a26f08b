/*
 * A string list model that keeps tooltips in a hash keyed by the plan name, not by row. A tooltip
 * therefore follows its name through re-sorting and setStringList, and stays in the hash after its
 * name leaves the list.
 */
#include "ui/advance/planlistmodel.h"

CPlanListModel::CPlanListModel(QObject *parent)
    : QStringListModel(parent)
{
}

QVariant CPlanListModel::data(const QModelIndex &index, int role) const
{
    // Invalid or out-of-range rows get no data for any role.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::ToolTipRole:
        return m_toolTips.value(QStringListModel::data(index, Qt::DisplayRole).toString());
    case Qt::TextAlignmentRole:
        // Every row is left-aligned and vertically centred, whatever the base model would give.
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QStringListModel::data(index, role);
    }
}

bool CPlanListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::ToolTipRole)
        return QStringListModel::setData(index, value, role);
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    // Keyed by the row's text, so two rows with the same name would share one tooltip.
    m_toolTips.insert(QStringListModel::data(index, Qt::DisplayRole).toString(), value.toString());
    emit dataChanged(index, index, {Qt::ToolTipRole});
    return true;
}

int CPlanListModel::RowOf(const QString &planName) const
{
    return stringList().indexOf(planName);
}

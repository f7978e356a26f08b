/*
 * Serves one member's records to the popup as a flat three-column table. Numbers are worked out on
 * demand from the record order rather than stored, and SetRecords replaces the whole list with a
 * model reset.
 */
#include "ui/advance/removemsgtiplistmodel.h"

#include <QColor>

CRemoveMsgTipListModel::CRemoveMsgTipListModel(QObject *parent) : QAbstractTableModel(parent) {}

int CRemoveMsgTipListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : m_records.size();
}

int CRemoveMsgTipListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CRemoveMsgTipListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const ViolationRecord &record = m_records.at(index.row());
    // Alignment is answered for every column before the other roles are filtered out.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // Escaping keeps any markup characters in the reason as plain text inside the rich-text
    // tooltip.
    if (role == Qt::ToolTipRole && index.column() == ColContent)
        return QStringLiteral("<qt>%1</qt>").arg(record.violation_reason.toHtmlEscaped());
    // Removal reports are listed with the violations but not numbered: the numbers reach the count.
    if (role == Qt::ForegroundRole && record.is_report)
        return QColor(0x99, 0x99, 0x99);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColNumber:
        // A report gets an empty cell, and the rows after it are numbered as if it were absent.
        return record.is_report ? QVariant() : QVariant(violationNumber(index.row()));
    case ColTime:
        return record.timestamp;
    case ColContent:
        return record.violation_reason;
    default:
        return QVariant();
    }
}

QVariant CRemoveMsgTipListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColNumber:
        return QStringLiteral("序号");
    case ColTime:
        return QStringLiteral("违规时间");
    case ColContent:
        return QStringLiteral("违规内容");
    default:
        return QVariant();
    }
}

int CRemoveMsgTipListModel::violationNumber(int row) const
{
    int number = 0;
    // Counts non-reports from the top. For a violation, a report, then a violation, row 2 gets 2.
    // Each call walks every row above the one asked for.
    for (int i = 0; i <= row; ++i)
        number += m_records.at(i).is_report ? 0 : 1;
    return number;
}

void CRemoveMsgTipListModel::SetRecords(const QList<ViolationRecord> &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

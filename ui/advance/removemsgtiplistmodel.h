#pragma once

#include "model/violationrecord.h"

#include <QAbstractTableModel>
#include <QList>

// One member's violations in the detail popup: number, time, description. Removal reports are
// shown among them without a number.
class CRemoveMsgTipListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColNumber = 0, ColTime, ColContent, ColumnCount };
    Q_ENUM(Column)

    explicit CRemoveMsgTipListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetRecords(const QList<ViolationRecord> &records);
    QList<ViolationRecord> Records() const { return m_records; }

private:
    // The row's place among the violations shown above it, itself included.
    int violationNumber(int row) const;

    QList<ViolationRecord> m_records;
};

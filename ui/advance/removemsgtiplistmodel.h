#pragma once

#include "model/violationrecord.h"

#include <QAbstractTableModel>
#include <QList>

// One member's violations in the detail popup: number, time, description.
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
    QList<ViolationRecord> m_records;
};

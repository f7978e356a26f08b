#pragma once

#include "model/violationrecord.h"

#include <QList>
#include <QWidget>

class CRemoveMsgTipListModel;
class QTableView;

namespace Ui {
class CRemoveMsgTipList;
}

// The list of one member's violations shown in the popup over the record table.
class CRemoveMsgTipList : public QWidget
{
    Q_OBJECT
public:
    explicit CRemoveMsgTipList(QWidget *parent = nullptr);
    ~CRemoveMsgTipList() override;

    void SetRecords(const QList<ViolationRecord> &records);
    CRemoveMsgTipListModel *Model() const { return m_model; }
    QTableView *TableView() const;

private:
    Ui::CRemoveMsgTipList *m_ui;
    CRemoveMsgTipListModel *m_model;
};

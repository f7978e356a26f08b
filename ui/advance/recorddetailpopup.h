#pragma once

#include "model/violationrecord.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

#include <functional>

class ArrowWidget;
class CRemoveMsgTipList;
class QTableView;
class QTimer;
class QWidget;

// The popup of one member's violations beside the count cell under the pointer. One request per
// pause of kPauseMs; only the answer for the cell still under the pointer opens it. The rows'
// plan comes from `planOfRows`, asked when a cell is hovered. GUI thread.
class CRecordDetailPopup : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 500;

    // The popup sits in `page`; leaving `table` or moving off its count column hides it.
    CRecordDetailPopup(QWidget *page, QTableView *table, std::function<QString()> planOfRows);

    // The pointer rests on a count cell (`at`: global position).
    void Hover(const QModelIndex &index, const QPoint &at);
    // Hidden, nothing awaited: answers on their way are dropped.
    void Hide();
    // The manager's answer for a detail request.
    void OnReply(int serial, const QList<ViolationRecord> &records);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Member, room and plan of a count cell: what its list is asked for.
    QString keyOf(const QModelIndex &index) const;
    void request();

    QWidget *m_page;
    QTableView *m_table;
    std::function<QString()> m_planOfRows;
    ArrowWidget *m_popup;
    CRemoveMsgTipList *m_list;
    QTimer *m_pause;
    bool m_busy = false;
    bool m_awaited = false; // the request for m_key has not been answered
    int m_serial = 0;
    QPersistentModelIndex m_hover;
    QPoint m_hoverPoint;
    QString m_key; // member, room and plan of the popup's list
    QPoint m_anchor;
};

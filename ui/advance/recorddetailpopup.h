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

// The popup of one member's violations beside the count cell under the pointer, its arrow on
// that cell. One request per pause of kPauseMs; only the answer for the cell still under the
// pointer opens it, and it never shows another cell's list (the table scrolled or reloaded under
// a resting pointer asks for the cell now under it). The pointer may move into the popup to read
// and scroll it; it closes kCloseDelayMs after the pointer left both cell and popup. The rows'
// plan comes from `planOfRows`, asked when a cell is hovered. GUI thread.
class CRecordDetailPopup : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 500;
    static constexpr int kCloseDelayMs = 300;
    // Rows shown without scrolling.
    static constexpr int kVisibleRows = 5;

    // The popup floats over `page`'s window; `table` holds the count cells.
    CRecordDetailPopup(QWidget *page, QTableView *table, std::function<QString()> planOfRows);

    // The pointer rests on a count cell (`at`: global position).
    void Hover(const QModelIndex &index, const QPoint &at);
    // Hidden, nothing awaited: answers on their way are dropped.
    void Hide();
    bool IsShown() const;
    // The manager's answer for a detail request.
    void OnReply(int serial, const QList<ViolationRecord> &records);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Member, room and plan of a count cell: what its list is asked for.
    QString keyOf(const QModelIndex &index) const;
    void request();
    // The pointer is on no count cell: the popup closes unless it gets there first.
    void leaveCell();
    // The cell under the resting pointer after the table moved beneath it.
    void recheck();
    // Beside the hovered cell, below it when it fits in the window, else above.
    void place();

    QWidget *m_page;
    QTableView *m_table;
    std::function<QString()> m_planOfRows;
    ArrowWidget *m_popup;
    CRemoveMsgTipList *m_list;
    QTimer *m_pause;
    QTimer *m_close;
    QTimer *m_recheck;
    bool m_busy = false;
    bool m_awaited = false; // the request for m_key has not been answered
    int m_serial = 0;
    QPersistentModelIndex m_hover; // the count cell under the pointer
    QString m_key; // member, room and plan of the popup's list
    bool m_inTable = false;
    QPoint m_pointer; // last pointer position in the table's viewport
};

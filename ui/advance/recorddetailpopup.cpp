#include "ui/advance/recorddetailpopup.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"

#include "host/widgets/arrowwidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>

CRecordDetailPopup::CRecordDetailPopup(QWidget *page, QTableView *table, std::function<QString()> planOfRows)
    : QObject(page)
    , m_page(page)
    , m_table(table)
    , m_planOfRows(std::move(planOfRows))
    , m_popup(new ArrowWidget(page))
    , m_list(new CRemoveMsgTipList())
    , m_pause(new QTimer(this))
{
    m_popup->setObjectName(QStringLiteral("detailPopup"));
    m_popup->setStartPos(200);
    m_popup->setTriangleInfo(10, 6);
    m_popup->setCenterWidget(m_list);
    m_popup->setFixedSize(537, 164);
    m_popup->hide();

    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] {
        m_busy = false;
        // The pointer rested on another count cell meanwhile: that cell is asked for now.
        if (m_hover.isValid() && keyOf(m_hover) != m_key)
            request();
    });
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
}

void CRecordDetailPopup::Hover(const QModelIndex &index, const QPoint &at)
{
    m_hover = index;
    m_hoverPoint = at;
    if (m_busy)
        return; // asked when the pause ends
    request();
}

QString CRecordDetailPopup::keyOf(const QModelIndex &index) const
{
    return index.data(CRemoveDailyModel::MemberIdRole).toString() + QLatin1Char('\n')
        + index.data(CRemoveDailyModel::RoomIdRole).toString() + QLatin1Char('\n') + m_planOfRows();
}

void CRecordDetailPopup::request()
{
    if (!m_hover.isValid())
        return;
    const QString key = keyOf(m_hover);
    // The same cell is asked once: its answer is awaited or shown.
    if (key == m_key && (m_popup->isVisible() || m_awaited))
        return;
    m_awaited = true;
    m_busy = true;
    m_pause->start();
    m_key = key;
    m_anchor = m_hoverPoint;
    CAdvanceChatRoomMgr::Instance()->GetViolationRecordDetailList(
        m_planOfRows(), m_hover.data(CRemoveDailyModel::RoomIdRole).toString(),
        m_hover.data(CRemoveDailyModel::MemberIdRole).toString(), ++m_serial);
}

void CRecordDetailPopup::OnReply(int serial, const QList<ViolationRecord> &records)
{
    if (serial != m_serial)
        return;
    m_awaited = false;
    if (!m_hover.isValid())
        return;
    if (keyOf(m_hover) != m_key) {
        if (!m_busy)
            request(); // the pointer moved on to another count cell
        return;
    }
    if (records.isEmpty()) {
        Hide();
        return;
    }
    QList<ViolationRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(),
              [](const ViolationRecord &a, const ViolationRecord &b) { return a.timestamp > b.timestamp; });
    m_list->SetRecords(sorted);
    const int height = sorted.size() < 3 ? 50 * sorted.size() + 32 : 140;
    m_popup->setFixedSize(540, height);
    // The popup is a window of its own when it has no parent widget to sit in.
    const QPoint offset(200, -40);
    m_popup->move(m_popup->isWindow() ? m_anchor + offset : m_page->mapFromGlobal(m_anchor) + offset);
    m_popup->show();
    m_popup->raise();
}

void CRecordDetailPopup::Hide()
{
    m_hover = QPersistentModelIndex();
    m_awaited = false;
    ++m_serial;
    m_key.clear();
    m_popup->hide();
}

bool CRecordDetailPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // The popup never opens for a cell the pointer has left.
        Hide();
    } else if (watched == m_table->viewport() && event->type() == QEvent::MouseMove) {
        // Off the count column the pointer is on no cell whose history could show.
        const QModelIndex index = m_table->indexAt(static_cast<QMouseEvent *>(event)->pos());
        if (index.column() != CRemoveDailyModel::ColCount && (m_hover.isValid() || m_popup->isVisible()))
            Hide();
    }
    return QObject::eventFilter(watched, event);
}

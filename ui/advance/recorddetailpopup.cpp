/*
 * Shows a floating list of a member's violation history while the pointer rests on a count cell of
 * the record table. Hover remembers the cell and calls request, which asks the manager under a new
 * serial. OnReply accepts only the latest serial, then fills, sizes, places and shows the popup.
 * The pause timer spaces requests apart: while m_busy is set, a new cell waits until the pause
 * ends. Event filters on the table, its viewport and the popup track the pointer. The close timer
 * delays hiding so the pointer can reach the popup, and the recheck timer looks again under a
 * still pointer after scrolling or a model reset.
 */
#include "ui/advance/recorddetailpopup.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"

#include "host/widgets/arrowwidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kWidth = 540;
constexpr int kArrowWidth = 10;
constexpr int kArrowHeight = 6;
// Where the arrow sits when the window leaves room: near the left edge, so the list opens over
// the columns right of the count.
constexpr int kArrowStart = 40;
constexpr int kHeaderHeight = 32;
constexpr int kRowHeight = 30;
// 6 + 6 + 6 = 18 pixels outside the list.
constexpr int kMargins = 6 + kArrowHeight + 6; // shadow above and below, and the arrow
constexpr int kCountLeft = 8; // where the count cell's text starts

// Rows are clamped to between 1 and kVisibleRows. Example: 0 or 1 rows give 18 + 32 + 30 = 80; 3
// rows give 140.
int heightFor(int rows)
{
    return kMargins + kHeaderHeight + kRowHeight * qBound(1, rows, CRecordDetailPopup::kVisibleRows);
}

} // namespace

// Sized for three rows until a reply sets the real height. The model-reset connection exists only
// if the table had a model at construction.
CRecordDetailPopup::CRecordDetailPopup(QWidget *page, QTableView *table, std::function<QString()> planOfRows)
    : QObject(page)
    , m_page(page)
    , m_table(table)
    , m_planOfRows(std::move(planOfRows))
    , m_popup(new ArrowWidget(page))
    , m_list(new CRemoveMsgTipList())
    , m_pause(new QTimer(this))
    , m_close(new QTimer(this))
    , m_recheck(new QTimer(this))
{
    m_popup->setObjectName(QStringLiteral("detailPopup"));
    m_popup->setStartPos(kArrowStart);
    m_popup->setTriangleInfo(kArrowWidth, kArrowHeight);
    m_popup->setCenterWidget(m_list);
    m_popup->setFixedSize(kWidth, heightFor(3));
    m_popup->hide();
    m_popup->installEventFilter(this);

    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] {
        m_busy = false;
        // The pointer rested on another count cell meanwhile: that cell is asked for now.
        if (m_hover.isValid() && keyOf(m_hover) != m_key)
            request();
    });
    m_close->setSingleShot(true);
    m_close->setInterval(kCloseDelayMs);
    connect(m_close, &QTimer::timeout, this, &CRecordDetailPopup::Hide);
    // Scrolling and reloading move other rows under a pointer that did not move.
    m_recheck->setSingleShot(true);
    // A zero-interval single shot runs after pending events, and each restart merges bursts of
    // scroll steps into one recheck.
    m_recheck->setInterval(0);
    connect(m_recheck, &QTimer::timeout, this, &CRecordDetailPopup::recheck);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, m_recheck, QOverload<>::of(&QTimer::start));
    if (m_table->model())
        connect(m_table->model(), &QAbstractItemModel::modelReset, m_recheck, QOverload<>::of(&QTimer::start));
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
}

void CRecordDetailPopup::Hover(const QModelIndex &index, const QPoint &at)
{
    Q_UNUSED(at) // the popup points at the cell, wherever in it the pointer is
    m_close->stop();
    m_hover = index;
    if (m_popup->isVisible()) {
        if (keyOf(index) == m_key) {
            place(); // the same cell, maybe moved
            return;
        }
        m_popup->hide();
        m_key.clear();
    }
    if (m_busy)
        return; // asked when the pause ends
    request();
}

QString CRecordDetailPopup::keyOf(const QModelIndex &index) const
{
    // Member, room and the current plan joined by newlines; the same member under another plan is
    // a different key.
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
    // m_awaited blocks repeat requests for this key, and m_busy holds off other cells until the
    // pause ends. The serial lets OnReply drop older answers.
    m_awaited = true;
    m_busy = true;
    m_pause->start();
    m_key = key;
    CAdvanceChatRoomMgr::Instance()->GetViolationRecordDetailList(
        m_planOfRows(), m_hover.data(CRemoveDailyModel::RoomIdRole).toString(),
        m_hover.data(CRemoveDailyModel::MemberIdRole).toString(), ++m_serial);
}

void CRecordDetailPopup::OnReply(int serial, const QList<ViolationRecord> &records)
{
    // Answers to older requests, and any answer after Hide (which bumps the serial), are dropped.
    if (serial != m_serial)
        return;
    m_awaited = false;
    if (!m_hover.isValid())
        return; // the pointer left the cell meanwhile
    if (keyOf(m_hover) != m_key) {
        if (!m_busy)
            request(); // the pointer moved on to another count cell
        return;
    }
    if (records.isEmpty()) {
        Hide();
        return;
    }
    // Sorted newest first by timestamp; the popup's height follows the row count up to the visible
    // maximum.
    QList<ViolationRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(),
              [](const ViolationRecord &a, const ViolationRecord &b) { return a.timestamp > b.timestamp; });
    m_list->SetRecords(sorted);
    m_list->TableView()->scrollToTop();
    m_popup->setFixedSize(kWidth, heightFor(sorted.size()));
    place();
    m_popup->show();
    m_popup->raise();
}

void CRecordDetailPopup::place()
{
    if (!m_hover.isValid())
        return;
    QWidget *viewport = m_table->viewport();
    const QRect cell = m_table->visualRect(m_hover);
    const QPoint cellTop = viewport->mapToGlobal(cell.topLeft());
    QFont font = m_table->font();
    font.setPixelSize(14);
    const QString count = QString::number(m_hover.data(CRemoveDailyModel::CountRole).toInt());
    // tipX is the middle of the count text. Example: cell at global x 200 and "12" 16 pixels wide
    // give 200 + 8 + 8 = 216.
    const int tipX = cellTop.x() + kCountLeft + QFontMetrics(font).horizontalAdvance(count) / 2;

    QWidget *window = m_page->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const int height = m_popup->height();
    const int below = cellTop.y() + cell.height();
    // Opens above only when it does not fit below and does fit above the cell; otherwise it opens
    // below.
    const bool above = below + height > area.bottom() + 1 && cellTop.y() - height >= area.top();
    m_popup->setDirection(above ? ArrowWidget::ArrowDown : ArrowWidget::ArrowUp);
    // Prefers the arrow at kArrowStart: 216 - 40 - 5 = 171, so the start position is 216 - 171 - 5
    // = 40. The right-edge clamp, then the left edge, move the box and the start position follows,
    // keeping the arrow on the count.
    const int x = qMax(area.left(), qMin(tipX - kArrowStart - kArrowWidth / 2, area.right() + 1 - kWidth));
    m_popup->setStartPos(tipX - x - kArrowWidth / 2);
    const QPoint tip(tipX, above ? cellTop.y() : below);
    m_popup->move(QPoint(x, tip.y() - m_popup->arrowTip().y()));
}

void CRecordDetailPopup::leaveCell()
{
    // With the hover cleared, a reply that arrives later is dropped. A visible popup closes after
    // the delay unless the pointer enters it.
    m_hover = QPersistentModelIndex();
    if (m_popup->isVisible())
        m_close->start();
}

void CRecordDetailPopup::recheck()
{
    // Uses the last position a mouse move reported, so nothing happens once the pointer has left
    // the table.
    if (!m_inTable)
        return;
    const QModelIndex index = m_table->indexAt(m_pointer);
    if (index.isValid() && index.column() == CRemoveDailyModel::ColCount)
        Hover(index, m_table->viewport()->mapToGlobal(m_pointer));
    else
        leaveCell();
}

void CRecordDetailPopup::Hide()
{
    // Clears everything and bumps the serial so a pending answer cannot reopen the popup.
    m_close->stop();
    m_hover = QPersistentModelIndex();
    m_awaited = false;
    ++m_serial;
    m_key.clear();
    m_popup->hide();
}

bool CRecordDetailPopup::IsShown() const
{
    return m_popup->isVisible();
}

bool CRecordDetailPopup::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_popup) {
        // Over the popup the list can be read and scrolled.
        if (type == QEvent::Enter)
            m_close->stop();
        else if (type == QEvent::Leave)
            m_close->start();
    } else if (watched == m_table->viewport() && type == QEvent::MouseMove) {
        m_inTable = true;
        m_pointer = static_cast<QMouseEvent *>(event)->pos();
        // Count cells report themselves (Hover); anywhere else no history shows.
        const QModelIndex index = m_table->indexAt(m_pointer);
        if (!index.isValid() || index.column() != CRemoveDailyModel::ColCount)
            leaveCell();
    } else if (type == QEvent::Leave && (watched == m_table || watched == m_table->viewport())) {
        m_inTable = false;
        leaveCell();
    }
    // Events are only observed, never consumed: each one is passed on to the base filter.
    return QObject::eventFilter(watched, event);
}

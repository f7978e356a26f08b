/*
 * Paints each cell of the violation record table from the model's roles and turns presses on its
 * check box, arrow and action links into signals. Every hit test goes through AreaRect, which for
 * the action column asks PaintedLinkRect, and PaintedLinkRect repeats the layout that paint uses,
 * so the two must change together. Batch-mode ticks live in m_checked as room id to member ids,
 * not in the model, so they point at rows only by id. SetTableWidth sets a scale factor from which
 * ColumnWidth derives each column, and applyColumnWidths shrinks the member and reason columns
 * when the action links would not fit.
 */
#include "ui/advance/removedailydelegate.h"

#include "ui/advance/removedailymodel.h"
#include "ui/advance/uiresources.h"

#include "host/qkabasic.h"
#include "host/widgets/checkboxpainter.h"
#include "host/widgets/widgetlook.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace {
const QColor kLinkColor("#3749D6");
const QColor kGreyLinkColor("#c3c4cf");
const QColor kTextColor("#333333");
const QColor kFailedColor("#F5222D");
const QColor kGridColor("#F0F0F0");
const QColor kChildBackground("#F5FAFF");
const QColor kFreshBackground("#FFF7E0"); // a row stored a moment ago
const QColor kMistakenColor("#999999");
const QColor kBackground("#ffffff");
constexpr int kLeft = 8;
constexpr int kLinkGap = 12; // three links fit the action column of a table 750 px wide
constexpr int kMinLinkGap = 4; // a fourth link narrows the gaps before it is cut off
constexpr int kChildIndent = 16;

// Joins a picture's file name to the fixed resource prefix used for the expand arrows.
QString imagePath(const char *name)
{
    return QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/") + QLatin1String(name);
}
} // namespace

// The view is held in a QPointer, and the methods that reach the view check it first, so a
// destroyed table leaves them doing nothing.
CRemoveDailyDelegate::CRemoveDailyDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view)
{
    InitUiAdvanceResources();
}

// Only repaints: the ticks in m_checked are kept when batch mode goes off, and the check box area
// comes and goes because AreaRect, headLeft and paint read m_batchMode.
void CRemoveDailyDelegate::SetBatchMode(bool on)
{
    m_batchMode = on;
    if (m_view)
        m_view->viewport()->update();
}

void CRemoveDailyDelegate::SetAllChecked(bool checked)
{
    // Starts from no ticks, so with `checked` false this just unticks everything; with true it
    // adds each tickable row that has a member id, whatever was ticked before.
    m_checked.clear();
    if (checked && m_view && m_view->model()) {
        const QAbstractItemModel *model = m_view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString room = index.data(CRemoveDailyModel::RoomIdRole).toString();
            const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
            // The same member id can be on more than one row of a room, so the contains test keeps
            // each id once per room.
            if (!wxid.isEmpty() && IsTickable(index) && !m_checked.value(room).contains(wxid))
                m_checked[room] << wxid;
        }
    }
    if (m_view)
        m_view->viewport()->update();
}

bool CRemoveDailyDelegate::IsTickable(const QModelIndex &index) const
{
    // Tickable means the host still lists the row's room among the member's rooms; a member who
    // left that room cannot be ticked.
    return QKaBasic::UserRoomIDList(index.data(CRemoveDailyModel::MemberIdRole).toString())
        .contains(index.data(CRemoveDailyModel::RoomIdRole).toString());
}

int CRemoveDailyDelegate::TickableCount() const
{
    // Counts rows, not members: a member on two rows of the same room counts twice here, while
    // CheckedCount counts that id once.
    int count = 0;
    if (m_view && m_view->model()) {
        const QAbstractItemModel *model = m_view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            count += IsTickable(model->index(row, 0)) ? 1 : 0;
    }
    return count;
}

void CRemoveDailyDelegate::RestoreChecked(const QMap<QString, QStringList> &ticked)
{
    // Rebuilds the ticks from the rows now shown: an id in `ticked` without a matching row, or
    // whose member left the room, is dropped, so CheckedCount afterwards can be smaller than the
    // size of `ticked`.
    m_checked.clear();
    if (m_view && m_view->model()) {
        const QAbstractItemModel *model = m_view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString room = index.data(CRemoveDailyModel::RoomIdRole).toString();
            const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
            if (ticked.value(room).contains(wxid) && IsTickable(index) && !m_checked.value(room).contains(wxid))
                m_checked[room] << wxid;
        }
        m_view->viewport()->update();
    }
}

void CRemoveDailyDelegate::ClearChecked()
{
    SetAllChecked(false);
}

bool CRemoveDailyDelegate::IsRowChecked(const QModelIndex &index) const
{
    return m_checked.value(index.data(CRemoveDailyModel::RoomIdRole).toString())
        .contains(index.data(CRemoveDailyModel::MemberIdRole).toString());
}

void CRemoveDailyDelegate::SetRowChecked(const QModelIndex &index, bool checked)
{
    if (!index.isValid())
        return;
    // Ticking needs the row to be tickable, unticking does not, so a member who left after being
    // ticked can still be cleared; rows without a member id are ignored either way.
    auto apply = [this, checked](const QModelIndex &row) {
        const QString room = row.data(CRemoveDailyModel::RoomIdRole).toString();
        const QString wxid = row.data(CRemoveDailyModel::MemberIdRole).toString();
        if (wxid.isEmpty() || (checked && !IsTickable(row)))
            return;
        // m_checked[room] creates an empty list when the room had none; the isEmpty test below
        // removes it again, so the map holds only rooms that have ticks.
        QStringList &members = m_checked[room];
        if (checked && !members.contains(wxid))
            members << wxid;
        else if (!checked)
            members.removeAll(wxid);
        if (members.isEmpty())
            m_checked.remove(room);
    };
    apply(index);
    // A parent's tick goes to the rows punished with it, which follow it directly.
    if (!index.data(CRemoveDailyModel::ChildRole).toBool()) {
        const QAbstractItemModel *model = index.model();
        // The run ends at the first row that is not a child: a parent at row 3 with children at
        // rows 4 and 5 and another parent at row 6 takes rows 4 and 5 along.
        for (int row = index.row() + 1; row < model->rowCount(); ++row) {
            const QModelIndex child = model->index(row, 0);
            if (!child.data(CRemoveDailyModel::ChildRole).toBool())
                break;
            apply(child);
        }
    }
    if (m_view)
        m_view->viewport()->update();
}

void CRemoveDailyDelegate::toggleRow(const QModelIndex &index)
{
    // Only this click path emits sgnSelectedChanged; SetRowChecked, SetAllChecked and
    // RestoreChecked emit nothing themselves.
    SetRowChecked(index, !IsRowChecked(index));
    emit sgnSelectedChanged();
}

int CRemoveDailyDelegate::CheckedCount() const
{
    int count = 0;
    // Sums over rooms, so a member ticked in two rooms counts twice.
    for (const QStringList &members : m_checked)
        count += members.size();
    return count;
}

void CRemoveDailyDelegate::SetTableWidth(int width)
{
    // An unchanged width returns early; any width up to 750 px ends as the base width with scale
    // 1.
    if (width == m_tableWidth)
        return;
    if (width > kBaseTableWidth) {
        // The scale grows linearly from 1.0 at 750 px: (750 - 265) / 485 = 1.0, so the two
        // branches meet, and at 1000 px it is (1000 - 265) / 485 ≈ 1.52.
        m_scale = (width - 265) / 485.0;
        m_tableWidth = width;
    } else {
        m_tableWidth = kBaseTableWidth;
        m_scale = 1.0;
    }
    applyColumnWidths();
}

int CRemoveDailyDelegate::ColumnWidth(int column) const
{
    switch (column) {
    case CRemoveDailyModel::ColMember:
        // The member column grows by 60 px per unit of scale above its 170 px base instead of
        // scaling wholly: at scale 1.52 it is int(0.52 * 60 + 170) = 201, while the reason column
        // is int(120 * 1.52) = 182.
        return int((m_scale - 1) * 60 + 170);
    case CRemoveDailyModel::ColReason:
        return int(120 * m_scale);
    case CRemoveDailyModel::ColState:
    case CRemoveDailyModel::ColCount:
        return int(70 * m_scale);
    case CRemoveDailyModel::ColRoom:
        return int(80 * m_scale);
    default:
        // Any other column, the action column included, gets -1 and is not sized by
        // applyColumnWidths.
        return -1;
    }
}

void CRemoveDailyDelegate::FitColumns()
{
    applyColumnWidths();
}

void CRemoveDailyDelegate::applyColumnWidths()
{
    if (!m_view)
        return;
    // Indexed by column number, so the columns ColMember to ColRoom must fall within 0..ColRoom.
    int widths[CRemoveDailyModel::ColRoom + 1];
    int used = 0;
    for (int column = CRemoveDailyModel::ColMember; column <= CRemoveDailyModel::ColRoom; ++column) {
        widths[column] = ColumnWidth(column);
        // Hidden columns still get their width set but take no space in the sum.
        if (!m_view->isColumnHidden(column))
            used += widths[column];
    }
    // With the room column shown the links would be cut off: names and reasons elide instead.
    const QScrollBar *bar = m_view->verticalScrollBar();
    const int available = m_tableWidth - 2 * m_view->frameWidth() - (bar->isVisible() ? bar->width() : 0);
    // How far the sized columns plus the narrowest action links overrun the viewport: used 410,
    // links 250 and available 620 leave 40 px to take back.
    int excess = used + actionsMinWidth() - available;
    const struct {
        int column;
        int least;
    } yielding[] = {{CRemoveDailyModel::ColMember, 140}, {CRemoveDailyModel::ColReason, 100}};
    for (const auto &yield : yielding) {
        if (excess <= 0)
            break;
        // Each column gives down to its floor at most: 40 px excess takes the member column from
        // 170 to 140 and the reason column from 120 to 110; what is left beyond both floors stays,
        // and the links run short.
        const int give = qBound(0, widths[yield.column] - yield.least, excess);
        widths[yield.column] -= give;
        excess -= give;
    }
    for (int column = CRemoveDailyModel::ColMember; column <= CRemoveDailyModel::ColRoom; ++column)
        m_view->setColumnWidth(column, widths[column]);
}

QFont CRemoveDailyDelegate::textFont() const
{
    QFont font = m_view ? m_view->font() : QFont();
    // Every measure and every paint uses this 14 px font, so widths from linksTextWidth match what
    // is drawn.
    font.setPixelSize(14);
    return font;
}

QList<CRemoveDailyDelegate::Link> CRemoveDailyDelegate::linksOf(const QModelIndex &index) const
{
    const bool black = index.data(CRemoveDailyModel::BlackRole).toBool();
    const bool white = index.data(CRemoveDailyModel::WhiteRole).toBool();
    QList<Link> links;
    // The order built here is the order painted and hit-tested: invite for top-level rows only,
    // then the black and white list links, then undo when the model allows it.
    if (!index.data(CRemoveDailyModel::ChildRole).toBool())
        links << Link{AreaInvite, QStringLiteral("邀请关系"), true};
    // The black and white links exclude each other: a member on the white list gets a grey
    // black-list link, and the reverse.
    links << Link{AreaBlack, black ? QStringLiteral("移出黑名单") : QStringLiteral("加入黑名单"), !white};
    links << Link{AreaWhite, white ? QStringLiteral("移出白名单") : QStringLiteral("加入白名单"), !black};
    if (index.data(CRemoveDailyModel::UndoableRole).toBool())
        links << Link{AreaUndo, QStringLiteral("撤销"), true};
    return links;
}

int CRemoveDailyDelegate::headLeft(const QRect &cellRect, const QModelIndex &index) const
{
    // Space for the arrow is kept even without one: a child row in batch mode starts its picture
    // at left + 8 + 22 + 16 + 26 = left + 72, a plain top-level row outside batch mode at left +
    // 34.
    int x = cellRect.left() + kLeft;
    if (m_batchMode)
        x += kCheckSize + 6;
    if (index.data(CRemoveDailyModel::ChildRole).toBool())
        x += kChildIndent;
    return x + kArrowSize + 10;
}

QRect CRemoveDailyDelegate::AreaRect(Area area, const QRect &cellRect, const QModelIndex &index) const
{
    const int column = index.column();
    const int midY = cellRect.top() + cellRect.height() / 2;
    if (column == CRemoveDailyModel::ColMember) {
        int x = cellRect.left() + kLeft;
        // In batch mode paint still draws a faded box on rows that cannot be ticked, but their
        // rect here is null, so a click there is not taken.
        if (area == AreaCheckBox)
            return m_batchMode && IsTickable(index) ? QRect(x, midY - kCheckSize / 2, kCheckSize, kCheckSize) : QRect();
        if (m_batchMode)
            x += kCheckSize + 6;
        if (area == AreaArrow) {
            // Only top-level rows with relations get an arrow, so a child row can never be
            // expanded.
            const bool expandable = index.data(CRemoveDailyModel::HasRelationsRole).toBool()
                && !index.data(CRemoveDailyModel::ChildRole).toBool();
            return expandable ? QRect(x, midY - kArrowSize / 2, kArrowSize, kArrowSize) : QRect();
        }
        return QRect();
    }
    if (column != CRemoveDailyModel::ColActions)
        return QRect();
    const QList<Link> links = linksOf(index);
    for (const Link &link : links) {
        // A grey link is painted but has a null area, so it neither turns the cursor into a hand
        // nor takes a click.
        if (link.area == area)
            return link.active ? PaintedLinkRect(area, cellRect, index) : QRect();
    }
    return QRect();
}

QRect CRemoveDailyDelegate::AreaRectInView(int area, const QModelIndex &index) const
{
    if (!m_view || !index.isValid())
        return QRect();
    // visualRect gives the cell in viewport coordinates, the frame in which editorEvent gets its
    // mouse positions.
    return AreaRect(Area(area), m_view->visualRect(index), index);
}

namespace {

// The longest row of links, so that every row spaces its links alike.
const QStringList &widestLinks()
{
    // The longest texts rather than each row's own links, so rows with three or four links use the
    // same gap and line up.
    static const QStringList links{QStringLiteral("邀请关系"), QStringLiteral("加入黑名单"),
                                   QStringLiteral("加入白名单"), QStringLiteral("撤销")};
    return links;
}

int linksTextWidth(const QFontMetrics &fm)
{
    int width = 0;
    for (const QString &text : widestLinks())
        width += fm.horizontalAdvance(text);
    return width;
}

} // namespace

int CRemoveDailyDelegate::linkGap(int cellWidth) const
{
    // The free width split over three gaps, held to 4..12 px: a 300 px cell with texts 220 px wide
    // gives (300 - 8 - 220) / 3 = 24, held to 12.
    const int room = (cellWidth - kLeft - linksTextWidth(QFontMetrics(textFont()))) / (int(widestLinks().size()) - 1);
    return qBound(kMinLinkGap, room, kLinkGap);
}

int CRemoveDailyDelegate::actionsMinWidth() const
{
    // The action width at which the links just fit with the narrowest gaps: both side margins, the
    // texts and three 4 px gaps, that is the texts plus 28 px.
    return 2 * kLeft + linksTextWidth(QFontMetrics(textFont())) + (int(widestLinks().size()) - 1) * kMinLinkGap;
}

QRect CRemoveDailyDelegate::PaintedLinkRect(Area area, const QRect &cellRect, const QModelIndex &index) const
{
    if (index.column() != CRemoveDailyModel::ColActions)
        return QRect();
    const QFontMetrics fm(textFont());
    const int midY = cellRect.top() + cellRect.height() / 2;
    // Walks the links with the same start, gap and widths as the ColActions branch of paint; a
    // change to one must go to the other, or clicks land beside the painted text.
    int x = cellRect.left() + kLeft;
    const QList<Link> links = linksOf(index);
    const int gap = linkGap(cellRect.width());
    for (const Link &link : links) {
        const int width = fm.horizontalAdvance(link.text);
        if (link.area == area)
            return QRect(x, midY - fm.height() / 2, width, fm.height());
        x += width + gap;
    }
    return QRect();
}

CRemoveDailyDelegate::Area CRemoveDailyDelegate::AreaAt(const QPoint &pos, const QRect &cellRect,
                                                        const QModelIndex &index) const
{
    // The check box and arrow exist only in the member column and the links only in the action
    // column, so in any cell only one group can match; the first hit in this order wins.
    for (Area area : {AreaCheckBox, AreaArrow, AreaInvite, AreaBlack, AreaWhite, AreaUndo}) {
        if (AreaRect(area, cellRect, index).contains(pos))
            return area;
    }
    return AreaNone;
}

void CRemoveDailyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect rect = option.rect;
    const bool child = index.data(CRemoveDailyModel::ChildRole).toBool();
    painter->save();
    const bool fresh = index.data(CRemoveDailyModel::FreshRole).toBool();
    // A fresh row stands out even when it is a child row.
    painter->fillRect(rect, fresh ? kFreshBackground : child ? kChildBackground : kBackground);
    painter->setPen(kGridColor);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QFont font = textFont();
    painter->setFont(font);
    const QFontMetrics fm(font);
    const int textLeft = rect.left() + kLeft;
    auto drawText = [&](const QString &text, int width, const QColor &color) {
        painter->setPen(color);
        const QRect box(textLeft, rect.top(), qMax(0, width), rect.height());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, box.width()));
    };

    switch (index.column()) {
    case CRemoveDailyModel::ColMember: {
        if (m_batchMode) {
            // Drawn on every row in batch mode, at the place AreaRect gives for AreaCheckBox.
            const QRect box(rect.left() + kLeft, rect.top() + (rect.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
            // A member who left keeps a faded, empty box that takes no click.
            const bool tickable = IsTickable(index);
            // Opacity is reset straight after, so the arrow, picture and name are not faded.
            painter->setOpacity(tickable ? 1.0 : 0.35);
            CheckBoxPainter::Paint(
                painter, box, tickable && IsRowChecked(index) ? CheckBoxPainter::Checked : CheckBoxPainter::Unchecked);
            painter->setOpacity(1.0);
        }
        const QRect arrow = AreaRect(AreaArrow, rect, index);
        if (!arrow.isNull()) {
            const bool expanded = index.data(CRemoveDailyModel::ExpandedRole).toBool();
            const QPixmap image(imagePath(expanded ? "drop_up.png" : "drop_down.png"));
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawPixmap(arrow, image);
        }
        int x = headLeft(rect, index);
        // The picture is drawn only when the row is taller than the 40 px picture (62 px with the
        // shared look); in a lower row the name starts where the picture would.
        if (rect.height() > kHeadSize) {
            const QPixmap head = index.data(Qt::DecorationRole).value<QPixmap>();
            const QRect headRect(x, rect.top() + (rect.height() - kHeadSize) / 2, kHeadSize, kHeadSize);
            WidgetLook::drawHead(painter, headRect, head);
            x += kHeadSize + 10;
        }
        // The name stays within 200 px of the cell's left edge and 4 px of its right: a plain row
        // outside batch mode puts it at left + 84 and allows at most 200 - 84 - 10 = 106 px.
        const int width = qMin(200 - (x - rect.left()) - 10, rect.right() - x - 4);
        painter->setPen(kTextColor);
        painter->drawText(QRect(x, rect.top(), qMax(0, width), rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(CRemoveDailyModel::MemberNameRole).toString(), Qt::ElideRight,
                                        qMax(0, width)));
        break;
    }
    case CRemoveDailyModel::ColReason:
        drawText(index.data(CRemoveDailyModel::ReasonRole).toString(), rect.width() - kLeft - 2, kTextColor);
        break;
    case CRemoveDailyModel::ColState:
        // A failed removal outranks the mistaken mark, and both outrank the in-room text.
        if (index.data(CRemoveDailyModel::RemovalFailedRole).toBool())
            drawText(QStringLiteral("移出失败"), rect.width() - kLeft, kFailedColor);
        else if (index.data(CRemoveDailyModel::MistakenRole).toBool())
            drawText(QStringLiteral("误判"), rect.width() - kLeft, kMistakenColor);
        else
            drawText(index.data(CRemoveDailyModel::InRoomRole).toString(), rect.width() - kLeft, kTextColor);
        break;
    case CRemoveDailyModel::ColCount:
        // Drawn in the link colour; hovering it sends SgnMoveToViolationTimes from editorEvent.
        drawText(QStringLiteral("%1").arg(index.data(CRemoveDailyModel::CountRole).toInt()), rect.width() - kLeft,
                 kLinkColor);
        break;
    case CRemoveDailyModel::ColRoom:
        // Width follows the room column's formula from ColumnWidth minus 10 px, not the cell's
        // width; applyColumnWidths never shrinks this column.
        drawText(index.data(Qt::DisplayRole).toString(), int(80 * m_scale - 10), kTextColor);
        break;
    case CRemoveDailyModel::ColActions: {
        int x = textLeft;
        const QList<Link> links = linksOf(index);
        const int gap = linkGap(rect.width());
        for (const Link &link : links) {
            const int width = fm.horizontalAdvance(link.text);
            // Links are drawn without eliding; in too narrow a cell the last ones run past its
            // right edge.
            painter->setPen(link.active ? kLinkColor : kGreyLinkColor);
            painter->drawText(QRect(x, rect.top(), width, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, link.text);
            x += width + gap;
        }
        break;
    }
    default:
        break;
    }
    painter->restore();
}

bool CRemoveDailyDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Mouse moves are never consumed: the cursor becomes a hand over any active area, and over the
    // count column the hover signal goes out on every move with the global position.
    if (event->type() == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool overLink = AreaAt(mouse->pos(), option.rect, index) != AreaNone;
        if (m_view)
            m_view->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (index.column() == CRemoveDailyModel::ColCount)
            emit SgnMoveToViolationTimes(index, mouse->globalPos());
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Other buttons return false without reaching the base class.
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A press on an area is reported as handled (true); a press elsewhere returns false.
    switch (AreaAt(mouse->pos(), option.rect, index)) {
    case AreaCheckBox:
        toggleRow(index);
        return true;
    case AreaArrow:
        // Carries the state asked for, the opposite of ExpandedRole; the model's flag is not
        // changed here.
        emit SgnDropClicked(!index.data(CRemoveDailyModel::ExpandedRole).toBool(), index);
        return true;
    case AreaInvite:
        emit SgnKickedClicked(index);
        return true;
    case AreaBlack:
        emit SgnAddBlackClicked(index);
        return true;
    case AreaWhite:
        emit SgnAddWhiteClicked(index);
        return true;
    case AreaUndo:
        emit SgnUndoClicked(index);
        return true;
    case AreaNone:
        break;
    }
    return false;
}

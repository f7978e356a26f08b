/*
 * Draws each row of the plan list and finds which mark the pointer is on. Layout turns a row
 * rectangle, font and hover flag into the rectangles of the warning mark, name, auto-add mark and
 * delete mark. paint draws those rectangles, and editorEvent and OnMouseMove test the pointer
 * against the same rectangles, so what is drawn is exactly what can be hit. The owning view's
 * event filter feeds OnMouseMove, which stores the hovered row, whether the pointer is on the
 * delete mark and the last tooltip. OnMouseLeave only signals the view, which then calls
 * ClearHover and repaints. Each layout asks the CAdvanceChatRoomMgr singleton for the plan's state
 * again.
 */
#include "ui/advance/userplanitemdelegate.h"

#include "advance/advancechatroommgr.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Left padding, side of the warning and auto-add marks, side of the delete mark, and the space
// between a mark and the name.
const int kMargin = 16;
const int kIcon = 16;
const int kDeleteIcon = 14;
const int kGap = 6;

// The path only resolves once InitUiAdvanceResources has run, which CUserPlanListView does in its
// constructor.
QString imagePath(const char *name)
{
    return QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/") + QLatin1String(name);
}

// Takes the font by value and returns a 14 px copy; Layout measures with it and paint draws with
// it, so the measured width matches the drawn text.
QFont nameFont(QFont font)
{
    font.setPixelSize(14);
    return font;
}

} // namespace

CUserPlanItemDelegate::CUserPlanItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// A warning is shown when the plan has no rooms or is not open; the manager is asked on every
// call, so there is no cache to go stale.
bool CUserPlanItemDelegate::PlanHasWarning(const QString &planName)
{
    const CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    return mgr->GetRoomListByPlanName(planName).isEmpty() || !mgr->IsPlanOpen(planName);
}

// The empty check keeps a plan that has no id text from matching when AutoAddPlanID is also empty.
bool CUserPlanItemDelegate::PlanIsAutoAdd(const QString &planName)
{
    const CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    const QString id = mgr->GetPlanIdTextByPlanName(planName);
    return !id.isEmpty() && mgr->GetGlobalSetting().AutoAddPlanID == id;
}

// Example with a 300×40 row at (0,0), hovered, with warning and auto-add: left=16,
// right=300-12=288, middle=20; remove=(274,13,14,14), right=266; warning=(16,12,16,16), left=38;
// room=266-38-22=206; text=(38,0,206,40); auto-add x=38+textWidth+6.
CUserPlanItemDelegate::RowLayout CUserPlanItemDelegate::Layout(const QRect &rect, const QString &planName,
                                                               const QFont &font, bool hovered) const
{
    RowLayout layout;
    int left = rect.left() + kMargin;
    int right = rect.right() + 1 - 12;
    const int middle = rect.top() + rect.height() / 2;
    // The delete mark is placed first so the name gives way to it; a row that is not hovered keeps
    // remove empty and has no hit area.
    if (hovered) {
        layout.remove = QRect(right - kDeleteIcon, middle - kDeleteIcon / 2, kDeleteIcon, kDeleteIcon);
        right = layout.remove.left() - 8;
    }
    if (PlanHasWarning(planName)) {
        layout.warning = QRect(left, middle - kIcon / 2, kIcon, kIcon);
        left = layout.warning.right() + 1 + kGap;
    }
    const bool autoAdd = PlanIsAutoAdd(planName);
    const int room = right - left - (autoAdd ? kIcon + kGap : 0);
    const QFontMetrics metrics(nameFont(font));
    // The name's width is capped at room, so the auto-add mark stays inside the space kept for it
    // even when the name is elided; qMax(0, room) guards very narrow rows.
    const int textWidth = qMin(metrics.horizontalAdvance(planName), qMax(0, room));
    layout.text = QRect(left, rect.top(), qMax(0, room), rect.height());
    if (autoAdd)
        layout.autoAdd = QRect(left + textWidth + kGap, middle - kIcon / 2, kIcon, kIcon);
    return layout;
}

void CUserPlanItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // Selection takes priority over hover for the background. Hover comes from m_hover, which the
    // view's event filter sets, not from option.state.
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = m_hover.isValid() && m_hover == index;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QColor background = Qt::white;
    if (selected)
        background = QColor(0xE7, 0xF3, 0xFF);
    else if (hovered)
        background = QColor(0xFA, 0xFA, 0xFA);
    painter->fillRect(option.rect, background);

    // paint uses the same Layout call as hit-testing, so the marks appear exactly where clicks and
    // tooltips expect them.
    const RowLayout layout = Layout(option.rect, name, option.font, hovered);
    if (!layout.warning.isEmpty())
        painter->drawPixmap(layout.warning, QPixmap(imagePath("warning.png")));
    const QFont font = nameFont(option.font);
    painter->setFont(font);
    painter->setPen(selected ? QColor(0x0A, 0x5A, 0xE2) : QColor(0x1A, 0x1A, 0x1A));
    // Middle elision keeps both ends of a long name visible within the text rectangle.
    const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, layout.text.width());
    // Plain drawText: a name is never read as markup.
    painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (!layout.autoAdd.isEmpty())
        painter->drawPixmap(layout.autoAdd, QPixmap(imagePath("addplan.png")));
    if (!layout.remove.isEmpty()) {
        // The highlighted icon is chosen when the pointer was last seen on this mark; both pixmaps
        // are scaled to kDeleteIcon.
        const QPixmap icon(imagePath(m_onDelete ? "delete_hover.png" : "delete.png"));
        painter->drawPixmap(layout.remove, icon.scaled(kDeleteIcon, kDeleteIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    painter->restore();
}

// Every row is kRowHeight (40 px) tall; only the width comes from the base class.
QSize CUserPlanItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

// Only press, release and double-click are handled here; all other events go to the base class.
bool CUserPlanItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QString name = index.data(Qt::DisplayRole).toString();
    // The pointer is on the row it presses: lay it out as hovered.
    const RowLayout layout = Layout(option.rect, name, option.font, true);
    // A right press selects the row and asks for a rename; the right release and double-click are
    // consumed too, so the view does not act on them.
    if (mouse->button() == Qt::RightButton) {
        if (type == QEvent::MouseButtonPress) {
            emit SgnSelectedIndex(index);
            emit SgnEditPlanName(name);
        }
        return true;
    }
    // Only the press emits the delete; the release on the mark is also consumed here.
    if (mouse->button() == Qt::LeftButton && layout.remove.contains(mouse->pos())) {
        if (type == QEvent::MouseButtonPress)
            emit SgnDelPlan(name);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QModelIndex CUserPlanItemDelegate::HoverIndex() const
{
    return m_hover;
}

bool CUserPlanItemDelegate::IsOnDeleteIcon() const
{
    return m_onDelete;
}

void CUserPlanItemDelegate::OnMouseMove(const QModelIndex &index, const QRect &rect, const QPoint &pos,
                                        const QFont &font)
{
    if (!index.isValid()) {
        OnMouseLeave();
        return;
    }
    // When the pointer moves to another row, the tooltip written to the old row is cleared there.
    if (m_hover != index && !m_toolTip.isEmpty() && m_hover.isValid()) {
        // The mark's tooltip stays with the row it was on.
        emit SgnUpdateToolTip(m_hover, QString());
        m_toolTip.clear();
    }
    m_hover = index;
    // The row under the pointer is laid out as hovered, the same way editorEvent lays it out.
    const RowLayout layout = Layout(rect, index.data(Qt::DisplayRole).toString(), font, true);
    m_onDelete = layout.remove.contains(pos);
    QString tip;
    if (m_onDelete)
        tip = QStringLiteral("删除");
    else if (layout.autoAdd.contains(pos))
        tip = QStringLiteral("新群自动加入该方案");
    // The tooltip is only sent when it changes, so plain pointer moves do not write to the model
    // each time.
    if (tip != m_toolTip) {
        m_toolTip = tip;
        emit SgnUpdateToolTip(index, tip);
    }
}

void CUserPlanItemDelegate::OnMouseLeave()
{
    // Does nothing when nothing is hovered; otherwise the view's MouseIndelet calls ClearHover and
    // repaints.
    if (!m_hover.isValid() && !m_onDelete)
        return;
    emit SgnMouseIndelet();
}

void CUserPlanItemDelegate::ClearHover()
{
    // Resets all three hover fields without emitting any signal.
    m_hover = QPersistentModelIndex();
    m_onDelete = false;
    m_toolTip.clear();
}

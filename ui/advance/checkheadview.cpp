/*
 * Draws a horizontal table header with white sections, a grey bottom rule and left-aligned titles
 * that are cut off with an ellipsis when they do not fit. Section 0 can also show a three-state
 * check box, painted by CheckBoxPainter. Releasing a left click on that box flips the state
 * between none and all and emits SgnStateChanged. RefreshHeadView sets a state without emitting,
 * so the page can mirror its rows. The box's tool tip is served from viewportEvent, only while the
 * box is visible and a tip text is set.
 */
#include "ui/advance/checkheadview.h"

#include "host/widgets/checkboxpainter.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int kCheckSize = 16;
constexpr int kCheckLeft = 6;
}

CheckHeadView::CheckHeadView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSectionsClickable(true);
    setHighlightSections(false);
    setFixedHeight(40);
}

void CheckHeadView::SetCheckBoxVisible(bool visible)
{
    m_checkBoxVisible = visible;
    viewport()->update();
}

QRect CheckHeadView::CheckBoxRect() const
{
    // Section 0's viewport position makes the hit box follow the section when the header scrolls
    // sideways. The box is centred vertically: with the fixed height of 40, the top is (40 - 16) /
    // 2 = 12.
    const int left = sectionViewportPosition(0);
    return QRect(left + kCheckLeft, (height() - kCheckSize) / 2, kCheckSize, kCheckSize);
}

void CheckHeadView::RefreshHeadView(int state)
{
    // Values outside 0..2 are ignored, so the previous state stays and nothing is repainted.
    if (state < StateNone || state > StateAll)
        return;
    m_state = state;
    viewport()->update();
}

void CheckHeadView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, QColor("#FFFFFF"));
    painter->setPen(QColor("#E5E5E5"));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const bool withBox = m_checkBoxVisible && logicalIndex == 0;
    if (withBox)
        CheckBoxPainter::Paint(painter, QRect(rect.left() + kCheckLeft, rect.top() + (rect.height() - kCheckSize) / 2,
                                              kCheckSize, kCheckSize),
                               m_state);
    QFont font = this->font();
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(QColor("#000000"));
    // Text starts where the cells' text does.
    const QRect textRect = rect.adjusted(withBox ? 26 : 8, 0, -2, 0);
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(title, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void CheckHeadView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_checkBoxVisible && event->button() == Qt::LeftButton && logicalIndexAt(event->pos()) == 0
        && CheckBoxRect().contains(event->pos())) {
        // Partial counts as not all, so a click on a partial box ticks everything.
        m_state = m_state == StateAll ? StateNone : StateAll;
        updateSection(0);
        emit SgnStateChanged(m_state);
        return;
    }
    // Releases elsewhere keep the base behaviour, such as section clicks.
    QHeaderView::mouseReleaseEvent(event);
}

bool CheckHeadView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_checkBoxVisible && !m_checkBoxTip.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (CheckBoxRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_checkBoxTip, viewport(), CheckBoxRect());
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

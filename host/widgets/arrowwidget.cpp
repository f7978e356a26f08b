/*
 * Draws a bubble with a small triangle pointer around one centre widget. The layout's margins
 * reserve room for the shadow band and the triangle, and paintEvent derives the bubble shape from
 * the same values. Any setter that changes direction, triangle size or shadow therefore recomputes
 * the margins. A CFloatTrigger watches the anchor and calls open or hide. The show and hide events
 * report back to the trigger so it can start or stop its timers and click watching.
 */
#include "arrowwidget.h"

#include "floattrigger.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
// This is the width in pixels of the shadow band kept on each side while the shadow is on. It is
// also the number of strokes used to paint the shadow.
const int kShadow = 6;
const int kRadius = 4;
}

// The ToolTip and frameless flags make this a separate undecorated top-level window. The trigger
// gets this widget as both its popup and its parent, so it is deleted along with the widget.
ArrowWidget::ArrowWidget(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_trigger(new CFloatTrigger(this, this))
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ArrowWidget"));
    // Without a translucent background, the area outside the rounded path and the shadow band
    // would be painted opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    updateMargins();
    connect(m_trigger, &CFloatTrigger::sgnOpen, this, &ArrowWidget::open);
    connect(m_trigger, &CFloatTrigger::sgnClose, this, &QWidget::hide);
}

void ArrowWidget::setStartPos(int startX)
{
    m_startPos = startX;
    update();
}

int ArrowWidget::startPos() const
{
    return m_startPos;
}

void ArrowWidget::setTriangleInfo(int width, int height)
{
    m_triangleWidth = width;
    m_triangleHeight = height;
    updateMargins();
}

QSize ArrowWidget::triangleSize() const
{
    return QSize(m_triangleWidth, m_triangleHeight);
}

void ArrowWidget::setDirection(int direction)
{
    // Any value other than ArrowDown becomes ArrowUp.
    m_direction = direction == ArrowDown ? ArrowDown : ArrowUp;
    updateMargins();
}

int ArrowWidget::direction() const
{
    return m_direction;
}

void ArrowWidget::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

QColor ArrowWidget::backgroundColor() const
{
    return m_background;
}

void ArrowWidget::setShadowVisible(bool visible)
{
    m_shadow = visible;
    updateMargins();
}

bool ArrowWidget::isShadowVisible() const
{
    return m_shadow;
}

void ArrowWidget::setCenterWidget(QWidget *widget)
{
    if (m_center == widget)
        return;
    // The previous centre widget is deleted. Passing nullptr only removes it.
    delete m_center;
    m_center = widget;
    if (m_center) {
        m_center->setParent(this);
        m_layout->addWidget(m_center);
        m_center->show();
    }
}

QWidget *ArrowWidget::centerWidget() const
{
    return m_center;
}

void ArrowWidget::setTriggerWidget(QWidget *anchor, int triggerMode)
{
    m_trigger->setAnchor(anchor, triggerMode);
}

QPoint ArrowWidget::arrowTip() const
{
    // Example: with start 20 and triangle width 10, the tip's x is 20 + 10/2 = 25. The tip's y
    // sits just inside the shadow band on the triangle's side.
    const int x = m_startPos + m_triangleWidth / 2;
    return m_direction == ArrowUp ? QPoint(x, shadowWidth()) : QPoint(x, height() - shadowWidth());
}

int ArrowWidget::shadowWidth() const
{
    return m_shadow ? kShadow : 0;
}

void ArrowWidget::updateMargins()
{
    const int s = shadowWidth();
    if (m_direction == ArrowUp)
        m_layout->setContentsMargins(s, s + m_triangleHeight, s, s);
    else
        m_layout->setContentsMargins(s, s, s, s + m_triangleHeight);
    update();
}

void ArrowWidget::open()
{
    QWidget *anchor = m_trigger->anchor();
    // The signal goes out before the visibility check, so the owner can move and show the bubble
    // itself. If the owner did, or there is no anchor, nothing more happens here.
    emit sgnFloatOn(anchor);
    if (isVisible() || !anchor)
        return;
    // Nobody placed it: the tip touches the anchor's middle.
    adjustSize();
    const QPoint tip = arrowTip();
    const QPoint centre = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    const QPoint target = m_direction == ArrowUp ? centre + QPoint(0, anchor->height()) : centre;
    // Example, pointing up: the tip is at (25, 6). An anchor centred at global (300, 100) with
    // height 30 gives a target of (300, 130), so the bubble moves to (275, 124).
    move(target - tip);
    show();
    raise();
}

void ArrowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int s = shadowWidth();
    // The bubble is the widget rect minus the shadow band, less the triangle height on the
    // triangle's side.
    QRectF bubble = QRectF(rect()).adjusted(s, s, -s, -s);
    if (m_direction == ArrowUp)
        bubble.setTop(bubble.top() + m_triangleHeight);
    else
        bubble.setBottom(bubble.bottom() - m_triangleHeight);

    QPainterPath path;
    path.addRoundedRect(bubble, kRadius, kRadius);
    // The triangle's left edge is clamped to the straight part of the edge, clear of the rounded
    // corners. Example: width 200 with the shadow on gives a bubble from 6 to 194, so left stays
    // within [10, 180].
    const qreal left = qBound<qreal>(bubble.left() + kRadius, m_startPos, bubble.right() - kRadius - m_triangleWidth);
    QPainterPath triangle;
    if (m_direction == ArrowUp) {
        // The base starts 1 pixel inside the bubble. The union then overlaps the rounded rect and
        // leaves no seam at the join.
        triangle.moveTo(left, bubble.top() + 1);
        triangle.lineTo(left + m_triangleWidth / 2.0, bubble.top() - m_triangleHeight);
        triangle.lineTo(left + m_triangleWidth, bubble.top() + 1);
    } else {
        triangle.moveTo(left, bubble.bottom() - 1);
        triangle.lineTo(left + m_triangleWidth / 2.0, bubble.bottom() + m_triangleHeight);
        triangle.lineTo(left + m_triangleWidth, bubble.bottom() - 1);
    }
    triangle.closeSubpath();
    path = path.united(triangle);

    if (m_shadow) {
        // The outline is stroked s times, widest first: 12 pixels at i = 6 down to 2. Alpha rises
        // 6, 9, … 21, so the overlapping strokes darken toward the edge. Half of each pen falls
        // outside the path, which fills the i-pixel shadow band.
        for (int i = s; i > 0; --i) {
            QColor shade(0, 0, 0, 6 + (s - i) * 3);
            painter.setPen(QPen(shade, i * 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
    }
    // The 1-pixel grey outline is drawn only together with the shadow.
    painter.setPen(m_shadow ? QPen(QColor(0xE5, 0xE5, 0xE5), 1) : Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawPath(path);
}

void ArrowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The trigger is told so it can start the auto-hide clock and watch for clicks elsewhere.
    m_trigger->popupShown();
}

void ArrowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_trigger->popupHidden();
}

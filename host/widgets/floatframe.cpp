/*
 * A frameless tool-tip window that holds one content widget and floats next to an anchor.
 * CFloatTrigger decides when to open and close, calling ShowFloat and HideFloat. ShowFloat sizes
 * the frame, places it at floatPoint, shows it and emits sgnFloatOn. The show and hide events feed
 * back to the trigger, and every hide also emits sgnFloatOff.
 */
#include "floatframe.h"

#include "floattrigger.h"

#include <QVBoxLayout>

CFloatFrame::CFloatFrame(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_trigger(new CFloatTrigger(this, this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("CFloatFrame"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // WA_StyledBackground lets the style sheet's background, border and radius be painted on this
    // frame.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CFloatFrame { background: #FFFFFF; border: 1px solid #E5E5E5; border-radius: 4px; }"));
    // The 1-pixel margins keep the content inside the 1-pixel border.
    m_layout->setContentsMargins(1, 1, 1, 1);
    connect(m_trigger, &CFloatTrigger::sgnOpen, this, &CFloatFrame::ShowFloat);
    connect(m_trigger, &CFloatTrigger::sgnClose, this, &CFloatFrame::HideFloat);
}

void CFloatFrame::setAnchor(QWidget *anchor, int floatPosition, int triggerMode)
{
    m_position = floatPosition;
    m_trigger->setAnchor(anchor, triggerMode);
}

QWidget *CFloatFrame::anchor() const
{
    return m_trigger->anchor();
}

int CFloatFrame::floatPosition() const
{
    return m_position;
}

int CFloatFrame::triggerMode() const
{
    return m_trigger->mode();
}

void CFloatFrame::setGap(int pixels)
{
    m_gap = pixels;
}

void CFloatFrame::setOffset(const QPoint &offset)
{
    m_offset = offset;
}

void CFloatFrame::setAutoHideMs(int ms)
{
    m_trigger->setAutoHideMs(ms);
}

void CFloatFrame::setContentWidget(QWidget *content)
{
    if (m_content == content)
        return;
    // The previous content is deleted. Passing nullptr leaves the frame empty.
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_layout->addWidget(m_content);
        m_content->show();
    }
    // adjustSize makes the frame fit the new content's size hint.
    adjustSize();
}

QWidget *CFloatFrame::contentWidget() const
{
    return m_content;
}

QPoint CFloatFrame::floatPoint() const
{
    QWidget *anchor = m_trigger->anchor();
    // With no anchor, the frame stays where it is.
    if (!anchor)
        return pos();
    // This is the anchor's rect in global coordinates, because the frame is its own window.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QSize s = size();
    // Example: an anchor at x 100 with width 80 and a frame width of 120 gives 100 + (80 − 120)/2
    // = 80.
    const int centreX = a.left() + (a.width() - s.width()) / 2;
    const int centreY = a.top() + (a.height() - s.height()) / 2;
    QPoint p;
    switch (m_position) {
    // For the left-side positions, the frame's right edge ends m_gap pixels before the anchor's
    // left edge.
    case LeftTop: p = QPoint(a.left() - m_gap - s.width(), a.top()); break;
    case LeftCenter: p = QPoint(a.left() - m_gap - s.width(), centreY); break;
    // a.bottom() + 1 is the first row below the anchor, so the bottoms align. Example: top 100 and
    // height 30 give 130, and a frame 50 tall starts at 80.
    case LeftBottom: p = QPoint(a.left() - m_gap - s.width(), a.bottom() + 1 - s.height()); break;
    case RightTop: p = QPoint(a.right() + 1 + m_gap, a.top()); break;
    case RightCenter: p = QPoint(a.right() + 1 + m_gap, centreY); break;
    case RightBottom: p = QPoint(a.right() + 1 + m_gap, a.bottom() + 1 - s.height()); break;
    case Over: p = QPoint(centreX, centreY); break;
    case BelowCenter: p = QPoint(centreX, a.bottom() + 1 + m_gap); break;
    case BelowRight: p = QPoint(a.right() + 1 - s.width(), a.bottom() + 1 + m_gap); break;
    case AboveLeft: p = QPoint(a.left(), a.top() - m_gap - s.height()); break;
    case AboveCenter: p = QPoint(centreX, a.top() - m_gap - s.height()); break;
    case AboveRight: p = QPoint(a.right() + 1 - s.width(), a.top() - m_gap - s.height()); break;
    // BelowStretch and any unknown value are placed like BelowLeft. For BelowStretch, ShowFloat
    // only changes the width.
    case BelowStretch:
    case BelowLeft:
    default: p = QPoint(a.left(), a.bottom() + 1 + m_gap); break;
    }
    // The offset is added after every case.
    return p + m_offset;
}

void CFloatFrame::ShowFloat()
{
    QWidget *anchor = m_trigger->anchor();
    // For BelowStretch the width follows the anchor. Otherwise the size hint is used, grown to at
    // least the minimum size.
    if (m_position == BelowStretch && anchor)
        resize(anchor->width(), sizeHint().height());
    else
        resize(sizeHint().expandedTo(minimumSize()));
    move(floatPoint());
    show();
    raise();
    emit sgnFloatOn(anchor);
}

void CFloatFrame::HideFloat()
{
    // Closing a frame that is already hidden does nothing.
    if (isVisible())
        hide();
}

void CFloatFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    m_trigger->popupShown();
}

void CFloatFrame::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    m_trigger->popupHidden();
    // sgnFloatOff goes out on any hide, whether it came from the trigger or from a direct hide().
    emit sgnFloatOff();
}

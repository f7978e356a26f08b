/*
 * Draws a dimming overlay over its parent page, with a white body widget placed inside it. The
 * body either has a fixed size centred in the overlay or fills the overlay less the margins, and
 * it is re-placed whenever the overlay, the size or the margins change. While the overlay is
 * shown, an event filter on the current parent keeps the overlay the parent's size. Esc, or a left
 * click outside the body, goes through requestClose, which emits the signal first and then calls
 * the virtual OnMaskClose.
 */
#include "maskclosewidget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CMaskCloseWidget::CMaskCloseWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CMaskCloseWidget"));
    setFocusPolicy(Qt::StrongFocus);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("widgetMaskBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setStyleSheet(QStringLiteral("#widgetMaskBody { background: #FFFFFF; border-radius: 4px; }"));
    // Watches the parent given here at once; later reparenting is picked up in changeEvent.
    watchParent();
    if (parent)
        setGeometry(parent->rect());
    // Starts hidden; ShowOver fits, raises and shows it.
    hide();
}

QWidget *CMaskCloseWidget::body() const
{
    return m_body;
}

void CMaskCloseWidget::setBodySize(const QSize &size)
{
    m_bodySize = size;
    placeBody();
}

QSize CMaskCloseWidget::bodySize() const
{
    return m_bodySize;
}

void CMaskCloseWidget::setBodyMargins(const QMargins &margins)
{
    m_bodyMargins = margins;
    placeBody();
}

QMargins CMaskCloseWidget::bodyMargins() const
{
    return m_bodyMargins;
}

void CMaskCloseWidget::setMaskColor(const QColor &color)
{
    m_maskColor = color;
    update();
}

QRect CMaskCloseWidget::bodyRect() const
{
    // Worked example: in an 800x600 overlay, a body size of 1000x400 is bounded to 800x400 and
    // centred at (0,100); an empty size with the default 40-pixel margins gives 720x520 at
    // (40,40).
    if (m_bodySize.isValid() && !m_bodySize.isEmpty()) {
        const QSize size = m_bodySize.boundedTo(rect().size());
        QRect area(QPoint(0, 0), size);
        area.moveCenter(rect().center());
        return area;
    }
    return rect().marginsRemoved(m_bodyMargins);
}

void CMaskCloseWidget::ShowOver(QWidget *page)
{
    if (page && parentWidget() != page) {
        // setParent hides the widget, which show() below undoes; changeEvent also calls
        // watchParent, and the equality check there makes the second call do nothing.
        setParent(page);
        watchParent();
    }
    FitToParent();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void CMaskCloseWidget::FitToParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    placeBody();
}

void CMaskCloseWidget::OnMaskClose()
{
    hide();
}

void CMaskCloseWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_maskColor);
}

void CMaskCloseWidget::mousePressEvent(QMouseEvent *event)
{
    // The body is a child, so its geometry is in the overlay's coordinates, the same as
    // event->pos(); clicks inside the body go on to the base class.
    if (event->button() == Qt::LeftButton && !m_body->geometry().contains(event->pos())) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CMaskCloseWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CMaskCloseWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

bool CMaskCloseWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden overlay does not follow resizes; ShowOver re-fits it before it is shown.
    if (watched == m_watched && event->type() == QEvent::Resize && isVisible())
        FitToParent();
    return QWidget::eventFilter(watched, event);
}

void CMaskCloseWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchParent();
    QWidget::changeEvent(event);
}

void CMaskCloseWidget::placeBody()
{
    m_body->setGeometry(bodyRect());
}

void CMaskCloseWidget::watchParent()
{
    if (m_watched == parentWidget())
        return;
    // Moves the filter from the old parent to the new one, so resizes of the page left behind stop
    // refitting the overlay.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

void CMaskCloseWidget::requestClose()
{
    // OnMaskClose is virtual, so an override replaces the default hide; the signal still goes out
    // first.
    emit sgnMaskCloseRequested();
    OnMaskClose();
}

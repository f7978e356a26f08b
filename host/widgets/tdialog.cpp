/*
 * Builds a frameless dialog with its own title bar above a content widget. The title bar's mouse
 * events pass through eventFilter, which moves the dialog while the left button is held. When the
 * dialog is shown modally with a parent, showEvent creates a translucent mask as a child of the
 * parent's window, once, and reuses it on later shows. The same filter keeps the mask sized to
 * that window, hideEvent hides it, and the destructor deletes it.
 */
#include "tdialog.h"

#include "widgetlook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

CTDialog::CTDialog(QWidget *parent, bool hasTitleFrame)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CTDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(WidgetLook::dialogStyle());

    auto *outer = new QVBoxLayout(this);
    // Leaves a 1-pixel inset around the bar and the content.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("widgetTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(44);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(20, 0, 12, 0);
    m_title = new QLabel(m_titleBar);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_close = new QPushButton(m_titleBar);
    m_close->setObjectName(QStringLiteral("pbtnTitleClose"));
    m_close->setFixedSize(24, 24);
    m_close->setIcon(WidgetLook::closeIcon());
    m_close->setIconSize(QSize(12, 12));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default otherwise, and Enter would then press close.
    m_close->setAutoDefault(false);
    m_close->setToolTip(QStringLiteral("关闭"));
    bar->addWidget(m_title, 1);
    bar->addWidget(m_close);
    // Routes the bar's mouse events to eventFilter for dragging.
    m_titleBar->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("widgetContent"));
    outer->addWidget(m_titleBar);
    outer->addWidget(m_content, 1);

    setTitleFrameVisible(hasTitleFrame);
}

CTDialog::~CTDialog()
{
    // The mask is a child of the parent's window, not of the dialog, so it is not deleted along
    // with the dialog; the QPointer is null if that window already deleted it.
    delete m_mask;
}

void CTDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The mask covers the parent's top-level window, not just the parent widget.
    QWidget *under = parentWidget() ? parentWidget()->window() : nullptr;
    // There is no mask without a parent, for a non-modal show, or when that window is the dialog
    // itself.
    if (!under || !isModal() || under == this)
        return;
    if (!m_mask) {
        m_mask = new QWidget(under);
        m_mask->setObjectName(QStringLiteral("dialogMask"));
        m_mask->setAttribute(Qt::WA_StyledBackground);
        // The mask never takes mouse input itself.
        m_mask->setAttribute(Qt::WA_TransparentForMouseEvents);
        // An alpha of 102 out of 255 is about 40 % black.
        m_mask->setStyleSheet(QStringLiteral("#dialogMask { background: rgba(0, 0, 0, 102); }"));
        under->installEventFilter(this);
    }
    // Geometry is refreshed on each show, since the window may have been resized while the dialog
    // was hidden.
    m_mask->setGeometry(under->rect());
    // Raises the mask above the window's other children.
    m_mask->raise();
    m_mask->show();
}

void CTDialog::hideEvent(QHideEvent *event)
{
    if (m_mask)
        m_mask->hide();
    QDialog::hideEvent(event);
}

void CTDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString CTDialog::title() const
{
    return m_title->text();
}

void CTDialog::setTitleFrameVisible(bool visible)
{
    m_titleBar->setVisible(visible);
}

bool CTDialog::isTitleFrameVisible() const
{
    // isHidden reports the bar's own flag even while the dialog itself is not shown, unlike
    // isVisible.
    return !m_titleBar->isHidden();
}

QWidget *CTDialog::contentWidget() const
{
    return m_content;
}

bool CTDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the mask covering its window when that window is resized.
    if (m_mask && watched == m_mask->parentWidget() && event->type() == QEvent::Resize)
        m_mask->setGeometry(m_mask->parentWidget()->rect());
    if (watched == m_titleBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // Offset from the frame's corner to the cursor: a frame at (100,100) pressed at
                // (130,110) gives (30,10), so a move to (200,150) places the frame at (170,140)
                // and the grabbed point stays under the cursor.
                m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging)
                move(static_cast<QMouseEvent *>(event)->globalPos() - m_dragOffset);
            break;
        case QEvent::MouseButtonRelease:
            // Releasing any button ends the drag.
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    // The event is never consumed here, so the bar and the window still receive it.
    return QDialog::eventFilter(watched, event);
}

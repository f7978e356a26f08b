/*
 * An overlay that covers its parent. It filters the parent's resize events and refits in
 * showEvent, so its geometry tracks the parent's rect. It raises itself above siblings when shown,
 * and mouse events pass through it to the widgets beneath.
 */
#include "bgtiplabel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

CBgTipLabel::CBgTipLabel(QWidget *parent)
    : QWidget(parent)
    , m_image(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("CBgTipLabel"));
    // Clicks and hovers reach the list or table underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setObjectName(QStringLiteral("labelTipImage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("labelTipText"));
    m_text->setAlignment(Qt::AlignCenter);
    // Plain text format keeps markup-like text from being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: #999999; font-size: 14px;"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_image);
    layout->addWidget(m_text);
    layout->addStretch(1);
    // Only the parent given here is watched for resizes.
    if (parent)
        parent->installEventFilter(this);
}

void CBgTipLabel::SetTip(const QString &imagePath, const QString &text)
{
    SetImage(imagePath);
    SetText(text);
}

void CBgTipLabel::SetImage(const QString &imagePath)
{
    m_image->setPixmap(QPixmap(imagePath));
    // An empty path hides the image label, so no blank picture space sits above the text.
    m_image->setVisible(!imagePath.isEmpty());
}

void CBgTipLabel::SetText(const QString &text)
{
    m_text->setText(text);
}

QString CBgTipLabel::Text() const
{
    return m_text->text();
}

bool CBgTipLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitParent();
    return QWidget::eventFilter(watched, event);
}

void CBgTipLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitParent();
    // Raising puts the overlay above siblings created after it, such as the list's own contents.
    raise();
}

void CBgTipLabel::fitParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

/*
 * Paints a fixed-size 32x18 pill switch. QAbstractButton toggles the checked state on click, and
 * paintEvent draws the track colour and knob side from isChecked and isEnabled.
 */
#include "ui/advance/switchstatebutton.h"

#include <QPainter>

CSwitchStateButton::CSwitchStateButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A fixed size stops layouts from stretching the pill.
    setFixedSize(sizeHint());
}

QSize CSwitchStateButton::sizeHint() const
{
    return QSize(32, 18);
}

void CSwitchStateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? QColor(0x0A, 0x5A, 0xE2) : QColor(0xC8, 0xCC, 0xD2);
    // A disabled switch keeps its colour but fades it.
    if (!isEnabled())
        fill.setAlpha(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits 2 pixels inside the track: a 17-pixel track height gives a 13-pixel knob.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

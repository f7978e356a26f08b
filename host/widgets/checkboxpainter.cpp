/*
 * Paints one check box state into a rect. It picks a picture for the state from the resources,
 * tries a second resource prefix when the first is missing, and scales the picture into the rect.
 * If neither picture loads, it draws a rounded box, filled for ticked and partly ticked, with a
 * white tick or dash. The painter is saved and restored on both paths.
 */
#include "host/widgets/checkboxpainter.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap picture(int state)
{
    // Any state other than 1 or 2 uses the unticked picture.
    const char *name = state == CheckBoxPainter::Checked            ? "checkbox.png"
                       : state == CheckBoxPainter::PartiallyChecked ? "checkbox_indeterminate.png"
                                                                    : "checkbox_normal.png";
    // The host's own picture first, then the plug-in's copy.
    QPixmap image(QStringLiteral(":/Res/Imgs/") + QLatin1String(name));
    if (image.isNull())
        image = QPixmap(QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/") + QLatin1String(name));
    return image;
}
} // namespace

void CheckBoxPainter::Paint(QPainter *painter, const QRect &rect, int state)
{
    const QPixmap image = picture(state);
    painter->save();
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(rect, image);
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const bool filled = state != Unchecked;
    painter->setPen(filled ? QColor("#0A5AE2") : QColor("#C0C4CC"));
    painter->setBrush(filled ? QColor("#0A5AE2") : QColor("#FFFFFF"));
    // The half-pixel inset puts the 1-pixel pen on pixel centres, so the border is crisp.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->setPen(QPen(Qt::white, 2));
    if (state == Checked)
    {
        // Example: for rect (0, 0, 16, 16), right and bottom are 15 and center y is 7. The tick
        // runs (3.5, 7.5), then (6.5, 11.5), then (12, 4).
        const QPointF tick[] = {QPointF(rect.left() + 3.5, rect.center().y() + 0.5),
                                QPointF(rect.left() + 6.5, rect.bottom() - 3.5),
                                QPointF(rect.right() - 3, rect.top() + 4)};
        painter->drawPolyline(tick, 3);
    }
    else if (state == PartiallyChecked)
        painter->drawLine(QPointF(rect.left() + 4, rect.center().y() + 0.5),
                          QPointF(rect.right() - 3, rect.center().y() + 0.5));
    painter->restore();
}

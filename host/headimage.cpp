/*
 * Makes kSize-square head pictures in two ways. fromFile reads a local picture, crops the centred
 * square and scales it smoothly; it gives a null pixmap when the source is empty or cannot be
 * read. initials paints a rounded square in one of eight colours, picked from the hash of the id,
 * and draws one white character of the name (or the id) in the middle.
 */
#include "host/headimage.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QUrl>

namespace HeadImage {

QPixmap fromFile(const QString &source)
{
    if (source.isEmpty())
        return QPixmap();
    const QUrl url(source);
    const QString file = url.isLocalFile() ? url.toLocalFile() : source;
    QImageReader reader(file);
    // Applies the orientation stored in the picture's metadata, so a rotated photo is cropped
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    // Square crop from the middle, then the standard size.
    const int side = qMin(image.width(), image.height());
    // Example: a 300x200 picture gives side 200, a crop from x=50, y=0, then a 64x64 scale.
    image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
                .scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(image);
}

QPixmap initials(const QString &id, const QString &name)
{
    static const QColor palette[] = {
        QColor(0x3D, 0x7E, 0xF0), QColor(0x2B, 0xB6, 0x73), QColor(0xF5, 0x9A, 0x23), QColor(0xE8, 0x5C, 0x5C),
        QColor(0x8E, 0x6C, 0xEF), QColor(0x1F, 0xA8, 0xC9), QColor(0xD9, 0x6A, 0xB5), QColor(0x5B, 0x8C, 0x5A),
    };
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    // The hash modulo the eight colours means an id keeps its colour on every call.
    painter.setBrush(palette[qHash(id) % (sizeof(palette) / sizeof(palette[0]))]);
    painter.drawRoundedRect(QRectF(0, 0, kSize, kSize), 8, 8);
    // Blank or whitespace-only names fall back to the id's first character.
    const QString source = name.trimmed().isEmpty() ? id : name.trimmed();
    // One character, whole even when it is outside the basic plane.
    QString letter = source.left(source.size() > 1 && source.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, letter);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace HeadImage

/*
 * Draws fixed test pictures. Poster centres lines of bold text on a light band over a red
 * background with a yellow foot. Photo draws a sky-and-grass gradient with circles placed by a
 * fixed seed, so it contains no text and is identical on each call for a given size.
 */
#include "testposters.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace TestPosters {

QImage Poster(const QStringList &lines, int pixelSize, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0xC6, 0x28, 0x28));
    // The yellow strip covers the bottom fifth.
    painter.fillRect(QRect(0, size.height() * 4 / 5, size.width(), size.height() / 5), QColor(0xFF, 0xC1, 0x07));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Lines are pitched at one and a half font heights.
    const int lineHeight = metrics.height() * 3 / 2;
    // The band is lines+1 pitches tall, leaving half a pitch above and below. For 2 lines, a pitch
    // of 100 and a height of 720, the band spans 210 to 510, centred on 360.
    const QRect band(size.width() / 20, (size.height() - lineHeight * lines.size()) / 2 - lineHeight / 2,
                     size.width() * 9 / 10, lineHeight * (lines.size() + 1));
    painter.fillRect(band, QColor(0xFF, 0xF8, 0xE1));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x21, 0x21, 0x21));
    for (int i = 0; i < lines.size(); ++i) {
        const QRect line(band.left(), band.top() + lineHeight / 2 + i * lineHeight, band.width(), lineHeight);
        painter.drawText(line, Qt::AlignCenter, lines.at(i));
    }
    return image;
}

QImage Photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x90, 0xCA, 0xF9));
    sky.setColorAt(0.6, QColor(0xE3, 0xF2, 0xFD));
    // The step from 0.6 to 0.61 makes a near-sharp horizon between sky and grass.
    sky.setColorAt(0.61, QColor(0x66, 0xBB, 0x6A));
    sky.setColorAt(1, QColor(0x2E, 0x7D, 0x32));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fixed seed gives the same circles on every call.
    QRandomGenerator rng(7);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(rng.bounded(360)), 90 + int(rng.bounded(120)), 150 + int(rng.bounded(100))));
        const int w = 12 + int(rng.bounded(size.width() / 8));
        // Circles start only in the lower two fifths, on the grass.
        painter.drawEllipse(int(rng.bounded(size.width())), size.height() * 3 / 5 + int(rng.bounded(size.height() * 2 / 5)),
                            w, w);
    }
    return image;
}

} // namespace TestPosters

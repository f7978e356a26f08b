/*
 * Builds pictures for the QR tests at run time. SymbolImage rasterises a ZXing symbol with a quiet
 * zone, and QrSymbol enlarges it. BusyPicture draws a noisy background from the caller's random
 * generator, so the same seed and style give the same picture. WithSymbol pastes a symbol onto
 * such a picture, and Save writes the result in a chosen format and quality. WriteQrPng stands
 * apart: it relies on the writer's own margin and writes straight to a PNG.
 */
#include "testpictures.h"

#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace TestPictures {

QImage SymbolImage(ZXing::BarcodeFormat format, const std::string &text, int width, int height, int eccLevel,
                   QRgb ink)
{
    // The margin is set to 0 so that the writer adds none; the quiet zone is drawn by hand below,
    // with a width that depends on the format.
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(format).setMargin(0).setEccLevel(eccLevel).encode(text, width, height);
    const int quiet = format == ZXing::BarcodeFormat::QRCode ? 4 : 2;
    // For example, a 21-module QR code becomes a 29×29 image (21 + 2·4), and a non-QR symbol gets
    // 2 pixels on each side.
    QImage image(bits.width() + 2 * quiet, bits.height() + 2 * quiet, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                image.setPixel(x + quiet, y + quiet, ink);
    return image;
}

QImage QrSymbol(int modulePx, const std::string &text)
{
    const QImage one = SymbolImage(ZXing::BarcodeFormat::QRCode, text);
    // FastTransformation keeps module edges hard. The quiet zone is scaled too: 29 px at modulePx
    // 4 gives 116 px.
    return one.scaled(one.size() * modulePx, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool WriteQrPng(const QString &file, const QString &text)
{
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(4);
    // Here the margin of 4 is already inside the matrix, so the image takes the matrix size
    // directly.
    const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 240, 240);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image.save(file, "PNG");
}

BusyStyle BusyStyle::Sale()
{
    // The fields are in order: shapes, lines, fontDivisor, text, noise.
    return BusyStyle{40, 5, 30, QStringLiteral("Weekend sale %1: scan, share and win a prize!"), 8};
}

BusyStyle BusyStyle::Notice()
{
    return BusyStyle{60, 11, 40, QStringLiteral("Group notice %1: the meeting moves to Friday, bring your slides."), 6};
}

QImage BusyPicture(QSize size, QRandomGenerator &rng, const BusyStyle &style)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < style.shapes; ++i) {
        painter.setBrush(QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(256)), int(rng.bounded(256))));
        // The +1 keeps the bound at 1 or more for narrow pictures. At width 400, w ranges from 10
        // to 110, and each ellipse is two thirds as tall as it is wide.
        const int w = 10 + int(rng.bounded(size.width() / 4 + 1));
        painter.drawEllipse(int(rng.bounded(size.width())), int(rng.bounded(size.height())), w, w * 2 / 3);
    }
    QFont font = painter.font();
    // Text is never smaller than 8 px. A Sale picture 480 high gets 16 px text (480 / 30).
    font.setPixelSize(qMax(8, size.height() / style.fontDivisor));
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 1; line <= style.lines; ++line)
        painter.drawText(size.width() / 20, line * size.height() / (style.lines + 2), style.text.arg(line));
    // Painting must end before the pixels are changed directly through scanLine.
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // n is uniform in [-noise, noise], so -8 to 8 for Sale. The same n goes to all three
            // channels, and qBound clamps each channel to 0–255.
            const int n = int(rng.bounded(2 * style.noise + 1)) - style.noise;
            row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255),
                          qBound(0, qBlue(row[x]) + n, 255));
        }
    }
    return image;
}

QImage WithSymbol(QImage picture, const QImage &symbol, QPoint at, qreal angle)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the symbol's centre before rotating makes the turn happen around that centre;
    // `at` stays the top-left corner of the unturned symbol.
    painter.translate(at + QPoint(symbol.width() / 2, symbol.height() / 2));
    painter.rotate(angle);
    painter.drawImage(-symbol.width() / 2, -symbol.height() / 2, symbol);
    return picture;
}

bool Save(const QImage &image, const QString &path, const QByteArray &format, int quality, bool progressive)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // Returns false when the writer cannot write the file or the format.
    return writer.write(image);
}

} // namespace TestPictures

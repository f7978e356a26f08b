#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <ZXing/BarcodeFormat.h>

#include <string>

class QRandomGenerator;

// Pictures made at run time for the QR tests and the QR benchmark.
namespace TestPictures {

// A symbol from ZXing's writer, one pixel per module, in ink on white, with its quiet zone
// (4 modules for QR codes, 2 for the others). eccLevel -1: the writer's default.
QImage SymbolImage(ZXing::BarcodeFormat format, const std::string &text, int width = 0, int height = 0,
                   int eccLevel = -1, QRgb ink = qRgb(0, 0, 0));
// A QR code with modules of modulePx pixels.
QImage QrSymbol(int modulePx, const std::string &text = "https://group.example.com/join?code=7f3a91c2");

// Writes a PNG picture of a QR code of the text, 240 pixels wide with its quiet zone, as a
// phone would send it.
bool WriteQrPng(const QString &file, const QString &text);

// How busy a generated picture is.
struct BusyStyle
{
    int shapes;         // ellipses over the gradient
    int lines;          // lines of text
    int fontDivisor;    // text height: picture height / fontDivisor
    QString text;       // one line, "%1": its number
    int noise;          // sensor noise: up to this much on each channel, either way

    static BusyStyle Sale();   // a poster: few shapes, large text, strong noise
    static BusyStyle Notice(); // a notice: many shapes, small text, light noise
};

// Something like a photo or a busy screenshot: gradient, shapes, text and sensor noise.
QImage BusyPicture(QSize size, QRandomGenerator &rng, const BusyStyle &style);
// The picture with the symbol drawn at a point (its top-left corner), turned by angle degrees
// around its centre.
QImage WithSymbol(QImage picture, const QImage &symbol, QPoint at, qreal angle = 0);
// Writes the picture in a Qt format ("jpeg", "png", ...).
bool Save(const QImage &image, const QString &path, const QByteArray &format, int quality,
          bool progressive = false);

} // namespace TestPictures

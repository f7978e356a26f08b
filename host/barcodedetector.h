#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Finds QR codes in pictures with ZXing. Only the QR format is searched: the other
// detectors cost time, and some of them (MicroQR in the distribution build, which keeps
// its assertions) abort the process on certain pictures. Reentrant.
class CBarcodeDetector
{
public:
    // The smallest QR code has 21 modules a side.
    static constexpr int MinSide = 21;

    static bool HasQrCode(const QImage &gray);
    // Unreadable, broken or hostile files hold no QR code.
    static bool HasQrCodeFile(const QString &file);

    // The decoded texts of the QR codes in the picture (at most MaxSymbols), in reading
    // order; empty when none is found or the file cannot be read.
    static constexpr int MaxSymbols = 8;
    static QStringList QrTexts(const QImage &gray);
    static QStringList QrTextsFile(const QString &file);
};

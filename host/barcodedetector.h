#pragma once

#include <QImage>
#include <QString>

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
};

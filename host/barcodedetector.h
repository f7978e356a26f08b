#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Finds QR codes in pictures with ZXing. Only the QR format is searched: the other
// detectors cost time, and some of them (MicroQR in the distribution build, which keeps
// its assertions) abort the process on certain pictures. Small pictures (thumbnails) where
// nothing is found but three finder patterns sit as in a code are read a second time, the
// area enlarged (QrThumbnail): ZXing misses codes with modules under about two pixels. Reentrant.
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

namespace QKaUtils {

// True when the picture file holds a readable QR code. Missing, unreadable, broken or
// hostile files give false. Safe to call from any thread.
bool IsBarcodeFile(const QString &file);
// The texts of the QR codes in the picture (up to eight), empty when it holds none that can
// be read. Slower than IsBarcodeFile: only for callers that judge the contents.
QStringList BarcodeTexts(const QString &file);

} // namespace QKaUtils

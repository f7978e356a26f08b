#include "host/barcodedetector.h"

#include "host/grayimagereader.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

namespace {

const ZXing::DecodeHints &qrHints()
{
    // tryHarder finds small codes in thumbnails; rotation and downscaled passes add time
    // without finding more QR codes (the QR finder is rotation invariant).
    static const ZXing::DecodeHints hints = ZXing::DecodeHints()
                                                .setFormats(ZXing::BarcodeFormat::QRCode)
                                                .setTryHarder(true)
                                                .setTryRotate(false)
                                                .setTryDownscale(false)
                                                .setMaxNumberOfSymbols(1);
    return hints;
}

bool usable(const QImage &gray)
{
    return gray.format() == QImage::Format_Grayscale8 && gray.width() >= CBarcodeDetector::MinSide
        && gray.height() >= CBarcodeDetector::MinSide;
}

} // namespace

bool CBarcodeDetector::HasQrCode(const QImage &gray)
{
    if (!usable(gray))
        return false;
    try {
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    gray.bytesPerLine());
        return ZXing::ReadBarcode(view, qrHints()).isValid();
    } catch (...) {
        // Out of memory or a decoder fault: no verdict is better than taking the host down.
        return false;
    }
}

bool CBarcodeDetector::HasQrCodeFile(const QString &file)
{
    CGrayImageReader reader(file);
    return HasQrCode(reader.read());
}

QStringList CBarcodeDetector::QrTexts(const QImage &gray)
{
    QStringList texts;
    if (!usable(gray))
        return texts;
    try {
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    gray.bytesPerLine());
        const ZXing::DecodeHints hints = ZXing::DecodeHints(qrHints()).setMaxNumberOfSymbols(MaxSymbols);
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                texts.append(QString::fromStdWString(result.text()));
        }
    } catch (...) {
        texts.clear();
    }
    return texts;
}

QStringList CBarcodeDetector::QrTextsFile(const QString &file)
{
    CGrayImageReader reader(file);
    return QrTexts(reader.read());
}

bool QKaUtils::IsBarcodeFile(const QString &file)
{
    return CBarcodeDetector::HasQrCodeFile(file);
}

QStringList QKaUtils::BarcodeTexts(const QString &file)
{
    return CBarcodeDetector::QrTextsFile(file);
}

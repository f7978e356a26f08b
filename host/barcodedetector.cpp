#include "host/barcodedetector.h"

#include "host/grayimagereader.h"
#include "host/qkautils.h"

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

} // namespace

bool CBarcodeDetector::HasQrCode(const QImage &gray)
{
    if (gray.format() != QImage::Format_Grayscale8 || gray.width() < MinSide || gray.height() < MinSide)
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

bool QKaUtils::IsBarcodeFile(const QString &file)
{
    return CBarcodeDetector::HasQrCodeFile(file);
}

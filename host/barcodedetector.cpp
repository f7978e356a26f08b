#include "host/barcodedetector.h"

#include "host/grayimagereader.h"
#include "host/qrthumbnail.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>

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

ZXing::ImageView viewOf(const QImage &gray)
{
    return ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                            gray.bytesPerLine());
}

bool anyValid(const ZXing::Results &results)
{
    return std::any_of(results.cbegin(), results.cend(), [](const ZXing::Result &r) { return r.isValid(); });
}

// The picture as it is first; then, for small pictures whose finder patterns are laid out as a
// code's, their area enlarged. Only a decoded code counts, so the second reading cannot
// turn photo texture into a code.
template<typename Read>
ZXing::Results readCascade(const QImage &gray, const Read &read)
{
    auto found = read(gray);
    if (anyValid(found))
        return found;
    const QRect area = QrThumbnail::FinderArea(gray);
    if (area.isEmpty())
        return found;
    const QImage larger = QrThumbnail::SharpUpscale(gray, area, QrThumbnail::UpscaleFactor);
    if (larger.isNull())
        return found;
    return read(larger);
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
        const auto read = [](const QImage &image) { return ZXing::ReadBarcodes(viewOf(image), qrHints()); };
        return anyValid(readCascade(gray, read));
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
        const ZXing::DecodeHints hints = ZXing::DecodeHints(qrHints()).setMaxNumberOfSymbols(MaxSymbols);
        const auto read = [&hints](const QImage &image) { return ZXing::ReadBarcodes(viewOf(image), hints); };
        for (const ZXing::Result &result : readCascade(gray, read)) {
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

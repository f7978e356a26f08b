// The picture reader of the QR check: any file reads as a gray image within the bounds, or as
// an error, never a crash nor an allocation beyond the bounds. The finder scan and the enlarged
// copy of small pictures take any pixels, and the area they mark lies inside the picture.

#include "fuzz/fuzzinput.h"
#include "host/grayimagereader.h"
#include "host/qrthumbnail.h"

#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::EnsureApp("fuzz_grayimage");
    const QString path = FuzzInput::AsFile("qka-fuzz-gray", data, size);
    if (path.isEmpty())
        return 0;
    CGrayImageReader reader(path);
    const QImage image = reader.read();
    if (!image.isNull()
        && (image.format() != QImage::Format_Grayscale8 || image.width() > CGrayImageReader::MaxSide
            || image.height() > CGrayImageReader::MaxSide || reader.error() != CGrayImageReader::NoError))
        __builtin_trap();
    if (image.isNull())
        return 0;
    const QRect area = QrThumbnail::FinderArea(image);
    if (area.isEmpty())
        return 0;
    if (!image.rect().contains(area))
        __builtin_trap();
    const QImage larger = QrThumbnail::SharpUpscale(image, area, QrThumbnail::UpscaleFactor);
    if (larger.size() != area.size() * QrThumbnail::UpscaleFactor)
        __builtin_trap();
    return 0;
}

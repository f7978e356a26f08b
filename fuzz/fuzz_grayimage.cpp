// The picture reader of the QR check: any file reads as a gray image within the bounds, or as
// an error, never a crash nor an allocation beyond the bounds.

#include "fuzz/fuzzinput.h"
#include "host/grayimagereader.h"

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
    return 0;
}

#pragma once

#include <QImage>
#include <QRect>

// Help for QR codes too small for ZXing to find at their own size (modules of 1.5 to 2.5
// pixels, as in thumbnails): a cheap scan for three finder patterns laid out as a QR code's,
// and a sharpening upscale of the area they mark, to be read again. Reentrant.
namespace QrThumbnail {

// Pictures with a longer side than this are not scanned: their codes have modules large
// enough for the first reading, and an upscaled copy would cost too much.
constexpr int MaxSide = 720;
constexpr int UpscaleFactor = 3;

// The part of the Format_Grayscale8 picture that holds every trio of finder-pattern-like
// marks in a QR code's layout (with room for the code around them); empty when there is none.
QRect FinderArea(const QImage &gray);

// The area of the picture enlarged factor times with a sharpening cubic filter (Keys,
// a = -1), so that one-pixel gaps between dark modules stay light.
QImage SharpUpscale(const QImage &gray, const QRect &area, int factor);

} // namespace QrThumbnail

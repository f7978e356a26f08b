#pragma once

#include <QImage>
#include <QString>

#include <opencv2/core/mat.hpp>

// Turns picture files and images into the 8-bit BGR pixels the text reader works on.
namespace PictureFile {

// The bounds of the host's picture reader: a file or a claimed size beyond them is refused
// before any pixel buffer is allocated.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
constexpr qint64 MaxPixels = 50 * 1000 * 1000;
constexpr int MaxSide = 30000;
// Larger pictures are decoded (or scaled) down to this long side: enough for glyphs of 28 px in
// a phone screenshot, and memory stays bounded. Never a halving of ordinary pictures.
constexpr int WorkingSide = 2560;

// The file decoded in colour, or an empty matrix and a reason. Reentrant.
cv::Mat Read(const QString &file, QString *error);
// The image's pixels as BGR, scaled down to WorkingSide when larger.
cv::Mat FromImage(const QImage &image);

} // namespace PictureFile

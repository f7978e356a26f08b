/*
 * Decodes picture files and Qt images to 8-bit BGR matrices. Read checks the file's existence, its
 * byte size and the header's dimensions before any pixels are decoded, asks the decoder for a
 * reduced size when the picture is large, and hands the image to FromImage. FromImage converts to
 * RGB888, scales down again if still larger than WorkingSide, and swaps the channels to BGR.
 */
#include "vision/picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace PictureFile {

namespace {

QSize workingSize(QSize size)
{
    // 4000x3000 becomes 2560x1920; expandedTo keeps a very thin picture such as 30000x1 from
    // scaling to a zero height.
    if (std::max(size.width(), size.height()) <= WorkingSide)
        return size;
    return size.scaled(WorkingSide, WorkingSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

cv::Mat Read(const QString &file, QString *error)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        *error = QStringLiteral("no such file");
        return {};
    }
    if (info.size() > MaxFileBytes) {
        *error = QStringLiteral("file too large");
        return {};
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open: %1").arg(in.errorString());
        return {};
    }
    // Reading at most one byte past the limit catches a file that grew since the size check,
    // without reading all of it.
    QByteArray data = in.read(MaxFileBytes + 1);
    if (data.size() > MaxFileBytes) {
        *error = QStringLiteral("file too large");
        return {};
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *error = QStringLiteral("not a picture: %1").arg(reader.errorString());
        return {};
    }
    // Sides within MaxSide can still exceed MaxPixels (10000x10000 is 100 million), so the product
    // is checked too, in 64 bits.
    if (size.width() > MaxSide || size.height() > MaxSide || qint64(size.width()) * size.height() > MaxPixels) {
        *error = QStringLiteral("picture too large: %1x%2").arg(size.width()).arg(size.height());
        return {};
    }
    const QSize wanted = workingSize(size);
    if (wanted != size)
        reader.setScaledSize(wanted); // JPEG decodes straight at a smaller scale
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("broken picture: %1").arg(reader.errorString());
        return {};
    }
    return FromImage(image);
}

cv::Mat FromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // After this conversion the view below can assume three bytes per pixel.
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const QSize wanted = workingSize(rgb.size());
    if (wanted != rgb.size())
        rgb = rgb.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The view borrows rgb's bytes with bytesPerLine as its step, since Qt pads rows; cvtColor
    // writes a new matrix, so the result does not depend on rgb.
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

} // namespace PictureFile

#include "host/grayimagereader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

namespace {

// Progressive files with more scans than this are refused: each scan costs a pass over
// the whole coefficient buffer, so a crafted file could otherwise spin for minutes.
constexpr int MaxProgressiveScans = 500;
// Bound on libjpeg's own buffers (progressive files keep every coefficient).
constexpr long MaxJpegMemory = 256L * 1024 * 1024;

enum JpegStatus { JpegOk, JpegTooLarge, JpegUnsupported, JpegInvalid };

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Plain data only: libjpeg errors leave the decode functions below through longjmp,
// which must never skip a destructor.
struct JpegDecode
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_progress_mgr progress;
    bool created;
};

void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager *>(info->err)->jump, 1);
}

// Warnings such as "premature end of data" are expected for broken files; stay quiet.
void onJpegMessage(j_common_ptr) {}

void onJpegProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->progressive_mode && decompress->input_scan_number > MaxProgressiveScans)
        onJpegError(info);
}

// Reads the header and sets up a grayscale (and maybe halved) output. On any status
// but JpegOk the caller still calls jpegEnd.
JpegStatus jpegBegin(JpegDecode *d, const unsigned char *data, unsigned long size)
{
    d->info.err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = onJpegError;
    d->error.pub.output_message = onJpegMessage;
    if (setjmp(d->error.jump))
        return JpegInvalid;
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->progress.progress_monitor = onJpegProgress;
    d->info.progress = &d->progress;
    d->info.mem->max_memory_to_use = MaxJpegMemory;
    jpeg_mem_src(&d->info, data, size);
    jpeg_read_header(&d->info, TRUE);

    const JDIMENSION w = d->info.image_width;
    const JDIMENSION h = d->info.image_height;
    if (w > JDIMENSION(CGrayImageReader::MaxSide) || h > JDIMENSION(CGrayImageReader::MaxSide)
        || qint64(w) * qint64(h) > CGrayImageReader::MaxPixels)
        return JpegTooLarge;
    switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default: // CMYK, YCCK: libjpeg has no direct gray output for them
        return JpegUnsupported;
    }
    d->info.out_color_space = JCS_GRAYSCALE;
    if (qMax(w, h) >= JDIMENSION(CGrayImageReader::HalvingSide)) {
        d->info.scale_num = 1;
        d->info.scale_denom = 2;
    }
    jpeg_calc_output_dimensions(&d->info);
    return JpegOk;
}

JpegStatus jpegRead(JpegDecode *d, unsigned char *bits, int bytesPerLine)
{
    if (setjmp(d->error.jump))
        return JpegInvalid;
    jpeg_start_decompress(&d->info);
    constexpr int Batch = 8;
    JSAMPROW rows[Batch];
    while (d->info.output_scanline < d->info.output_height) {
        const JDIMENSION first = d->info.output_scanline;
        const JDIMENSION count = qMin<JDIMENSION>(Batch, d->info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + size_t(first + i) * size_t(bytesPerLine);
        if (jpeg_read_scanlines(&d->info, rows, count) == 0)
            return JpegInvalid; // cannot happen with a memory source; never spin
    }
    return JpegOk;
}

void jpegEnd(JpegDecode *d)
{
    if (d->created)
        jpeg_destroy_decompress(&d->info);
    d->created = false;
}

bool withinBounds(const QSize &size)
{
    return size.width() <= CGrayImageReader::MaxSide && size.height() <= CGrayImageReader::MaxSide
        && qint64(size.width()) * size.height() <= CGrayImageReader::MaxPixels;
}

} // namespace

CGrayImageReader::CGrayImageReader(const QString &file)
    : m_file(file)
{
}

bool CGrayImageReader::HasJpegMagic(const QByteArray &head)
{
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

QImage CGrayImageReader::read()
{
    m_error = NoError;
    const QFileInfo info(m_file);
    if (!info.isFile()) {
        m_error = FileError;
        return {};
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = FileError;
        return {};
    }
    const qint64 size = file.size();
    if (size > MaxFileBytes) {
        m_error = TooLarge;
        return {};
    }
    // Exactly the size: read(max) would allocate the whole bound first.
    const QByteArray data = file.read(size);
    if (data.isEmpty()) {
        m_error = file.error() == QFileDevice::NoError ? UnsupportedFormat : FileError;
        return {};
    }
    return HasJpegMagic(data) ? readJpeg(data) : readWithQt(data);
}

QImage CGrayImageReader::readJpeg(const QByteArray &data)
{
    JpegDecode decode{};
    JpegStatus status = jpegBegin(&decode, reinterpret_cast<const unsigned char *>(data.constData()),
                                  static_cast<unsigned long>(data.size()));
    QImage image;
    if (status == JpegOk) {
        image = QImage(int(decode.info.output_width), int(decode.info.output_height), QImage::Format_Grayscale8);
        if (image.isNull())
            status = JpegTooLarge;
        else
            status = jpegRead(&decode, image.bits(), image.bytesPerLine());
    }
    jpegEnd(&decode);

    switch (status) {
    case JpegOk:
        return image;
    case JpegUnsupported: // colour spaces libjpeg cannot turn into gray: Qt converts them
        return readWithQt(data);
    case JpegTooLarge:
        m_error = TooLarge;
        return {};
    case JpegInvalid:
        break;
    }
    m_error = InvalidData;
    return {};
}

QImage CGrayImageReader::readWithQt(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !withinBounds(claimed)) {
        m_error = TooLarge;
        return {};
    }
    QImage image;
    if (!reader.read(&image)) {
        m_error = reader.error() == QImageReader::UnsupportedFormatError ? UnsupportedFormat : InvalidData;
        return {};
    }
    if (!withinBounds(image.size())) {
        m_error = TooLarge;
        return {};
    }
    if (image.hasAlphaChannel()) {
        // Transparent pixels often hold black: show the picture on white, as a viewer would.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    if (qMax(image.width(), image.height()) >= HalvingSide)
        image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image = image.convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        m_error = TooLarge;
    return image;
}

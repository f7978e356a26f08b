#pragma once

#include <QImage>
#include <QString>

// Reads a picture file as an 8-bit grayscale image, ready for symbol detection.
// JPEG (told by its magic bytes, whatever the file is called) is decoded straight to
// gray by libjpeg, at half size when the long side is HalvingSide or more; any other
// format goes through QImageReader, halved the same way without smoothing. Missing,
// truncated, corrupt or hostile files give a null image and an error; never a crash.
// Reentrant: one reader per thread.
class CGrayImageReader
{
public:
    enum Error {
        NoError,
        FileError,         // missing, a directory, unreadable
        TooLarge,          // file or claimed dimensions beyond the bounds below
        UnsupportedFormat, // empty or not a picture Qt or libjpeg can read
        InvalidData,       // a picture format, but the data is broken
    };

    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
    // Refused before any pixel buffer is allocated.
    static constexpr qint64 MaxPixels = 50 * 1000 * 1000;
    static constexpr int MaxSide = 30000;
    static constexpr int HalvingSide = 1920;

    explicit CGrayImageReader(const QString &file);

    // Format_Grayscale8 (rows may be padded: use bytesPerLine), or null on error.
    QImage read();
    Error error() const { return m_error; }

    static bool HasJpegMagic(const QByteArray &head);

private:
    QImage readJpeg(const QByteArray &data);
    QImage readWithQt(const QByteArray &data);

    QString m_file;
    Error m_error = NoError;
};

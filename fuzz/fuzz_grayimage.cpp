// The picture reader of the QR check: any file reads as a gray image within the bounds, or as
// an error, never a crash nor an allocation beyond the bounds.

#include "host/grayimagereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>

namespace {
QString FilePath()
{
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return dir + QStringLiteral("/qka-fuzz-gray-%1").arg(QCoreApplication::applicationPid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_grayimage";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString path = FilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    CGrayImageReader reader(path);
    const QImage image = reader.read();
    if (!image.isNull()
        && (image.format() != QImage::Format_Grayscale8 || image.width() > CGrayImageReader::MaxSide
            || image.height() > CGrayImageReader::MaxSide || reader.error() != CGrayImageReader::NoError))
        __builtin_trap();
    return 0;
}

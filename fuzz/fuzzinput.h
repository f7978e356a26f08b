#pragma once
// What the Qt-based fuzz targets share: one application object for the whole run, and the input
// as a file for readers that take a path.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

// Made on the first input and kept: Qt wants an application before files and codecs are used.
inline void EnsureApp(const char *name)
{
    static int argc = 1;
    static QByteArray programName(name);
    static char *argv[] = {programName.data(), nullptr};
    static QCoreApplication app(argc, argv);
}

// The input written to one file of this process (in memory when /dev/shm exists, so a long run
// does not wear a disk). Empty when the file cannot be written.
inline QString AsFile(const char *fileName, const uint8_t *data, size_t size)
{
    static const QString path = [fileName] {
        const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return dir + QStringLiteral("/%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(fileName));
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

} // namespace FuzzInput

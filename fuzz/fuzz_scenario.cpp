// The scenario reader of qka-host: any file is accepted as a scenario that can run or refused
// with a message naming the file; never a crash.

#include "hostapp/replayscenario.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace {
QString FilePath()
{
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return dir + QStringLiteral("/qka-fuzz-scenario-%1.json").arg(QCoreApplication::applicationPid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_scenario";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString path = FilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    CReplayScenario scenario;
    QString error;
    if (!scenario.Load(path, &error) && !error.startsWith(path))
        __builtin_trap();
    return 0;
}

/*
 * Runs a child program with posix_spawn, sends its standard output and error to two files in a
 * temporary folder, and waits for it with wait4 so the kernel's resource usage for that child
 * comes back with the exit status. Run fills every member the accessors return: wall-clock stamps
 * around spawn and wait, the exit code, the peak resident size, the CPU times and both outputs
 * read back from the files.
 */
#include "bench/replay/hostrun.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool CHostRun::Run(const QString &program, const QStringList &arguments, QString *error)
{
    // Output goes to files: pipes would need a reader while the child runs.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QByteArray outPath = dir.filePath(QStringLiteral("out")).toLocal8Bit();
    const QByteArray errPath = dir.filePath(QStringLiteral("err")).toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are reopened in the child before the program starts, so its output never
    // passes through this process.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // args owns the bytes that argv points into, so it must outlive the spawn call.
    QList<QByteArray> args{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        args.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    m_startedMs = nowMs();
    // posix_spawn does not search PATH, so program must be a path to the executable.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(strerror(spawned)));
        return false;
    }
    int status = 0;
    rusage usage{};
    // Retries only when a signal interrupts the wait.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    m_exitedMs = nowMs();
    // A child killed by a signal reports 128 plus its number, e.g. SIGKILL (9) gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // On Linux ru_maxrss is in kilobytes.
    m_peakKb = usage.ru_maxrss;
    // Seconds and microseconds become milliseconds: 2 s and 500000 µs give 2500 ms.
    m_userCpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
    m_systemCpuMs = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    m_stdout = readAll(QString::fromLocal8Bit(outPath));
    m_stderr = readAll(QString::fromLocal8Bit(errPath));
    return true;
}

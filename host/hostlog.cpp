/*
 * Appends timestamped lines to two log files in one folder. One mutex guards the folder setting,
 * the echo setting and every file write. write and writeOperation build their line before taking
 * the lock, then hand it to appendLocked. appendLocked makes the folder only when it differs from
 * the last one made and opens the file afresh for each line. The echo choice is read from the
 * environment on the first line unless setEchoToStderr has already decided it.
 */
#include "host/hostlog.h"

#include "host/hoststorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <cstdio>

namespace {
QMutex g_logMutex;
QString g_logDir;
int g_echo = -1; // -1: not decided, read the environment

QString dirLocked()
{
    return g_logDir.isEmpty() ? CHostStorage::dataRoot() + QStringLiteral("/logs") : g_logDir;
}

QString g_madeDir; // the folder last made, so a line costs no mkpath

void appendLocked(const QString &fileName, const QString &line)
{
    const QString dir = dirLocked();
    // Comparing against the last folder made skips mkpath for each line; a folder removed later is
    // handled by the retry below.
    if (dir != g_madeDir) {
        QDir().mkpath(dir);
        g_madeDir = dir;
    }
    QFile file(dir + QLatin1Char('/') + fileName);
    // Opening in append mode for each line keeps no handle open between lines, so a changed folder
    // takes effect at once.
    bool open = file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!open && QDir().mkpath(dir)) // the folder went away meanwhile
        open = file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (open)
        file.write(line.toUtf8());
    // Read once, under the lock, at the first line; setEchoToStderr before or after overrides it.
    if (g_echo < 0)
        g_echo = qEnvironmentVariable("QKA_LOG_STDERR") == QLatin1String("1") ? 1 : 0;
    if (g_echo == 1) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

const char *levelName(CHostLog::Level level)
{
    switch (level) {
    case CHostLog::Debug: return "DEBUG";
    case CHostLog::Info: return "INFO";
    case CHostLog::Error: return "ERROR";
    }
    // Reached only for a value outside the enum.
    return "?";
}
}

void CHostLog::write(Level level, const QString &text)
{
    // The thread id is written in hex; formatting happens before locking so the lock covers only
    // the write.
    const QString line = QStringLiteral("%1 [%2] [%3] %4\n")
                             .arg(stamp(), QLatin1String(levelName(level)),
                                  QString::number(quintptr(QThread::currentThreadId()), 16), text);
    QMutexLocker lock(&g_logMutex);
    appendLocked(QStringLiteral("qkahost.log"), line);
}

void CHostLog::writeOperation(int type, const QString &text)
{
    const QString line = QStringLiteral("%1 [OP %2] %3\n").arg(stamp()).arg(type).arg(text);
    QMutexLocker lock(&g_logMutex);
    appendLocked(QStringLiteral("oplog.log"), line);
}

void CHostLog::setLogDir(const QString &dir)
{
    QMutexLocker lock(&g_logMutex);
    g_logDir = dir;
}

// logFile and operationLogFile build on this, so they follow setLogDir and the data-root fallback
// alike.
QString CHostLog::logDir()
{
    QMutexLocker lock(&g_logMutex);
    return dirLocked();
}

QString CHostLog::logFile()
{
    return logDir() + QStringLiteral("/qkahost.log");
}

QString CHostLog::operationLogFile()
{
    return logDir() + QStringLiteral("/oplog.log");
}

void CHostLog::setEchoToStderr(bool on)
{
    QMutexLocker lock(&g_logMutex);
    g_echo = on ? 1 : 0;
}

#pragma once

#include <QString>

// The host's log files. Lines go to <folder>/qkahost.log (operation log: oplog.log) where
// the folder is the logged-in account's "logs" folder, else <data root>/logs. Lines also go
// to stderr when $QKA_LOG_STDERR is "1" or setEchoToStderr(true). Safe from any thread.
class CHostLog
{
public:
    enum Level { Debug, Info, Error };

    static void write(Level level, const QString &text);
    static void writeOperation(int type, const QString &text);

    // Empty: back to <data root>/logs.
    static void setLogDir(const QString &dir);
    static QString logDir();
    static QString logFile();
    static QString operationLogFile();
    static void setEchoToStderr(bool on);
};

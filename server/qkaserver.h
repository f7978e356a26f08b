#pragma once

#include "server/accountstore.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>

// The stand-in server, usable in-process: open a database, create accounts, serve HTTP on a
// loopback address from a background thread, stop.
class CQkaServer
{
public:
    CQkaServer();
    ~CQkaServer(); // stops serving
    CQkaServer(const CQkaServer &) = delete;
    CQkaServer &operator=(const CQkaServer &) = delete;

    // Opens (creating and migrating) the database: a SQLite file (the keys file lives beside it) or
    // a PostgreSQL URI ("postgresql://..."), which needs the master key file that enciphers the
    // reply keys it keeps.
    bool Open(const QString &dbPath, QString *error, const QString &masterKeyFile = QString());
    // Creates the account, or renews the token and key of an existing one; the token is shown only here.
    bool CreateAccount(const QString &wxid, AccountCredentials *credentials, QString *error);

    // Binds a loopback address (port 0: a free port) and serves until Stop; returns the port, or -1.
    // workers > 0: that many request workers instead of the transport's default.
    int Start(const QString &host, int port, QString *error, int workers = 0);
    void Stop();
    bool IsRunning() const;
    int Port() const;

    // Every violation stored for the account, oldest first (for inspection, e.g. a replay's record list).
    bool Violations(const QString &wxid, QJsonArray *records, QString *error);

    // Request log lines go to standard error unless a sink is set (process-wide).
    static void SetLogSink(std::function<void(const std::string &line)> sink);

    // Whether the text names a loopback address ("localhost", 127.0.0.0/8, ::1).
    static bool IsLoopback(const QString &host);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>
#include <string>

// One reply as the client sees it: the deciphered data object, or the plain error object.
struct ApiReply {
    int httpStatus = 0;     // 0: no HTTP reply at all
    bool sealed = false;    // carried "encdata" that deciphered with the account's key
    QJsonObject object;     // data object (sealed) or the plain object
    std::string rawBody;

    // "errcode" of a data object, "code" of a plain error.
    int Code() const;
    QString Message() const;
};

struct Account {
    QString wxid;
    QString token;
    QByteArray key; // raw 32 bytes
};

// A raw client socket to a loopback port, reads waiting at most 15 s; -1 when refused.
int ConnectLoopback(int port);

// A real qka-server process on a loopback port with a database in a temporary folder.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();

    bool Start();
    // Stops with SIGTERM; the exit code (non-zero also for sanitizer reports), -1 when it crashed.
    int Stop();
    // Ends the process with SIGKILL, as a crash or power cut would; Start serves the same database again.
    void Kill();
    int Port() const { return m_port; }
    QString DbPath() const;
    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    QByteArray StdErr();

    // Runs "qka-server account add" against the same database.
    Account AddAccount(const QString &wxid);
    // Runs the executable with the arguments; returns exit code, fills stdout and stderr.
    static int Run(const QStringList &args, QByteArray *out, QByteArray *err);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QByteArray m_stderr;
};

// A client of one account.
class ApiClient
{
public:
    ApiClient(int port, const Account &account) : m_port(port), m_account(account) {}

    ApiReply Get(const QString &path, const QUrlQuery &query = QUrlQuery()) const;
    ApiReply Post(const QString &path, const QJsonObject &body) const;
    ApiReply PostRaw(const QString &path, const std::string &body) const;
    // A request with this Authorization value (none when empty).
    ApiReply GetWithAuthorization(const QString &path, const QString &authorization) const;

    // Shortcuts that also check success.
    qint64 AddPlan(const QJsonObject &body) const;
    int AddViolation(qint64 planId, const QString &room, const QString &wxid, int reason, int isKick = 0,
                     int isCount = 1, int kickStatus = 0) const;
    QJsonObject List(qint64 planId, const QUrlQuery &extra = QUrlQuery()) const;

    const Account &account() const { return m_account; }

private:
    ApiReply Decode(int status, const std::string &body) const;
    int m_port;
    Account m_account;
};

// Rows of every table of the database file, for "nothing changed" checks.
QString DumpDatabase(const QString &path);

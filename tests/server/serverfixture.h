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

// The database a server test runs on. The tests run twice (CTest rows NAME and NAME_pg): on a
// SQLite file, and with QKA_TEST_BACKEND=postgres on a fresh database of the test cluster named by
// QKA_TEST_PG (a libpq URI to an existing database), dropped afterwards.
class TestDatabase
{
public:
    // sqlitePath: the file used on the SQLite rows.
    explicit TestDatabase(const QString &sqlitePath);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    static bool IsPostgres();
    // False on the PostgreSQL rows when no cluster is given: the test skips.
    static bool Available();

    QString Target() const { return m_target; }
    // The master key file the PostgreSQL rows give the server; empty on SQLite.
    QString KeyFile() const { return m_keyFile; }
    // "--db TARGET" and, on PostgreSQL, "--key-file FILE".
    QStringList ServerArgs() const;
    // Runs statements on the database outside the server; false with the message on failure.
    bool Exec(const QByteArray &sql, QString *error = nullptr) const;

private:
    QString m_target;
    QString m_keyFile;
    QByteArray m_name;
};

// Skips the calling test on the PostgreSQL rows when no cluster is given.
#define QKA_REQUIRE_TEST_DATABASE()                                                                          \
    do {                                                                                                      \
        if (!TestDatabase::Available())                                                                       \
            QSKIP("no PostgreSQL cluster for the tests: QKA_TEST_PG is not set");                            \
    } while (false)

// A raw client socket to a loopback port, reads waiting at most 15 s; -1 when refused.
int ConnectLoopback(int port);

// A real qka-server process on a loopback port with a database in a temporary folder.
class ServerProcess
{
public:
    ServerProcess();
    // A second server on the database of `first` (which must outlive it).
    explicit ServerProcess(ServerProcess &first);
    ~ServerProcess();

    bool Start();
    // Stops with SIGTERM; the exit code (non-zero also for sanitizer reports), -1 when it crashed.
    int Stop();
    // Ends the process with SIGKILL, as a crash or power cut would; Start serves the same database again.
    void Kill();
    int Port() const { return m_port; }
    // The database: a file path, or a PostgreSQL URI on the PostgreSQL rows.
    QString DbPath() const;
    const TestDatabase &Database() const { return *m_db; }
    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    QByteArray StdErr();

    // Runs "qka-server account add" against the same database.
    Account AddAccount(const QString &wxid);
    // Runs the executable with the arguments; returns exit code, fills stdout and stderr.
    static int Run(const QStringList &args, QByteArray *out, QByteArray *err);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_ownDb;
    TestDatabase *m_db = nullptr;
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

// Rows of every table of the database (a file or a PostgreSQL URI), for "nothing changed" checks.
QString DumpDatabase(const QString &path);
// The text of each row of a query on the database (columns joined with '|'); "error: ..." on failure.
QStringList QueryDatabase(const QString &path, const QByteArray &sql);

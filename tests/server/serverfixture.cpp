/*
 * Fixtures used by the server tests to run the real server against a disposable database and talk
 * to it. TestDatabase uses a SQLite file by default; with QKA_TEST_BACKEND=postgres and an admin
 * URI in QKA_TEST_PG, it creates a PostgreSQL database for each instance, drops it on destruction,
 * and writes a random master key file. ServerProcess starts the server executable against that
 * database on a port picked by the system, reads the port from its first output line, and runs
 * one-off subcommands such as account creation with the same database arguments. ApiClient sends
 * HTTP requests with the account's bearer token and opens sealed ("encdata") replies with the
 * account key into an ApiReply. QueryDatabase and DumpDatabase read the database directly, and
 * ConnectLoopback opens a raw socket to the server.
 */
#include "serverfixture.h"

#include "server/servercrypto.h"

#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

#include <QJsonDocument>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// Used as the limit for process start, for the first output line, and for a whole one-off Run.
constexpr int kStartTimeoutMs = 10000;

// Targets that are PostgreSQL URIs go to libpq; anything else is taken as a SQLite file path.
bool IsUri(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"));
}

// A libpq URI with another database name in place of the one given.
QString WithDatabase(const QString &uri, const QByteArray &name)
{
    const int slash = uri.indexOf(QLatin1Char('/'), int(strlen("postgresql://")));
    const int query = uri.indexOf(QLatin1Char('?'));
    const QString tail = query < 0 ? QString() : uri.mid(query);
    return uri.left(slash + 1) + QString::fromLatin1(name) + tail;
}

// Runs the statements; fills rows with the result rows (columns joined with '|').
bool PgRun(const QString &uri, const QByteArray &sql, QStringList *rows, QString *error)
{
    // Each call opens its own connection and closes it on every return path.
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return false;
    }
    // Server notices, such as those from DROP DATABASE IF EXISTS, are discarded instead of
    // printed.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    // With several statements in sql, PQexec returns only the last one's result, so rows and
    // status come from that statement.
    PGresult *result = PQexec(conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error)
        *error = QString::fromUtf8(PQresultErrorMessage(result));
    if (ok && rows) {
        for (int r = 0; r < PQntuples(result); ++r) {
            QString line;
            for (int c = 0; c < PQnfields(result); ++c)
                line += QString::fromUtf8(PQgetisnull(result, r, c) ? "NULL" : PQgetvalue(result, r, c)) + QLatin1Char('|');
            rows->append(line);
        }
    }
    PQclear(result);
    PQfinish(conn);
    return ok;
}

bool SqliteRun(const QString &path, const QByteArray &sql, QStringList *rows, QString *error)
{
    sqlite3 *db = nullptr;
    // Opened read-write without the create flag, so a file that does not exist is reported as an
    // error instead of being created empty.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open");
        sqlite3_close(db);
        return false;
    }
    // Waits up to 5 s when a running server holds a lock on the file.
    sqlite3_busy_timeout(db, 5000);
    bool ok = true;
    const char *tail = sql.constData();
    while (ok && tail && *tail) {
        sqlite3_stmt *stmt = nullptr;
        // prepare advances tail past the statement it compiled, so the loop runs the statements
        // one after another.
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
            ok = false;
            break;
        }
        // A null statement means only whitespace or comments were left.
        if (!stmt)
            break;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QString line;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                line += QString::fromUtf8(text ? text : "NULL") + QLatin1Char('|');
            }
            if (rows)
                rows->append(line);
        }
        // Any step result other than done stops the loop; statements already run stay applied,
        // since SQLite commits each one on its own by default.
        ok = rc == SQLITE_DONE;
        sqlite3_finalize(stmt);
    }
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}
} // namespace

bool TestDatabase::IsPostgres()
{
    return qgetenv("QKA_TEST_BACKEND") == "postgres";
}

bool TestDatabase::Available()
{
    // False only when PostgreSQL is asked for but no admin URI is given; the constructor then
    // falls back to SQLite.
    return !IsPostgres() || !qEnvironmentVariableIsEmpty("QKA_TEST_PG");
}

TestDatabase::TestDatabase(const QString &sqlitePath)
{
    if (!IsPostgres() || !Available()) {
        m_target = sqlitePath;
        return;
    }
    static QAtomicInt counter;
    // Process id plus a per-process counter keep names distinct across parallel test processes and
    // instances, e.g. pid 4242 and its second instance give qka_test_4242_1.
    m_name = "qka_test_" + QByteArray::number(QCoreApplication::applicationPid()) + '_'
        + QByteArray::number(counter.fetchAndAddRelaxed(1));
    const QString admin = qEnvironmentVariable("QKA_TEST_PG");
    QString error;
    // A failed CREATE is only warned about; the target is still set, so the server's later
    // connection attempt is what fails.
    if (!PgRun(admin, "CREATE DATABASE " + m_name + ";", nullptr, &error))
        qWarning("cannot create the test database: %s", qPrintable(error));
    m_target = WithDatabase(admin, m_name);
    // The key beside the SQLite file's place, private to its owner.
    m_keyFile = sqlitePath + QStringLiteral(".master");
    QFile key(m_keyFile);
    if (key.open(QIODevice::WriteOnly)) {
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // 32 random bytes written as 64 hex characters plus a newline.
        key.write(CServerCrypto::RandomBytes(32).toHex() + '\n');
    }
}

TestDatabase::~TestDatabase()
{
    // An empty name marks the SQLite case, where there is nothing to drop.
    if (m_name.isEmpty())
        return;
    // WITH (FORCE) ends any sessions still connected so the drop does not fail on them.
    PgRun(qEnvironmentVariable("QKA_TEST_PG"), "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE);", nullptr, nullptr);
}

// The same arguments are used for serve and for account add, so both use one database and key.
QStringList TestDatabase::ServerArgs() const
{
    QStringList args{QStringLiteral("--db"), m_target};
    if (!m_keyFile.isEmpty())
        args << QStringLiteral("--key-file") << m_keyFile;
    return args;
}

bool TestDatabase::Exec(const QByteArray &sql, QString *error) const
{
    return IsUri(m_target) ? PgRun(m_target, sql, nullptr, error) : SqliteRun(m_target, sql, nullptr, error);
}

QStringList QueryDatabase(const QString &path, const QByteArray &sql)
{
    QStringList rows;
    QString error;
    const bool ok = IsUri(path) ? PgRun(path, sql, &rows, &error) : SqliteRun(path, sql, &rows, &error);
    // A failure becomes the single row "error: <message>", which DumpDatabase checks for.
    return ok ? rows : QStringList{QStringLiteral("error: ") + error};
}

int ApiReply::Code() const
{
    // Sealed replies carry errcode, plain ones code; a plain reply without code gives -1, a sealed
    // one without errcode gives 0.
    return sealed ? object.value(QStringLiteral("errcode")).toInt() : object.value(QStringLiteral("code")).toInt(-1);
}

QString ApiReply::Message() const
{
    return sealed ? object.value(QStringLiteral("message")).toString() : object.value(QStringLiteral("msg")).toString();
}

ServerProcess::ServerProcess()
    : m_ownDb(std::make_unique<TestDatabase>(m_dir.filePath(QStringLiteral("server.db"))))
    , m_db(m_ownDb.get())
{
}

// Shares the first instance's database without owning it, so two servers can use one store; the
// first must outlive this one.
ServerProcess::ServerProcess(ServerProcess &first)
    : m_db(first.m_db)
{
}

ServerProcess::~ServerProcess()
{
    Stop();
}

QString ServerProcess::DbPath() const
{
    return m_db->Target();
}

bool ServerProcess::Start()
{
    // Port 0 lets the system choose; the real port comes from the server's first output line.
    m_process.setProgram(QStringLiteral(QKA_SERVER_EXE));
    m_process.setArguments(QStringList{QStringLiteral("serve")} + m_db->ServerArgs()
                           + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!m_process.waitForReadyRead(kStartTimeoutMs))
            return false;
        line += m_process.readAllStandardOutput();
    }
    const QByteArray prefix("listening on http://127.0.0.1:");
    if (!line.startsWith(prefix))
        return false;
    m_port = line.mid(prefix.size()).trimmed().toInt();
    return m_port > 0;
}

int ServerProcess::Stop()
{
    // When the process has already ended, this returns its exit code, or -1 if it crashed, so
    // calling it again (as the destructor does) is harmless.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    // Terminate, then kill after 10 s; a killed server reports -1.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    StdErr();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void ServerProcess::Kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    StdErr();
}

QByteArray ServerProcess::StdErr()
{
    // Reading drains the pipe, so the output is accumulated to keep what earlier calls collected.
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

int ServerProcess::Run(const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(QStringLiteral(QKA_SERVER_EXE), args);
    // Returns -1 on timeout or crash; out and err must not be null.
    if (!process.waitForFinished(kStartTimeoutMs))
        return -1;
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Account ServerProcess::AddAccount(const QString &wxid)
{
    QByteArray out;
    QByteArray err;
    Account account;
    // On any non-zero exit, the returned Account has empty fields.
    if (Run(QStringList{QStringLiteral("account"), QStringLiteral("add"), wxid} + m_db->ServerArgs(), &out, &err) != 0)
        return account;
    const QJsonObject line = QJsonDocument::fromJson(out).object();
    account.wxid = line.value(QStringLiteral("wxid")).toString();
    account.token = line.value(QStringLiteral("token")).toString();
    // The key is sent as hex and kept as raw bytes for CServerCrypto::Open.
    account.key = QByteArray::fromHex(line.value(QStringLiteral("key")).toString().toLatin1());
    return account;
}

ApiReply ApiClient::Decode(int status, const std::string &body) const
{
    ApiReply reply;
    reply.httpStatus = status;
    reply.rawBody = body;
    const QJsonObject outer = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    // Replies without encdata are kept as they are, with sealed left false.
    if (!outer.contains(QStringLiteral("encdata"))) {
        reply.object = outer;
        return reply;
    }
    QByteArray plain;
    // If opening fails, sealed stays false and object stays empty, so Code() gives -1 and callers
    // treat it as a failure.
    if (CServerCrypto::Open(m_account.key, outer.value(QStringLiteral("encdata")).toString().toLatin1(), &plain)) {
        reply.sealed = true;
        reply.object = QJsonDocument::fromJson(plain).object();
    }
    return reply;
}

ApiReply ApiClient::Get(const QString &path, const QUrlQuery &query) const
{
    httplib::Client client("127.0.0.1", m_port);
    const httplib::Headers headers{{"Authorization", "Bearer " + m_account.token.toStdString()}};
    QString target = path;
    if (!query.isEmpty())
        target += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    const auto result = client.Get(target.toStdString(), headers);
    // A failed connection gives a default ApiReply instead of a decoded one.
    return result ? Decode(result->status, result->body) : ApiReply();
}

// Sends the given Authorization value as it stands, or no header when it is empty, so tests can
// try bad credentials.
ApiReply ApiClient::GetWithAuthorization(const QString &path, const QString &authorization) const
{
    httplib::Client client("127.0.0.1", m_port);
    httplib::Headers headers;
    if (!authorization.isEmpty())
        headers.emplace("Authorization", authorization.toStdString());
    const auto result = client.Get(path.toStdString(), headers);
    return result ? Decode(result->status, result->body) : ApiReply();
}

ApiReply ApiClient::PostRaw(const QString &path, const std::string &body) const
{
    httplib::Client client("127.0.0.1", m_port);
    const httplib::Headers headers{{"Authorization", "Bearer " + m_account.token.toStdString()}};
    const auto result = client.Post(path.toStdString(), headers, body, "application/json");
    return result ? Decode(result->status, result->body) : ApiReply();
}

ApiReply ApiClient::Post(const QString &path, const QJsonObject &body) const
{
    return PostRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

qint64 ApiClient::AddPlan(const QJsonObject &body) const
{
    const ApiReply reply = Post(QStringLiteral("/member-remove/addPlan"), body);
    if (!reply.sealed || reply.Code() != 0)
        return 0;
    // The server returns the id as a string; 0 means any failure.
    return reply.object.value(QStringLiteral("id")).toString().toLongLong();
}

int ApiClient::AddViolation(qint64 planId, const QString &room, const QString &wxid, int reason, int isKick,
                            int isCount, int kickStatus) const
{
    QJsonObject body{{QStringLiteral("plan_id"), planId},
                     {QStringLiteral("room_id"), room},
                     {QStringLiteral("violation_wxid"), wxid},
                     {QStringLiteral("violation_reason"), reason},
                     {QStringLiteral("nickname"), QStringLiteral("nick_") + wxid},
                     {QStringLiteral("is_kick"), isKick},
                     {QStringLiteral("is_count_violation_times"), isCount}};
    // kick_status is left out when zero, so the server's own default applies.
    if (kickStatus != 0)
        body.insert(QStringLiteral("kick_status"), kickStatus);
    const ApiReply reply = Post(QStringLiteral("/member-remove/addViolation"), body);
    if (!reply.sealed || reply.Code() != 0)
        return -1;
    return reply.object.value(QStringLiteral("current_violation_times")).toInt(-1);
}

QJsonObject ApiClient::List(qint64 planId, const QUrlQuery &extra) const
{
    QUrlQuery query(extra);
    query.addQueryItem(QStringLiteral("plan_id"), QString::number(planId));
    const ApiReply reply = Get(QStringLiteral("/member-remove/violationRecord"), query);
    // Anything other than a sealed success gives an empty object.
    return reply.sealed && reply.Code() == 0 ? reply.object : QJsonObject();
}

QString DumpDatabase(const QString &path)
{
    QString dump;
    for (const char *table : {"accounts", "configs", "plans", "violations"}) {
        // ORDER BY 1 keeps the dump stable across runs; a table that cannot be read becomes a "no
        // table" line.
        const QStringList rows = QueryDatabase(path, QByteArray("SELECT * FROM ") + table + " ORDER BY 1;");
        if (rows.size() == 1 && rows.first().startsWith(QLatin1String("error: "))) {
            dump += QStringLiteral("no table %1\n").arg(QLatin1String(table));
            continue;
        }
        for (const QString &row : rows)
            dump += row + QLatin1Char('\n');
    }
    return dump;
}

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // A 15 s receive timeout makes a read from a silent server fail instead of blocking forever.
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the returned descriptor and must close it; -1 means the socket or the
    // connection failed.
    return fd;
}

/*
 * Wraps one SQLite or PostgreSQL connection, the backend being whichever of m_sqlite and m_pg is
 * set, and caches prepared statements for it. SQLite statements are borrowed with TakeStatement
 * and handed back with ReturnStatement, which resets them into m_idle per SQL text. PostgreSQL
 * statements are prepared once under generated names, after ToPostgres rewrites their
 * placeholders. EnsureUsable reconnects a dropped PostgreSQL link before use and clears the
 * prepared names lost with it; failures that leave the link down are reported through
 * DbOutage::Note.
 */
#include "server/dbconnection.h"

#include <QFile>

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

CDbConnection::~CDbConnection()
{
    // Idle statements are finalised before sqlite3_close, which will not close a handle that still
    // has unfinalised statements.
    for (const QList<sqlite3_stmt *> &statements : qAsConst(m_idle)) {
        for (sqlite3_stmt *stmt : statements)
            sqlite3_finalize(stmt);
    }
    if (m_sqlite)
        sqlite3_close(m_sqlite);
    if (m_pg)
        PQfinish(m_pg);
}

std::unique_ptr<CDbConnection> CDbConnection::OpenSqlite(const QString &path, QString *error)
{
    // A new file is private to its owner; SQLite gives its journal files the same permissions.
    const QByteArray nativePath = QFile::encodeName(path);
    // O_EXCL makes this do nothing for an existing file, so only a file created here gets mode
    // 0600; a failure is ignored, and SQLite opens or creates the file below.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    std::unique_ptr<CDbConnection> connection = openSqlite(
        path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, "cannot open database", error);
    if (!connection)
        return nullptr;
    // Foreign-key enforcement is a per-connection setting in SQLite, so it is switched on for each
    // writer; WAL lets the read-only connections read while this one writes.
    if (!connection->Execute("PRAGMA foreign_keys = ON;") || !connection->Execute("PRAGMA journal_mode = WAL;")
        // Each commit reaches the disk before its request is acknowledged, even across a power loss.
        || !connection->Execute("PRAGMA synchronous = FULL;")) {
        *error = QStringLiteral("cannot prepare database %1: %2").arg(path, connection->Error());
        return nullptr;
    }
    return connection;
}

std::unique_ptr<CDbConnection> CDbConnection::OpenSqliteReader(const QString &path, QString *error)
{
    return openSqlite(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, "cannot open a reader of", error);
}

std::unique_ptr<CDbConnection> CDbConnection::openSqlite(const QString &path, int flags, const char *failure,
                                                        QString *error)
{
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the message is read from it
    // and the handle is then closed.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("%1 %2: %3").arg(QLatin1String(failure), path, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<CDbConnection> connection(new CDbConnection);
    connection->m_sqlite = db;
    // Waits up to 5000 ms on a locked database before a statement reports busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    return connection;
}

std::unique_ptr<CDbConnection> CDbConnection::OpenPostgres(const QByteArray &conninfo, QString *error)
{
    // The target's own settings come after the defaults and win over them. Prepared statements
    // are planned for their values each time: a generic plan, chosen once per connection for any
    // value, takes an index of the plan alone for a member's entry and reads every entry of a big
    // plan (tens of ms) where the key's index finds it at once. Planning costs far less.
    const char *const keywords[] = {"connect_timeout", "application_name", "options", "dbname", "client_encoding",
                                    nullptr};
    const char *const values[] = {"5", "qka-server", "-c plan_cache_mode=force_custom_plan", conninfo.constData(),
                                  "UTF8", nullptr};
    // The final argument 1 makes libpq expand the dbname value as a full conninfo string or URI,
    // whose settings then override the earlier keywords.
    PGconn *pg = PQconnectdbParams(keywords, values, 1);
    if (!pg || PQstatus(pg) != CONNECTION_OK) {
        *error = QStringLiteral("cannot connect to the database: %1")
                     .arg(pg ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : QStringLiteral("out of memory"));
        if (pg)
            PQfinish(pg);
        return nullptr;
    }
    std::unique_ptr<CDbConnection> connection(new CDbConnection);
    connection->m_pg = pg;
    // Quiet notices (e.g. "relation already exists, skipping") stay out of the request log.
    PQsetNoticeProcessor(pg, [](void *, const char *) {}, nullptr);
    return connection;
}

bool CDbConnection::Execute(const char *sql)
{
    if (m_sqlite)
        return sqlite3_exec(m_sqlite, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    PGresult *result = PQexec(m_pg, sql);
    // A null result is treated as a fatal error, and the connection's own message is used instead.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        m_pgError = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_pg)).trimmed();
        CheckLost();
    }
    PQclear(result);
    return ok;
}

QString CDbConnection::Error() const
{
    if (m_sqlite)
        return QString::fromUtf8(sqlite3_errmsg(m_sqlite));
    return m_pgError.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : m_pgError;
}

sqlite3_stmt *CDbConnection::TakeStatement(const QByteArray &sql)
{
    const auto it = m_idle.find(sql);
    // A free prepared copy is reused if there is one, otherwise a new one is prepared, so two
    // queries of the same text in use together each get their own statement.
    if (it != m_idle.end() && !it->isEmpty())
        return it->takeLast();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_sqlite, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void CDbConnection::ReturnStatement(const QByteArray &sql, sqlite3_stmt *stmt)
{
    // Resetting and clearing the bindings means the next borrower starts with no leftover row
    // position or values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_idle[sql].append(stmt);
}

QByteArray CDbConnection::ToPostgres(const QByteArray &sql, int *params, QList<int> *unused)
{
    QByteArray out;
    out.reserve(sql.size() + 8);
    QList<int> seen;
    int highest = 0;
    bool inString = false;
    for (int i = 0; i < sql.size(); ++i) {
        const char c = sql.at(i);
        // Flipping on each quote also copes with a doubled quote inside a literal, since it flips
        // twice; a ? inside quotes is copied unchanged.
        if (c == '\'')
            inString = !inString;
        if (c != '?' || inString) {
            out += c;
            continue;
        }
        int n = 0;
        int j = i + 1;
        // The digits after ? form N, so "?1 AND ?12" becomes "$1 AND $12" with params 12.
        while (j < sql.size() && sql.at(j) >= '0' && sql.at(j) <= '9')
            n = n * 10 + (sql.at(j++) - '0');
        out += '$';
        out += QByteArray::number(n);
        if (!seen.contains(n))
            seen.append(n);
        highest = qMax(highest, n);
        // Skips the digits just read; the loop's ++i then lands on the next character.
        i = j - 1;
    }
    *params = highest;
    unused->clear();
    // For example, placeholders ?1 and ?3 give params 3 and unused {2}.
    for (int n = 1; n <= highest; ++n) {
        if (!seen.contains(n))
            unused->append(n);
    }
    return out;
}

bool CDbConnection::PgPrepared(const QByteArray &sql, PgStatement *statement)
{
    const auto it = m_prepared.constFind(sql);
    if (it != m_prepared.constEnd()) {
        *statement = *it;
        return true;
    }
    PgStatement prepared;
    // Names follow the cache size (q1, q2 and so on); because the cache is cleared on reconnect,
    // they restart on a fresh session where the old names no longer exist.
    prepared.name = "q" + QByteArray::number(m_prepared.size() + 1);
    QList<int> unused;
    const QByteArray text = ToPostgres(sql, &prepared.params, &unused);
    // A placeholder that one form of a statement leaves out still gets a type: text.
    QVector<Oid> types(prepared.params, 0);
    for (const int n : qAsConst(unused))
        types[n - 1] = 25;
    PGresult *result = PQprepare(m_pg, prepared.name.constData(), text.constData(), prepared.params, types.constData());
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        m_pgError = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_pg)).trimmed();
        CheckLost();
    }
    PQclear(result);
    // A failed preparation is not cached, so the next call tries again.
    if (!ok)
        return false;
    m_prepared.insert(sql, prepared);
    *statement = prepared;
    return true;
}

bool CDbConnection::EnsureUsable()
{
    if (!m_pg)
        return true;
    // Reading what waits on an idle connection notices a server that closed it meanwhile.
    if (PQstatus(m_pg) == CONNECTION_OK)
        PQconsumeInput(m_pg);
    if (PQstatus(m_pg) != CONNECTION_OK) {
        // Prepared names belong to the old session, so they are forgotten before PQreset opens a
        // new one.
        m_prepared.clear();
        PQreset(m_pg);
        if (PQstatus(m_pg) != CONNECTION_OK) {
            DbOutage::Note();
            return false;
        }
    }
    // A transaction left open or failed by an earlier user is rolled back, so the next lease
    // starts outside any transaction.
    if (PQtransactionStatus(m_pg) != PQTRANS_IDLE)
        Execute("ROLLBACK;");
    // Clears the stored PostgreSQL message, so Error reports only failures from this use.
    m_pgError.clear();
    return true;
}

void CDbConnection::CheckLost()
{
    if (m_pg && PQstatus(m_pg) != CONNECTION_OK)
        DbOutage::Note();
}

bool CDbConnection::TransactionFailed() const
{
    // True when the transaction is in error or when none is open at all; always false for SQLite.
    return m_pg && PQtransactionStatus(m_pg) != PQTRANS_INTRANS;
}

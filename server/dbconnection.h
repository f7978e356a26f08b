#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

// One open connection of either backend; used by one thread at a time (under a CDbLease).
// Statements are kept prepared per connection and SQL text: preparing cost more than running
// the server's small statements.
class CDbConnection
{
public:
    ~CDbConnection();
    CDbConnection(const CDbConnection &) = delete;
    CDbConnection &operator=(const CDbConnection &) = delete;

    static std::unique_ptr<CDbConnection> OpenSqlite(const QString &path, QString *error);
    // A read-only connection to an existing SQLite file in write-ahead-log mode.
    static std::unique_ptr<CDbConnection> OpenSqliteReader(const QString &path, QString *error);
    // conninfo: a libpq URI or keyword string.
    static std::unique_ptr<CDbConnection> OpenPostgres(const QByteArray &conninfo, QString *error);

    bool IsPostgres() const { return m_pg != nullptr; }

    // Plain statements without bound values (transactions, schema); false on error.
    bool Execute(const char *sql);
    QString Error() const;

    // SQLite: an idle prepared statement of this text, or a new one; nullptr when it cannot be prepared.
    sqlite3_stmt *TakeStatement(const QByteArray &sql);
    void ReturnStatement(const QByteArray &sql, sqlite3_stmt *stmt);
    sqlite3 *Sqlite() const { return m_sqlite; }

    // PostgreSQL: the prepared statement of this text ("?N" placeholders become "$N").
    struct PgStatement {
        QByteArray name;
        int params = 0;
    };
    bool PgPrepared(const QByteArray &sql, PgStatement *statement);
    pg_conn *Postgres() const { return m_pg; }
    // Whether the connection still works; a lost one is re-established (false when it cannot be).
    bool EnsureUsable();
    // PostgreSQL: a statement of the open transaction failed (so it can only roll back).
    bool TransactionFailed() const;
    // After a failed statement: records an outage when the connection is gone.
    void CheckLost();

    // The SQL text with "?N" turned into "$N"; *params: the highest N; *unused: N not in the text.
    static QByteArray ToPostgres(const QByteArray &sql, int *params, QList<int> *unused);

private:
    // Opens with the flags and sets what every connection of the server needs.
    static std::unique_ptr<CDbConnection> openSqlite(const QString &path, int flags, const char *failure,
                                                     QString *error);
    CDbConnection() = default;

    sqlite3 *m_sqlite = nullptr;
    QHash<QByteArray, QList<sqlite3_stmt *>> m_idle;
    pg_conn *m_pg = nullptr;
    QHash<QByteArray, PgStatement> m_prepared;
    QString m_pgError;
};

namespace DbOutage {
// Records, for the calling thread, that the database was out of reach.
void Note();
} // namespace DbOutage

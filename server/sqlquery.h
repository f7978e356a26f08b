#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class CDbConnection;
struct sqlite3_stmt;
struct pg_result;

// One prepared statement with bound values on a borrowed connection (see CDbLease). The SQL is
// the server's own constant text with "?N" placeholders, written so that SQLite and PostgreSQL
// both take it; values are only ever bound, never written into the text.
class CSqlQuery
{
public:
    CSqlQuery(CDbConnection &connection, const char *sql);
    ~CSqlQuery();
    CSqlQuery(const CSqlQuery &) = delete;
    CSqlQuery &operator=(const CSqlQuery &) = delete;

    bool IsValid() const { return m_stmt != nullptr || !m_name.isEmpty(); }

    CSqlQuery &Bind(int index, const QString &value);
    CSqlQuery &Bind(int index, qint64 value);
    CSqlQuery &Bind(int index, int value) { return Bind(index, static_cast<qint64>(value)); }

    // Steps once: true when a row is available. Failed() tells a clean end from an error.
    bool Next();
    // Runs a statement that returns no rows; false on error.
    bool Exec();
    // Runs an "INSERT ... RETURNING id" (or any statement whose first row starts with the value);
    // false on error or when no row came back.
    bool ExecReturning(qint64 *value);
    bool Failed() const { return m_failed; }
    // Rows changed by the statement that ran.
    qint64 Changes() const;

    qint64 Int(int column) const;
    QString Text(int column) const;

    QString Error() const;

private:
    bool runPostgres();

    CDbConnection &m_connection;
    QByteArray m_sql;
    bool m_failed = false;
    bool m_ran = false;
    // SQLite
    sqlite3_stmt *m_stmt = nullptr;
    // PostgreSQL: values as text (bound as they come), then the whole result.
    QByteArray m_name;
    QVector<QByteArray> m_values;
    QVector<bool> m_bound;
    pg_result *m_result = nullptr;
    int m_row = -1;
    QString m_error;
};

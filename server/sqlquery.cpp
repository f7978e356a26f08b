/*
 * Runs one SQL statement over either a SQLite or a PostgreSQL connection behind the same calls. On
 * SQLite the constructor borrows a compiled statement from the connection and the destructor hands
 * it back; Bind goes straight into it and each Next is one sqlite3_step. On PostgreSQL the
 * constructor looks up the prepared statement's name and placeholder count, Bind only stores UTF-8
 * text, and the first Next runs the whole statement and keeps the result, later calls walking it
 * row by row. Any error sets m_failed, after which Next returns false.
 */
#include "server/sqlquery.h"

#include "server/dbconnection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

CSqlQuery::CSqlQuery(CDbConnection &connection, const char *sql)
    : m_connection(connection)
    , m_sql(sql)
{
    // A statement the connection cannot give marks the query failed, so Next and Exec return false
    // without running anything.
    if (!connection.IsPostgres()) {
        m_stmt = connection.TakeStatement(m_sql);
        m_failed = m_stmt == nullptr;
        return;
    }
    CDbConnection::PgStatement statement;
    // The placeholder count sizes m_values and m_bound, which is what lets Bind reject an index
    // outside 1..count.
    if (!connection.PgPrepared(m_sql, &statement)) {
        m_failed = true;
        return;
    }
    m_name = statement.name;
    m_values.resize(statement.params);
    m_bound.fill(false, statement.params);
}

CSqlQuery::~CSqlQuery()
{
    // The statement goes back to the connection for reuse; m_result stays null on SQLite and until
    // a PostgreSQL run.
    if (m_stmt)
        m_connection.ReturnStatement(m_sql, m_stmt);
    PQclear(m_result);
}

CSqlQuery &CSqlQuery::Bind(int index, const QString &value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone at
        // the end of this block.
        if (sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            m_failed = true;
    } else if (index >= 1 && index <= m_values.size()) {
        // Never NULL: SQLite binds an empty text for a null QString too.
        m_values[index - 1] = value.toUtf8();
        m_bound[index - 1] = true;
    } else if (!m_failed) {
        // An index outside 1..count fails the whole query instead of writing past the vectors.
        m_failed = true;
    }
    return *this;
}

CSqlQuery &CSqlQuery::Bind(int index, qint64 value)
{
    if (m_stmt) {
        if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            m_failed = true;
    } else if (index >= 1 && index <= m_values.size()) {
        // Integers are sent as decimal text, like every PostgreSQL value here.
        m_values[index - 1] = QByteArray::number(value);
        m_bound[index - 1] = true;
    } else if (!m_failed) {
        m_failed = true;
    }
    return *this;
}

bool CSqlQuery::runPostgres()
{
    m_ran = true;
    QVector<const char *> values(m_values.size());
    QVector<int> lengths(m_values.size());
    for (int i = 0; i < m_values.size(); ++i) {
        // Placeholders left unbound are NULL, as in SQLite.
        values[i] = m_bound[i] ? m_values[i].constData() : nullptr;
        lengths[i] = m_values[i].size();
    }
    // Null formats send every value as text and ask for text results, which is why Int and Text
    // parse strings.
    m_result = PQexecPrepared(m_connection.Postgres(), m_name.constData(), m_values.size(), values.constData(),
                              lengths.constData(), nullptr, 0);
    const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return true;
    // The result's own message when there is a result, otherwise the connection's.
    m_error = QString::fromUtf8(m_result ? PQresultErrorMessage(m_result) : PQerrorMessage(m_connection.Postgres()))
                  .trimmed();
    m_connection.CheckLost();
    m_failed = true;
    return false;
}

bool CSqlQuery::Next()
{
    if (m_failed)
        return false;
    if (m_stmt) {
        m_ran = true;
        // SQLITE_ROW means a row, SQLITE_DONE a clean end, any other code an error.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_failed = true;
        return false;
    }
    // m_row starts at -1, so with 2 rows the calls give true (row 0), true (row 1), then false.
    if (!m_result && !runPostgres())
        return false;
    ++m_row;
    return m_row < PQntuples(m_result);
}

bool CSqlQuery::Exec()
{
    // One step runs a statement with no rows; its return value is not needed, only whether it
    // failed.
    Next();
    return !m_failed;
}

bool CSqlQuery::ExecReturning(qint64 *value)
{
    // Column 0 of the first row is the value; no row at all returns false.
    if (!Next())
        return false;
    *value = Int(0);
    // SQLite finishes the statement only when stepped to its end.
    while (Next()) {
    }
    return !m_failed;
}

qint64 CSqlQuery::Changes() const
{
    // SQLite counts the last finished change on the whole connection, not on this object.
    if (!m_connection.IsPostgres())
        return sqlite3_changes64(m_connection.Sqlite());
    // PQcmdTuples is empty for commands without a count, which strtoll turns into 0.
    return m_result ? std::strtoll(PQcmdTuples(m_result), nullptr, 10) : 0;
}

qint64 CSqlQuery::Int(int column) const
{
    if (m_stmt)
        return sqlite3_column_int64(m_stmt, column);
    // A row outside the result or a NULL value reads as 0.
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, column))
        return 0;
    // Sums come back as numeric text; integral ones parse whole.
    return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10);
}

QString CSqlQuery::Text(int column) const
{
    if (m_stmt) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        // A NULL column has no text and becomes a null QString.
        return text ? QString::fromUtf8(text, size) : QString();
    }
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}

QString CSqlQuery::Error() const
{
    // A PostgreSQL run's own message comes first; otherwise the connection's error.
    if (!m_error.isEmpty())
        return m_error;
    return m_connection.Error();
}

#include "server/sqlquery.h"

#include <sqlite3.h>

CSqlQuery::CSqlQuery(sqlite3 *db, const char *sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        m_failed = true;
    }
}

CSqlQuery::~CSqlQuery()
{
    sqlite3_finalize(m_stmt);
}

CSqlQuery &CSqlQuery::Bind(int index, const QString &value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        if (sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            m_failed = true;
    }
    return *this;
}

CSqlQuery &CSqlQuery::Bind(int index, qint64 value)
{
    if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_failed = true;
    return *this;
}

bool CSqlQuery::Next()
{
    if (!m_stmt || m_failed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_failed = true;
    return false;
}

bool CSqlQuery::Exec()
{
    Next();
    return !m_failed;
}

qint64 CSqlQuery::Int(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

QString CSqlQuery::Text(int column) const
{
    if (!m_stmt)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text ? QString::fromUtf8(text, size) : QString();
}

QString CSqlQuery::Error() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

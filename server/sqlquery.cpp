#include "server/sqlquery.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace {

// Prepared statements not in use, per database and SQL text.
struct StatementCache
{
    std::mutex mutex;
    std::map<sqlite3 *, QHash<QByteArray, QList<sqlite3_stmt *>>> idle;
};

StatementCache &cache()
{
    static StatementCache instance;
    return instance;
}

sqlite3_stmt *takeIdle(sqlite3 *db, const QByteArray &sql)
{
    StatementCache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto db_it = c.idle.find(db);
    if (db_it == c.idle.end())
        return nullptr;
    const auto it = db_it->second.find(sql);
    if (it == db_it->second.end() || it->isEmpty())
        return nullptr;
    return it->takeLast();
}

} // namespace

CSqlQuery::CSqlQuery(sqlite3 *db, const char *sql)
    : m_db(db)
    , m_sql(sql)
{
    m_stmt = takeIdle(db, m_sql);
    if (m_stmt)
        return;
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

CSqlQuery::~CSqlQuery()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    StatementCache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.idle[m_db][m_sql].append(m_stmt);
}

void CSqlQuery::ForgetDatabase(sqlite3 *db)
{
    StatementCache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto it = c.idle.find(db);
    if (it == c.idle.end())
        return;
    for (const QList<sqlite3_stmt *> &statements : qAsConst(it->second)) {
        for (sqlite3_stmt *stmt : statements)
            sqlite3_finalize(stmt);
    }
    c.idle.erase(it);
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

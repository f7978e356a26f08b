/*
 * Wraps one SQLite connection per instance under a unique name taken from a process-wide counter.
 * Open closes any earlier file, creates the folder, opens the file and runs a trial read, so a
 * non-database file fails at open. Close drops the handle before removing the named connection.
 * Select, NoSelect, IsExistTable and the trial read all go through run, which prepares the
 * statement, binds values by name and records the last error text and native code.
 */
#include "host/tbsqlite.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QAtomicInt g_connectionSerial;

const QString kDriver = QStringLiteral("QSQLITE");
}

// fetchAndAddRelaxed returns the old value, so the first instance is named CTBSqlite-1, the second
// CTBSqlite-2.
CTBSqlite::CTBSqlite()
    : m_connectionName(QStringLiteral("CTBSqlite-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1))
{
}

CTBSqlite::~CTBSqlite()
{
    Close();
}

bool CTBSqlite::Open(const QString &path)
{
    // Close also clears m_path, so Path() is empty after any failed open.
    Close();
    m_lastError.clear();
    m_lastErrorCode.clear();
    if (path.isEmpty()) {
        m_lastError = QStringLiteral("no database path");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_lastError = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }

    m_db = QSqlDatabase::addDatabase(kDriver, m_connectionName);
    m_db.setDatabaseName(path);
    bool ok = m_db.open();
    if (!ok) {
        m_lastError = m_db.lastError().text();
        m_lastErrorCode = m_db.lastError().nativeErrorCode();
    } else {
        // SQLite opens lazily: a folder or a file that is not a database only fails at
        // the first read, so read once now and report it as a failed open.
        m_path = path;
        // m_path is set before the trial read; if the read fails, the Close below clears it again.
        ok = run(QStringLiteral("SELECT count(*) FROM sqlite_master"), QVariantMap(), nullptr);
    }
    if (!ok) {
        // The reason is kept across Close, so LastError still explains the failed open.
        const QString error = m_lastError;
        const QString code = m_lastErrorCode;
        Close();
        m_lastError = error;
        m_lastErrorCode = code;
    }
    return ok;
}

void CTBSqlite::Close()
{
    // Returns early when there is neither a handle nor a registered connection, so a second Close,
    // or a Close on a never-opened instance, does nothing.
    if (!m_db.isValid() && !QSqlDatabase::contains(m_connectionName))
        return;
    m_db.close();
    // Our handle must be gone before removal, or Qt reports the connection as still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_path.clear();
}

bool CTBSqlite::IsOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

bool CTBSqlite::IsExistTable(const QString &name)
{
    bool ok = false;
    const QList<QSqlRecord> rows =
        Select(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :name"),
               {{QStringLiteral(":name"), name}}, &ok);
    // count(*) yields a single row; a failed query or a zero count both mean "no such table".
    return ok && !rows.isEmpty() && rows.first().value(0).toInt() > 0;
}

QList<QSqlRecord> CTBSqlite::Select(const QString &sql, const QVariantMap &values, bool *ok)
{
    QList<QSqlRecord> rows;
    const bool done = run(sql, values, &rows);
    if (ok)
        *ok = done;
    return done ? rows : QList<QSqlRecord>();
}

bool CTBSqlite::NoSelect(const QString &sql, const QVariantMap &values)
{
    return run(sql, values, nullptr);
}

bool CTBSqlite::run(const QString &sql, const QVariantMap &values, QList<QSqlRecord> *rows)
{
    // Cleared first, so LastError and LastErrorCode describe only this call.
    m_lastError.clear();
    m_lastErrorCode.clear();
    if (!IsOpen()) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QString &key = it.key();
            // A key without a leading colon gets one, so "name" binds to ":name".
            query.bindValue(key.startsWith(QLatin1Char(':')) ? key : QLatin1Char(':') + key, it.value());
        }
        ok = query.exec();
    }
    if (!ok) {
        m_lastError = query.lastError().text();
        m_lastErrorCode = query.lastError().nativeErrorCode();
        return false;
    }
    // With rows null the result is not read, as for NoSelect and the trial read in Open.
    while (rows && query.next())
        rows->append(query.record());
    return true;
}

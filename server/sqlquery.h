#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement with bound values; the caller holds the database lock. Statements are
// kept prepared per database and SQL text and reused (reset, bindings cleared): preparing cost
// more than running the server's small statements.
class CSqlQuery
{
public:
    // Finalizes the kept statements of a database; call before closing it.
    static void ForgetDatabase(sqlite3 *db);

    CSqlQuery(sqlite3 *db, const char *sql);
    ~CSqlQuery();
    CSqlQuery(const CSqlQuery &) = delete;
    CSqlQuery &operator=(const CSqlQuery &) = delete;

    bool IsValid() const { return m_stmt != nullptr; }

    CSqlQuery &Bind(int index, const QString &value);
    CSqlQuery &Bind(int index, qint64 value);
    CSqlQuery &Bind(int index, int value) { return Bind(index, static_cast<qint64>(value)); }

    // Steps once: true when a row is available. Done() tells a clean end from an error.
    bool Next();
    // Runs a statement that returns no rows; false on error.
    bool Exec();
    bool Failed() const { return m_failed; }

    qint64 Int(int column) const;
    QString Text(int column) const;

    QString Error() const;

private:
    sqlite3 *m_db = nullptr;
    QByteArray m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
};

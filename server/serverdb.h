#pragma once

#include <QString>

#include <mutex>

struct sqlite3;

// The server's SQLite file: one connection, one lock around every use, schema migrations.
class CServerDb
{
public:
    CServerDb() = default;
    ~CServerDb();
    CServerDb(const CServerDb &) = delete;
    CServerDb &operator=(const CServerDb &) = delete;

    // Opens (creating when missing) and migrates; false with a message on failure.
    bool Open(const QString &path, QString *error);
    bool IsOpen() const { return m_db != nullptr; }
    QString Path() const { return m_path; }

    // Latest schema version this build knows.
    static int SchemaVersion();

    sqlite3 *Handle() const { return m_db; }
    std::mutex &Mutex() { return m_mutex; }

    // Plain statements without bound values (transactions, pragmas).
    bool Execute(const char *sql);

private:
    bool Migrate(QString *error);

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::mutex m_mutex;
};

// Holds a write transaction; rolls back unless committed.
class CDbTransaction
{
public:
    explicit CDbTransaction(CServerDb &db);
    ~CDbTransaction();
    CDbTransaction(const CDbTransaction &) = delete;
    CDbTransaction &operator=(const CDbTransaction &) = delete;

    bool IsActive() const { return m_active; }
    bool Commit();

private:
    CServerDb &m_db;
    bool m_active = false;
};

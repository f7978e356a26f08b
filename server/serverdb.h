#pragma once

#include "server/storeresult.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

// The server's SQLite file: one writer connection with one lock around every use, a few read-only
// connections for reads that need not wait for writers (write-ahead log), schema migrations.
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

    // One request's writes, run on the writer connection inside a transaction shared with the
    // writes of other threads waiting at the same time (each in its own savepoint: a failing one
    // leaves the others whole), so that one sync makes a whole group durable. Returns once the
    // transaction holding the work committed (or failed: then DbError whatever the work said).
    // A work that fails is rolled back to its savepoint; it must not begin or end transactions.
    using Work = std::function<StoreResult(sqlite3 *db)>;
    StoreResult Write(const Work &work);

private:
    friend class CDbReader;
    struct Job;

    bool Migrate(QString *error);
    bool OpenReaders(QString *error);
    void CloseAll();
    // Runs the queued jobs as one transaction; called by the one thread leading, without m_queueMutex.
    void RunGroup(const std::vector<Job *> &group);
    sqlite3 *AcquireReader();
    void ReleaseReader(sqlite3 *reader);

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::mutex m_mutex;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Job *> m_queue;
    bool m_leading = false;

    std::mutex m_readersMutex;
    std::condition_variable m_readerFree;
    std::vector<sqlite3 *> m_readers; // every reader connection
    std::vector<sqlite3 *> m_idleReaders;
};

// A read-only connection of the pool, inside one read transaction (a consistent snapshot of
// what was committed when it began), for the life of the object. Never waits for writers.
class CDbReader
{
public:
    explicit CDbReader(CServerDb &db);
    ~CDbReader();
    CDbReader(const CDbReader &) = delete;
    CDbReader &operator=(const CDbReader &) = delete;

    sqlite3 *Handle() const { return m_handle; }

private:
    CServerDb &m_db;
    sqlite3 *m_handle = nullptr;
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

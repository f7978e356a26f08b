#pragma once

#include "server/storeresult.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDbConnection;

// The server's database: a SQLite file (one connection behind one lock) or a PostgreSQL
// database (a pool of connections, one per concurrent request). Stores borrow a connection with
// CDbLease for the length of one operation and run CSqlQuery statements on it.
class CServerDb
{
public:
    enum class Backend { Sqlite, Postgres };

    CServerDb();
    ~CServerDb();
    CServerDb(const CServerDb &) = delete;
    CServerDb &operator=(const CServerDb &) = delete;

    // Whether the target names a PostgreSQL database (a libpq URI) rather than a SQLite file.
    static bool IsPostgresTarget(const QString &target);

    // Opens (creating the SQLite file when missing) and migrates; false with a message on failure.
    bool Open(const QString &target, QString *error);
    bool IsOpen() const;
    QString Path() const;
    Backend Kind() const;

    // Latest schema version this build knows.
    static int SchemaVersion();

    // A request thread's record of the database being out of reach (connection refused or lost)
    // since it last cleared it; the routes answer such requests with 503.
    static void ClearOutage();
    static bool HadOutage();

    // One request's writes in a transaction that locks the account's writes (see CDbTransaction).
    // The writes of threads waiting at the same time (PostgreSQL: for the same account) share one
    // transaction, each in its own savepoint (a failing one leaves the others whole), so one sync
    // makes the whole group durable. Returns once the transaction holding the work committed;
    // DbError when it did not, whatever the work said. The work must not begin or end
    // transactions; a work that fails is rolled back.
    using Work = std::function<StoreResult(CDbConnection &connection)>;
    StoreResult Write(qint64 accountId, const Work &work);
    // The work alone in a transaction that locks the account's writes, on a connection of its
    // own; committed when the work succeeds, rolled back otherwise.
    StoreResult Transact(qint64 accountId, const Work &work);

private:
    friend class CDbLease;
    struct Job;
    void runGroup(std::vector<Job *> &group);
    void runPostgresGroup(qint64 accountId, std::vector<Job *> &group);
    // Moves writes queued under the key meanwhile into the running group; false when none came.
    bool takeLateJobs(qint64 key, std::vector<Job *> *group);
    struct Private;
    std::unique_ptr<Private> d;
};

// One connection borrowed from the database for one operation: with SQLite the database lock is
// held meanwhile; with PostgreSQL a connection of the pool is taken (reconnecting a lost one).
class CDbLease
{
public:
    // Read: SQLite lends one of a few read-only connections inside a read transaction (a snapshot
    // of what was committed), so reads never wait for writers; nothing may be written through it.
    enum class Access { Write, Read };
    explicit CDbLease(CServerDb &db, Access access = Access::Write);
    ~CDbLease();
    CDbLease(const CDbLease &) = delete;
    CDbLease &operator=(const CDbLease &) = delete;

    // False when no connection could be had (the outage is recorded).
    explicit operator bool() const { return m_connection != nullptr; }
    CDbConnection &operator*() const { return *m_connection; }
    CDbConnection *operator->() const { return m_connection; }

private:
    CServerDb &m_db;
    CDbConnection *m_connection = nullptr;
    bool m_reader = false;
};

// Holds a write transaction; rolls back unless committed. With lockAccountId set, writes of that
// account from every server wait for each other (SQLite: the immediate transaction already
// serialises all writers; PostgreSQL: the account's row is locked), so counts read inside the
// transaction stay exact until it commits.
class CDbTransaction
{
public:
    explicit CDbTransaction(CDbConnection &connection, qint64 lockAccountId = 0);
    ~CDbTransaction();
    CDbTransaction(const CDbTransaction &) = delete;
    CDbTransaction &operator=(const CDbTransaction &) = delete;

    bool IsActive() const { return m_active; }
    bool Commit();

private:
    CDbConnection &m_connection;
    bool m_active = false;
};

// Reads of several statements that must agree with each other: one snapshot (PostgreSQL: a
// read-only repeatable-read transaction; SQLite: a deferred transaction). Ends when destroyed.
class CDbReadSnapshot
{
public:
    explicit CDbReadSnapshot(CDbConnection &connection);
    ~CDbReadSnapshot();
    CDbReadSnapshot(const CDbReadSnapshot &) = delete;
    CDbReadSnapshot &operator=(const CDbReadSnapshot &) = delete;

    bool IsActive() const { return m_active; }

private:
    CDbConnection &m_connection;
    bool m_active = false;
    bool m_owned = false; // false inside a transaction the lease already holds
};

#include "server/serverdb.h"

#include "server/dbconnection.h"
#include "server/membersummary.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// SQLite: each entry moves the schema one version up; never edit an entry once released, append
// a new one (and its PostgreSQL form to kPgMigrations).
const char *const kParentIndexSql
    = "CREATE INDEX IF NOT EXISTS violations_parent ON violations (account_id, plan_id, parent_wxid, room_id)"
      " WHERE kind = 1;";

const QByteArray kMigrations[] = {
    // 1: accounts, settings, plans, violations and removal reports.
    "CREATE TABLE accounts ("
    " id INTEGER PRIMARY KEY,"
    " wxid TEXT NOT NULL UNIQUE,"
    " token_hash TEXT NOT NULL UNIQUE,"
    " key_serial INTEGER NOT NULL,"
    " created INTEGER NOT NULL);"
    "CREATE TABLE configs ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY (account_id, name));"
    "CREATE TABLE plans ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " room_wxids TEXT NOT NULL DEFAULT '',"
    " rules TEXT NOT NULL,"
    " UNIQUE (account_id, name));"
    "CREATE TABLE violations ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " plan_id INTEGER NOT NULL,"
    " room_id TEXT NOT NULL,"
    " wxid TEXT NOT NULL,"
    " nickname TEXT NOT NULL DEFAULT '',"
    " kind INTEGER NOT NULL,"
    " reason INTEGER NOT NULL,"
    " is_kick INTEGER NOT NULL DEFAULT 0,"
    " is_count INTEGER NOT NULL DEFAULT 0,"
    " kick_status INTEGER NOT NULL DEFAULT 0,"
    " times INTEGER NOT NULL DEFAULT 0,"
    " parent_wxid TEXT NOT NULL DEFAULT '',"
    " invite_wxid TEXT NOT NULL DEFAULT '',"
    " invite_nickname TEXT NOT NULL DEFAULT '',"
    " invite_headimgurl TEXT NOT NULL DEFAULT '',"
    " ctime INTEGER NOT NULL);"
    "CREATE INDEX violations_member ON violations (account_id, plan_id, room_id, wxid);",
    // 2: what triggered a violation, and verdicts of plans on trial (nothing done, never counted).
    "ALTER TABLE violations ADD COLUMN evidence TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE violations ADD COLUMN is_trial INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE violations ADD COLUMN would_punish INTEGER NOT NULL DEFAULT 0;",
    // 3: records that blacklisted the member or were undone as mistaken, and the running
    // aggregates of the statistics route, built from the records kept so far.
    QByteArray("ALTER TABLE violations ADD COLUMN is_black INTEGER NOT NULL DEFAULT 0;"
               "ALTER TABLE violations ADD COLUMN mistaken INTEGER NOT NULL DEFAULT 0;"
               // A member's records in a room over time, without reading the rows.
               "CREATE INDEX violations_room_member ON violations"
               " (account_id, room_id, wxid, ctime, plan_id, kind, is_trial, mistaken);"
               "CREATE TABLE stat_times ("
               " account_id INTEGER NOT NULL, plan_id INTEGER NOT NULL, room_id TEXT NOT NULL,"
               " span INTEGER NOT NULL, phase INTEGER NOT NULL, slot INTEGER NOT NULL, reason INTEGER NOT NULL,"
               " total INTEGER NOT NULL, removed INTEGER NOT NULL, warned INTEGER NOT NULL,"
               " recorded INTEGER NOT NULL, failed INTEGER NOT NULL, trial INTEGER NOT NULL,"
               " mistaken INTEGER NOT NULL,"
               " PRIMARY KEY (account_id, plan_id, room_id, span, phase, slot, reason)) WITHOUT ROWID;"
               "CREATE TABLE stat_rooms ("
               " account_id INTEGER NOT NULL, plan_id INTEGER NOT NULL, span INTEGER NOT NULL,"
               " slot INTEGER NOT NULL, room_id TEXT NOT NULL, total INTEGER NOT NULL,"
               " PRIMARY KEY (account_id, plan_id, span, slot, room_id)) WITHOUT ROWID;"
               "CREATE TABLE stat_members ("
               " account_id INTEGER NOT NULL, plan_id INTEGER NOT NULL, room_id TEXT NOT NULL,"
               " wxid TEXT NOT NULL, nickname TEXT NOT NULL, count INTEGER NOT NULL,"
               " PRIMARY KEY (account_id, plan_id, room_id, wxid)) WITHOUT ROWID;"
               "CREATE INDEX stat_members_rank ON stat_members (account_id, plan_id, count);"
               "CREATE TABLE stat_member_days ("
               " account_id INTEGER NOT NULL, plan_id INTEGER NOT NULL, room_id TEXT NOT NULL,"
               " wxid TEXT NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,"
               " PRIMARY KEY (account_id, plan_id, room_id, wxid, day)) WITHOUT ROWID;")
        + StatsAggregates::RebuildSql(),
    // 4: the violation list's entries, one per member and room of a plan, kept with each record
    // (filled from the stored records by kFillers); relation rows by the member who invited.
    QByteArray(MemberSummaries::TableSql).replace("/*ROWID*/", "WITHOUT ROWID") + kParentIndexSql,
    // 5: how many entries each plan lists by state and reason, counted from the entries (kFillers)
    // and kept with them, so list pages are not counted over the whole plan.
    QByteArray(MemberSummaries::CountsSql).replace("/*ROWID*/", "WITHOUT ROWID"),
};

constexpr int kMigrationCount = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));

// What a migration fills in code after its statements (nullptr: nothing), by the version it
// reaches; both backends.
bool (*const kFillers[])(CDbConnection &) = {nullptr, nullptr, nullptr, &MemberSummaries::Rebuild,
                                              &MemberSummaries::Recount};
static_assert(sizeof(kFillers) / sizeof(kFillers[0]) == kMigrationCount, "one filler entry per migration");

// PostgreSQL: the schema version each entry reaches and its statements. The first entry creates
// the schema of that version directly. Text compares bytewise ("C"), as in SQLite, so orders and
// uniqueness agree between the backends. Reply keys are kept here, enciphered with the master key.
const QByteArray kPgSummarySql = QByteArray(MemberSummaries::TableSql) + kParentIndexSql;

struct PgMigration {
    int version;
    const char *sql;
};
const PgMigration kPgMigrations[] = {
    {3,
     "CREATE TABLE accounts ("
     " id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
     " wxid TEXT COLLATE \"C\" NOT NULL UNIQUE,"
     " token_hash TEXT COLLATE \"C\" NOT NULL UNIQUE,"
     " key_serial BIGINT NOT NULL,"
     " sealed_key TEXT NOT NULL DEFAULT '',"
     " created BIGINT NOT NULL);"
     "CREATE TABLE configs ("
     " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
     " name TEXT COLLATE \"C\" NOT NULL,"
     " value TEXT NOT NULL,"
     " PRIMARY KEY (account_id, name));"
     "CREATE TABLE plans ("
     " id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
     " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
     " name TEXT COLLATE \"C\" NOT NULL,"
     " room_wxids TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " rules TEXT NOT NULL,"
     " UNIQUE (account_id, name));"
     "CREATE TABLE violations ("
     " id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
     " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
     " plan_id BIGINT NOT NULL,"
     " room_id TEXT COLLATE \"C\" NOT NULL,"
     " wxid TEXT COLLATE \"C\" NOT NULL,"
     " nickname TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " kind INTEGER NOT NULL,"
     " reason INTEGER NOT NULL,"
     " is_kick INTEGER NOT NULL DEFAULT 0,"
     " is_count INTEGER NOT NULL DEFAULT 0,"
     " kick_status INTEGER NOT NULL DEFAULT 0,"
     " times INTEGER NOT NULL DEFAULT 0,"
     " parent_wxid TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " invite_wxid TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " invite_nickname TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " invite_headimgurl TEXT COLLATE \"C\" NOT NULL DEFAULT '',"
     " ctime BIGINT NOT NULL,"
     " evidence TEXT NOT NULL DEFAULT '',"
     " is_trial INTEGER NOT NULL DEFAULT 0,"
     " would_punish INTEGER NOT NULL DEFAULT 0,"
     " is_black INTEGER NOT NULL DEFAULT 0,"
     " mistaken INTEGER NOT NULL DEFAULT 0);"
     "CREATE INDEX violations_member ON violations (account_id, plan_id, room_id, wxid);"
     "CREATE INDEX violations_room_member ON violations"
     " (account_id, room_id, wxid, ctime, plan_id, kind, is_trial, mistaken);"
     "CREATE TABLE stat_times ("
     " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, room_id TEXT COLLATE \"C\" NOT NULL,"
     " span INTEGER NOT NULL, phase INTEGER NOT NULL, slot BIGINT NOT NULL, reason INTEGER NOT NULL,"
     " total BIGINT NOT NULL, removed BIGINT NOT NULL, warned BIGINT NOT NULL,"
     " recorded BIGINT NOT NULL, failed BIGINT NOT NULL, trial BIGINT NOT NULL,"
     " mistaken BIGINT NOT NULL,"
     " PRIMARY KEY (account_id, plan_id, room_id, span, phase, slot, reason));"
     "CREATE TABLE stat_rooms ("
     " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, span INTEGER NOT NULL,"
     " slot BIGINT NOT NULL, room_id TEXT COLLATE \"C\" NOT NULL, total BIGINT NOT NULL,"
     " PRIMARY KEY (account_id, plan_id, span, slot, room_id));"
     "CREATE TABLE stat_members ("
     " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, room_id TEXT COLLATE \"C\" NOT NULL,"
     " wxid TEXT COLLATE \"C\" NOT NULL, nickname TEXT COLLATE \"C\" NOT NULL, count BIGINT NOT NULL,"
     " PRIMARY KEY (account_id, plan_id, room_id, wxid));"
     "CREATE INDEX stat_members_rank ON stat_members (account_id, plan_id, count);"
     "CREATE TABLE stat_member_days ("
     " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, room_id TEXT COLLATE \"C\" NOT NULL,"
     " wxid TEXT COLLATE \"C\" NOT NULL, day BIGINT NOT NULL, count BIGINT NOT NULL,"
     " PRIMARY KEY (account_id, plan_id, room_id, wxid, day));"},
    {4, kPgSummarySql.constData()},
    {5, MemberSummaries::CountsSql},
};

// Keeps servers starting together from migrating the same database twice.
constexpr const char *kPgMigrationLock = "SELECT pg_advisory_xact_lock(7160251);";
// Connections open at most at once (request workers, embedded callers).
constexpr size_t kPgPoolSize = 8;

thread_local bool t_outage = false;

bool migrateSqlite(CDbConnection &db, QString *error)
{
    // The immediate transaction also keeps a second process from migrating at the same time.
    if (!db.Execute("BEGIN IMMEDIATE;"))
        return false;
    int version = 0;
    {
        CSqlQuery query(db, "PRAGMA user_version;");
        if (query.Next())
            version = static_cast<int>(query.Int(0));
    }
    if (version > kMigrationCount) {
        db.Execute("ROLLBACK;");
        *error = QStringLiteral("database schema version %1 is newer than this server (%2)")
                     .arg(version).arg(kMigrationCount);
        return false;
    }
    for (int v = version; v < kMigrationCount; ++v) {
        if (!db.Execute(kMigrations[v].constData()) || (kFillers[v] && !kFillers[v](db))) {
            *error = QStringLiteral("migration to schema version %1 failed: %2").arg(v + 1).arg(db.Error());
            db.Execute("ROLLBACK;");
            return false;
        }
    }
    const QByteArray setVersion = QByteArray("PRAGMA user_version = ") + QByteArray::number(kMigrationCount) + ';';
    if (!db.Execute(setVersion.constData()) || !db.Execute("COMMIT;")) {
        db.Execute("ROLLBACK;");
        return false;
    }
    return true;
}

bool migratePostgres(CDbConnection &db, QString *error)
{
    if (!db.Execute("BEGIN;") || !db.Execute(kPgMigrationLock)
        || !db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);")) {
        *error = QStringLiteral("cannot prepare the database: %1").arg(db.Error());
        db.Execute("ROLLBACK;");
        return false;
    }
    int version = 0;
    {
        CSqlQuery query(db, "SELECT MAX(version) FROM schema_version;");
        if (query.Next())
            version = static_cast<int>(query.Int(0));
    }
    if (version > kMigrationCount) {
        db.Execute("ROLLBACK;");
        *error = QStringLiteral("database schema version %1 is newer than this server (%2)")
                     .arg(version).arg(kMigrationCount);
        return false;
    }
    for (const PgMigration &step : kPgMigrations) {
        if (step.version <= version)
            continue;
        if (!db.Execute(step.sql) || (kFillers[step.version - 1] && !kFillers[step.version - 1](db))) {
            *error = QStringLiteral("migration to schema version %1 failed: %2").arg(step.version).arg(db.Error());
            db.Execute("ROLLBACK;");
            return false;
        }
    }
    CSqlQuery clear(db, "DELETE FROM schema_version;");
    CSqlQuery set(db, "INSERT INTO schema_version (version) VALUES (?1);");
    if (!clear.Exec() || !set.Bind(1, kMigrationCount).Exec() || !db.Execute("COMMIT;")) {
        *error = QStringLiteral("cannot record the schema version: %1").arg(db.Error());
        db.Execute("ROLLBACK;");
        return false;
    }
    return true;
}

} // namespace

namespace DbOutage {
void Note()
{
    t_outage = true;
}
} // namespace DbOutage

// SQLite reader connections: one for each transport worker, so reads never wait for each other.
constexpr int kSqliteReaders = 4;
// Writes committed together at most: bounds how long the first of a group waits for the last.
constexpr size_t kMaxGroup = 256;

struct CServerDb::Job {
    const Work *work = nullptr;
    StoreResult result;
    bool done = false;
};

struct CServerDb::Private {
    // SQLite: read-only connections; idle ones wait in `idleReaders`.
    std::mutex readersMutex;
    std::condition_variable readerFreed;
    std::vector<std::unique_ptr<CDbConnection>> readers;
    std::vector<CDbConnection *> idleReaders;
    // Writes waiting for a group, and whether a thread is running one: SQLite has one queue
    // (key 0), PostgreSQL one per account (the account's row lock serialises its writes anyway).
    struct Queue
    {
        std::deque<Job *> jobs;
        bool leading = false;
    };
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::unordered_map<qint64, Queue> queues;

    Backend backend = Backend::Sqlite;
    QString path;
    QByteArray conninfo;
    std::mutex mutex;
    std::condition_variable freed;
    // SQLite: the one connection. PostgreSQL: every connection opened; idle ones wait in `idle`.
    std::vector<std::unique_ptr<CDbConnection>> connections;
    std::vector<CDbConnection *> idle;
    size_t opening = 0; // connections being opened outside the lock
    bool open = false;  // set once by Open, before any lease
    // SQLite: checkpoints run on a thread and connection of their own, so that no write waits
    // for the log to be copied into the database file.
    std::unique_ptr<CDbConnection> checkpointer;
    std::thread checkpointThread;
    std::mutex checkpointMutex;
    std::condition_variable checkpointWanted;
    bool checkpointDue = false;
    bool stopping = false;

    ~Private();
    void startCheckpoints(CDbConnection &writer);
};

// Asks for a checkpoint once the log holds this many pages (SQLite's own default).
constexpr int kCheckpointPages = 1000;

CServerDb::Private::~Private()
{
    if (!checkpointThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(checkpointMutex);
        stopping = true;
    }
    checkpointWanted.notify_one();
    checkpointThread.join();
}

void CServerDb::Private::startCheckpoints(CDbConnection &writer)
{
    // The hook replaces the writer's automatic checkpoints; it runs after each commit.
    sqlite3_wal_hook(
        writer.Sqlite(),
        [](void *data, sqlite3 *, const char *, int pages) {
            auto *p = static_cast<Private *>(data);
            if (pages >= kCheckpointPages) {
                {
                    std::lock_guard<std::mutex> lock(p->checkpointMutex);
                    p->checkpointDue = true;
                }
                p->checkpointWanted.notify_one();
            }
            return SQLITE_OK;
        },
        this);
    checkpointThread = std::thread([this] {
        std::unique_lock<std::mutex> lock(checkpointMutex);
        for (;;) {
            checkpointWanted.wait(lock, [this] { return checkpointDue || stopping; });
            if (stopping)
                return;
            checkpointDue = false;
            lock.unlock();
            // Passive: copies what no reader still needs, never waits for a writer or a reader.
            sqlite3_wal_checkpoint_v2(checkpointer->Sqlite(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    });
}


CServerDb::CServerDb()
    : d(std::make_unique<Private>())
{
}

CServerDb::~CServerDb() = default;

int CServerDb::SchemaVersion()
{
    static_assert(sizeof(kPgMigrations) > 0, "PostgreSQL needs a schema");
    return kMigrationCount;
}

bool CServerDb::IsPostgresTarget(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://")) || target.startsWith(QLatin1String("postgres://"));
}

bool CServerDb::IsOpen() const
{
    return d->open;
}

QString CServerDb::Path() const
{
    return d->path;
}

CServerDb::Backend CServerDb::Kind() const
{
    return d->backend;
}

void CServerDb::ClearOutage()
{
    t_outage = false;
}

bool CServerDb::HadOutage()
{
    return t_outage;
}

bool CServerDb::Open(const QString &target, QString *error)
{
    if (IsOpen()) {
        *error = QStringLiteral("database already open");
        return false;
    }
    if (kPgMigrations[sizeof(kPgMigrations) / sizeof(kPgMigrations[0]) - 1].version != kMigrationCount) {
        *error = QStringLiteral("the PostgreSQL schema lags behind version %1").arg(kMigrationCount);
        return false;
    }
    std::unique_ptr<CDbConnection> connection;
    if (IsPostgresTarget(target)) {
        d->backend = Backend::Postgres;
        d->conninfo = target.toUtf8();
        connection = CDbConnection::OpenPostgres(d->conninfo, error);
        if (!connection || !migratePostgres(*connection, error))
            return false;
        d->idle.push_back(connection.get());
    } else {
        d->backend = Backend::Sqlite;
        connection = CDbConnection::OpenSqlite(target, error);
        if (!connection)
            return false;
        if (!migrateSqlite(*connection, error)) {
            if (error->isEmpty())
                *error = QStringLiteral("cannot prepare database %1: %2").arg(target, connection->Error());
            return false;
        }
        // Each write of a group runs in a savepoint, whose journal holds the pages it changes:
        // kept in a file, that is a file created, written and deleted per group, half the
        // writer's time. Set after migrating, whose rebuilds may fill large temporary tables.
        if (!connection->Execute("PRAGMA temp_store = MEMORY;")) {
            *error = QStringLiteral("cannot prepare database %1: %2").arg(target, connection->Error());
            return false;
        }
        for (int i = 0; i < kSqliteReaders; ++i) {
            std::unique_ptr<CDbConnection> reader = CDbConnection::OpenSqliteReader(target, error);
            if (!reader) {
                d->readers.clear();
                d->idleReaders.clear();
                return false;
            }
            d->idleReaders.push_back(reader.get());
            d->readers.push_back(std::move(reader));
        }
        d->checkpointer = CDbConnection::OpenSqlite(target, error);
        if (!d->checkpointer)
            return false;
        d->startCheckpoints(*connection);
    }
    d->path = target;
    d->connections.push_back(std::move(connection));
    d->open = true;
    return true;
}

CDbLease::CDbLease(CServerDb &db, Access access)
    : m_db(db)
{
    CServerDb::Private &p = *db.d;
    if (!p.open)
        return;
    if (p.backend == CServerDb::Backend::Sqlite && access == Access::Read && !p.readers.empty()) {
        std::unique_lock<std::mutex> lock(p.readersMutex);
        p.readerFreed.wait(lock, [&p] { return !p.idleReaders.empty(); });
        m_connection = p.idleReaders.back();
        p.idleReaders.pop_back();
        lock.unlock();
        m_reader = true;
        m_connection->Execute("BEGIN;");
        return;
    }
    if (p.backend == CServerDb::Backend::Sqlite) {
        p.mutex.lock();
        m_connection = p.connections.front().get();
        return;
    }
    std::unique_lock<std::mutex> lock(p.mutex);
    while (p.idle.empty()) {
        if (p.connections.size() + p.opening < kPgPoolSize) {
            ++p.opening;
            lock.unlock();
            QString error;
            std::unique_ptr<CDbConnection> fresh = CDbConnection::OpenPostgres(p.conninfo, &error);
            lock.lock();
            --p.opening;
            if (!fresh) {
                p.freed.notify_all();
                DbOutage::Note();
                return;
            }
            m_connection = fresh.get();
            p.connections.push_back(std::move(fresh));
            return;
        }
        p.freed.wait(lock);
    }
    m_connection = p.idle.back();
    p.idle.pop_back();
    lock.unlock();
    if (!m_connection->EnsureUsable()) {
        lock.lock();
        p.idle.push_back(m_connection);
        m_connection = nullptr;
        p.freed.notify_one();
    }
}

CDbLease::~CDbLease()
{
    if (!m_connection)
        return;
    CServerDb::Private &p = *m_db.d;
    if (m_reader) {
        if (!m_connection->Execute("COMMIT;"))
            m_connection->Execute("ROLLBACK;");
        {
            std::lock_guard<std::mutex> lock(p.readersMutex);
            p.idleReaders.push_back(m_connection);
        }
        p.readerFreed.notify_one();
        return;
    }
    if (p.backend == CServerDb::Backend::Sqlite) {
        p.mutex.unlock();
        return;
    }
    std::lock_guard<std::mutex> lock(p.mutex);
    p.idle.push_back(m_connection);
    p.freed.notify_one();
}

CDbTransaction::CDbTransaction(CDbConnection &connection, qint64 lockAccountId)
    : m_connection(connection)
{
    if (!connection.IsPostgres()) {
        m_active = connection.Execute("BEGIN IMMEDIATE;");
        return;
    }
    if (!connection.Execute("BEGIN;"))
        return;
    m_active = true;
    if (lockAccountId != 0) {
        CSqlQuery lock(connection, "SELECT id FROM accounts WHERE id = ?1 FOR NO KEY UPDATE;");
        if (!lock.Bind(1, lockAccountId).Exec()) {
            connection.Execute("ROLLBACK;");
            m_active = false;
        }
    }
}

CDbTransaction::~CDbTransaction()
{
    if (m_active)
        m_connection.Execute("ROLLBACK;");
}

bool CDbTransaction::Commit()
{
    if (!m_active)
        return false;
    m_active = false;
    // PostgreSQL answers COMMIT of a failed transaction with a rollback, not an error.
    if (m_connection.TransactionFailed()) {
        m_connection.Execute("ROLLBACK;");
        return false;
    }
    if (m_connection.Execute("COMMIT;"))
        return true;
    m_connection.Execute("ROLLBACK;");
    return false;
}

CDbReadSnapshot::CDbReadSnapshot(CDbConnection &connection)
    : m_connection(connection)
{
    // A SQLite reader lease reads inside its own transaction: that is the snapshot already.
    if (!connection.IsPostgres() && !sqlite3_get_autocommit(connection.Sqlite())) {
        m_active = true;
        return;
    }
    m_active = connection.Execute(connection.IsPostgres() ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY;"
                                                          : "BEGIN DEFERRED;");
    m_owned = m_active;
}

CDbReadSnapshot::~CDbReadSnapshot()
{
    if (m_owned)
        m_connection.Execute("COMMIT;");
}

StoreResult CServerDb::Transact(qint64 accountId, const Work &work)
{
    CDbLease db(*this);
    if (!db)
        return StoreResult::DbError();
    CDbTransaction tx(*db, accountId);
    if (!tx.IsActive())
        return StoreResult::DbError();
    const StoreResult result = work(*db);
    if (!result.IsOk())
        return result;
    return tx.Commit() ? result : StoreResult::DbError();
}

StoreResult CServerDb::Write(qint64 accountId, const Work &work)
{
    // The first waiting thread leads: it runs everything queued as one group while the others
    // wait; writes arriving meanwhile form the next group, led by one of them. With PostgreSQL a
    // group is one account's: a busy account's writers then share one commit (and one pooled
    // connection) instead of each holding a connection while waiting for the account's row lock.
    const qint64 key = d->backend == Backend::Postgres ? accountId : 0;
    Job job;
    job.work = &work;
    std::unique_lock<std::mutex> lock(d->queueMutex);
    // References to the map's elements survive rehashing.
    Private::Queue &queue = d->queues[key];
    queue.jobs.push_back(&job);
    while (!job.done) {
        if (queue.leading) {
            d->queueChanged.wait(lock);
            continue;
        }
        queue.leading = true;
        std::vector<Job *> group;
        while (!queue.jobs.empty() && group.size() < kMaxGroup) {
            group.push_back(queue.jobs.front());
            queue.jobs.pop_front();
        }
        lock.unlock();
        if (d->backend == Backend::Postgres)
            runPostgresGroup(accountId, group);
        else
            runGroup(group);
        lock.lock();
        for (Job *member : group)
            member->done = true;
        queue.leading = false;
        d->queueChanged.notify_all();
    }
    // The queue may be gone already (another thread of the group removed it): look it up again.
    // Nobody else refers to an idle queue: waiting threads have jobs in it or in a running group.
    const auto idle = d->queues.find(key);
    if (idle != d->queues.end() && idle->second.jobs.empty() && !idle->second.leading)
        d->queues.erase(idle);
    return job.result;
}

void CServerDb::runPostgresGroup(qint64 accountId, std::vector<Job *> &group)
{
    const auto failAll = [&]() {
        for (Job *job : group)
            job->result = StoreResult::DbError();
    };
    CDbLease lease(*this);
    if (!lease) {
        failAll();
        return;
    }
    CDbConnection &db = *lease;
    CDbTransaction tx(db, accountId);
    if (!tx.IsActive()) {
        failAll();
        return;
    }
    // A write alone needs no savepoint: failing, it rolls the transaction back. Writes that join
    // it later get one each.
    const bool alone = group.size() == 1;
    for (size_t i = 0;; ++i) {
        if (i == group.size() && !takeLateJobs(accountId, &group))
            break;
        Job *job = group[i];
        const bool savepoint = !alone || i > 0;
        if (savepoint && !db.Execute("SAVEPOINT work;")) {
            failAll();
            return;
        }
        job->result = (*job->work)(db);
        // A failed statement leaves the transaction usable only after rolling back to the savepoint;
        // unseen, it would take the writes joining later down with it.
        if (db.TransactionFailed() && job->result.IsOk())
            job->result = StoreResult::DbError();
        if (!savepoint) {
            if (!job->result.IsOk())
                return;
            continue;
        }
        if ((!job->result.IsOk() && !db.Execute("ROLLBACK TO work;")) || !db.Execute("RELEASE work;")) {
            failAll();
            return;
        }
    }
    if (!tx.Commit())
        failAll();
}

bool CServerDb::takeLateJobs(qint64 key, std::vector<Job *> *group)
{
    // Writes that came while the group ran join it: they share its one commit.
    std::lock_guard<std::mutex> lock(d->queueMutex);
    std::deque<Job *> &queue = d->queues[key].jobs; // kept while its group leads
    const size_t before = group->size();
    while (!queue.empty() && group->size() < kMaxGroup) {
        group->push_back(queue.front());
        queue.pop_front();
    }
    return group->size() > before;
}

void CServerDb::runGroup(std::vector<Job *> &group)
{
    const auto failFrom = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            group[k]->result = StoreResult::DbError();
    };
    CDbLease lease(*this);
    if (!lease) {
        failFrom(0, group.size());
        return;
    }
    CDbConnection &db = *lease;
    size_t first = 0; // the jobs from here on are in the open transaction
    if (!db.Execute("BEGIN IMMEDIATE;")) {
        failFrom(0, group.size());
        return;
    }
    for (size_t i = 0;; ++i) {
        if (i == group.size() && !takeLateJobs(0, &group))
            break;
        Job *job = group[i];
        if (!db.Execute("SAVEPOINT work;")) {
            job->result = StoreResult::DbError();
            continue;
        }
        job->result = (*job->work)(db);
        if (sqlite3_get_autocommit(db.Sqlite())) {
            // The engine rolled the whole transaction back (disk full, I/O error): the group's
            // earlier writes went with it. The rest begin anew.
            failFrom(first, i + 1);
            first = i + 1;
            if (!db.Execute("BEGIN IMMEDIATE;")) {
                failFrom(first, group.size());
                return;
            }
            continue;
        }
        if (!job->result.IsOk())
            db.Execute("ROLLBACK TO work;");
        db.Execute("RELEASE work;");
    }
    if (!db.Execute("COMMIT;")) {
        db.Execute("ROLLBACK;");
        failFrom(first, group.size());
    }
}

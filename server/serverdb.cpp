#include "server/serverdb.h"

#include "server/membersummary.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <QFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Each entry moves the schema one version up; never edit an entry once released, append a new one.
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
    QByteArray(MemberSummaries::TableSql)
        + "CREATE INDEX IF NOT EXISTS violations_parent ON violations (account_id, plan_id, parent_wxid, room_id) WHERE kind = 1;",
};

// What a migration fills in code after its statements (nullptr: nothing), by the version it reaches.
bool (*const kFillers[])(sqlite3 *) = {nullptr, nullptr, nullptr, &MemberSummaries::Rebuild};

constexpr int kMigrationCount = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));
static_assert(sizeof(kFillers) / sizeof(kFillers[0]) == kMigrationCount, "one filler entry per migration");

// Reader connections: one for each transport worker, so a read never waits for another read.
constexpr int kReaderCount = 4;
// Writes committed together at most: bounds how long the first of a group waits for the last.
constexpr size_t kMaxGroup = 256;

} // namespace

struct CServerDb::Job {
    const Work *work = nullptr;
    StoreResult result;
    bool done = false;
};

CServerDb::~CServerDb()
{
    CloseAll();
}

void CServerDb::CloseAll()
{
    for (sqlite3 *reader : m_readers) {
        CSqlQuery::ForgetDatabase(reader);
        sqlite3_close(reader);
    }
    m_readers.clear();
    m_idleReaders.clear();
    CSqlQuery::ForgetDatabase(m_db);
    sqlite3_close(m_db);
    m_db = nullptr;
}

int CServerDb::SchemaVersion()
{
    return kMigrationCount;
}

bool CServerDb::Open(const QString &path, QString *error)
{
    if (m_db) {
        *error = QStringLiteral("database already open");
        return false;
    }
    // A new file is private to its owner; SQLite gives its journal files the same permissions.
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(nativePath.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("cannot open database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    if (!Execute("PRAGMA foreign_keys = ON;") || !Execute("PRAGMA journal_mode = WAL;")
        // Each commit reaches the disk before its request is acknowledged, even across a power loss.
        || !Execute("PRAGMA synchronous = FULL;") || !Migrate(error) || !OpenReaders(error)) {
        if (error->isEmpty())
            *error = QStringLiteral("cannot prepare database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(m_db)));
        CloseAll();
        return false;
    }
    return true;
}

bool CServerDb::OpenReaders(QString *error)
{
    const QByteArray nativePath = QFile::encodeName(m_path);
    for (int i = 0; i < kReaderCount; ++i) {
        sqlite3 *reader = nullptr;
        const int rc = sqlite3_open_v2(nativePath.constData(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            *error = QStringLiteral("cannot open a reader of %1: %2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(reader)));
            sqlite3_close(reader);
            return false;
        }
        sqlite3_busy_timeout(reader, 5000);
        sqlite3_extended_result_codes(reader, 1);
        m_readers.push_back(reader);
        m_idleReaders.push_back(reader);
    }
    return true;
}

sqlite3 *CServerDb::AcquireReader()
{
    std::unique_lock<std::mutex> lock(m_readersMutex);
    m_readerFree.wait(lock, [this] { return !m_idleReaders.empty(); });
    sqlite3 *reader = m_idleReaders.back();
    m_idleReaders.pop_back();
    return reader;
}

void CServerDb::ReleaseReader(sqlite3 *reader)
{
    {
        std::lock_guard<std::mutex> lock(m_readersMutex);
        m_idleReaders.push_back(reader);
    }
    m_readerFree.notify_one();
}

StoreResult CServerDb::Write(const Work &work)
{
    // The first waiting thread leads: it runs everything queued as one group while the others
    // wait; writes arriving meanwhile form the next group, led by one of them.
    Job job;
    job.work = &work;
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_queue.push_back(&job);
    while (!job.done) {
        if (m_leading) {
            m_queueChanged.wait(lock);
            continue;
        }
        m_leading = true;
        std::vector<Job *> group;
        while (!m_queue.empty() && group.size() < kMaxGroup) {
            group.push_back(m_queue.front());
            m_queue.pop_front();
        }
        lock.unlock();
        RunGroup(group);
        lock.lock();
        for (Job *member : group)
            member->done = true;
        m_leading = false;
        m_queueChanged.notify_all();
    }
    return job.result;
}

void CServerDb::RunGroup(const std::vector<Job *> &group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t first = 0; // the jobs from here on are in the open transaction
    const auto failFrom = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            group[k]->result = StoreResult::DbError();
    };
    if (!Execute("BEGIN IMMEDIATE;")) {
        failFrom(0, group.size());
        return;
    }
    for (size_t i = 0; i < group.size(); ++i) {
        Job *job = group[i];
        if (!Execute("SAVEPOINT work;")) {
            job->result = StoreResult::DbError();
            continue;
        }
        job->result = (*job->work)(m_db);
        if (sqlite3_get_autocommit(m_db)) {
            // The engine rolled the whole transaction back (disk full, I/O error): the group's
            // earlier writes went with it. The rest begin anew.
            failFrom(first, i + 1);
            first = i + 1;
            if (!Execute("BEGIN IMMEDIATE;")) {
                failFrom(first, group.size());
                return;
            }
            continue;
        }
        if (!job->result.IsOk())
            Execute("ROLLBACK TO work;");
        Execute("RELEASE work;");
    }
    if (!Execute("COMMIT;")) {
        Execute("ROLLBACK;");
        failFrom(first, group.size());
    }
}

CDbReader::CDbReader(CServerDb &db)
    : m_db(db)
    , m_handle(db.AcquireReader())
{
    sqlite3_exec(m_handle, "BEGIN;", nullptr, nullptr, nullptr);
}

CDbReader::~CDbReader()
{
    if (sqlite3_exec(m_handle, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_handle, "ROLLBACK;", nullptr, nullptr, nullptr);
    m_db.ReleaseReader(m_handle);
}

bool CServerDb::Execute(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CServerDb::Migrate(QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The immediate transaction also keeps a second process from migrating at the same time.
    if (!Execute("BEGIN IMMEDIATE;"))
        return false;
    int version = 0;
    {
        CSqlQuery query(m_db, "PRAGMA user_version;");
        if (query.Next())
            version = static_cast<int>(query.Int(0));
    }
    if (version > kMigrationCount) {
        Execute("ROLLBACK;");
        *error = QStringLiteral("database schema version %1 is newer than this server (%2)")
                     .arg(version).arg(kMigrationCount);
        return false;
    }
    for (int v = version; v < kMigrationCount; ++v) {
        if (!Execute(kMigrations[v].constData()) || (kFillers[v] && !kFillers[v](m_db))) {
            *error = QStringLiteral("migration to schema version %1 failed: %2")
                         .arg(v + 1).arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
            Execute("ROLLBACK;");
            return false;
        }
    }
    const QByteArray setVersion = QByteArray("PRAGMA user_version = ") + QByteArray::number(kMigrationCount) + ';';
    if (!Execute(setVersion.constData()) || !Execute("COMMIT;")) {
        Execute("ROLLBACK;");
        return false;
    }
    return true;
}

CDbTransaction::CDbTransaction(CServerDb &db)
    : m_db(db)
{
    m_active = m_db.Execute("BEGIN IMMEDIATE;");
}

CDbTransaction::~CDbTransaction()
{
    if (m_active)
        m_db.Execute("ROLLBACK;");
}

bool CDbTransaction::Commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (m_db.Execute("COMMIT;"))
        return true;
    m_db.Execute("ROLLBACK;");
    return false;
}

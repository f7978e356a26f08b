/*
 * Seeds the scale benchmark's databases. FillSqlite has accounts and plans made by the server
 * itself, bulk-writes synthetic violation rows through CRecordWriter inside one transaction, then
 * rebuilds the violation indexes, the statistics aggregates and the member summaries.
 * CopyToPostgres makes the same accounts anew in a fresh PostgreSQL database, checks that their
 * ids line up with SQLite's, and COPYs the SQLite rows of kCopiedTables over in one transaction.
 * ClonePostgres, DropPostgres and WithDatabase then give every run its own copy of that seed.
 * MemberId, RoomId, HomeRoom and SecondRoom fix how members map to rooms, both for the seeded rows
 * and for callers that send load against them.
 */
#include "benchserverseed.h"

#include "server/dbconnection.h"
#include "server/membersummary.h"
#include "server/qkaserver.h"
#include "server/statsaggregates.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Bounds each plan-creation request that MakeTenants sends.
constexpr int kTimeoutMs = 30000;
// Small plans draw members 0 to 19, placed in room member % 2.
constexpr int kSmallMembers = 20;
// Record times spread evenly over the 90 days before now.
constexpr qint64 kHistorySeconds = 90 * 86400;

// The tables a copy carries over, in an order their references allow; accounts and settings are
// made anew (PostgreSQL keeps reply keys of its own).
const char *const kCopiedTables[]
    = {"plans",      "violations", "member_summaries", "member_summary_reasons", "member_summary_counts",
       "stat_times", "stat_rooms", "stat_members",     "stat_member_days"};

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString Sql3Error(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Accounts and their plans through the server itself.
bool MakeTenants(const QString &target, const QString &keyFile, const ScaleSeed::Shape &shape, bool withPlans,
                 std::vector<ScaleSeed::Tenant> *tenants, QString *error)
{
    // Installs a sink that discards every log line, so seeding output stays readable.
    CQkaServer::SetLogSink([](const std::string &) {});
    CQkaServer server;
    // The target is a SQLite path or a PostgreSQL URI; for SQLite the key file is empty.
    if (!server.Open(target, error, keyFile))
        return false;
    tenants->clear();
    for (int a = 0; a < shape.accounts; ++a) {
        AccountCredentials credentials;
        // Account names are padded to four digits: a = 7 gives wxid_scale0007, and accounts past
        // 9999 grow wider.
        const QString wxid = QStringLiteral("wxid_scale%1").arg(a, 4, 10, QLatin1Char('0'));
        if (!server.CreateAccount(wxid, &credentials, error))
            return false;
        // The key arrives as hex and is stored as raw bytes; planId stays empty until a plan is
        // made.
        tenants->push_back({wxid, {credentials.token, QByteArray::fromHex(credentials.key.toLatin1())}, QString()});
    }
    // Without plans, only the accounts exist; CopyToPostgres takes the plans from the SQLite rows
    // instead.
    if (!withPlans)
        return true;
    // Port 0 lets the system pick a free port, and the actual port is returned; a value of 0 or
    // less means the start failed.
    const int port = server.Start(QStringLiteral("127.0.0.1"), 0, error);
    if (port <= 0)
        return false;
    CBenchClient client(port, true);
    for (ScaleSeed::Tenant &tenant : *tenants) {
        // Every plan covers the single room RoomId(0).
        const std::string body = QJsonDocument(QJsonObject{{"name", "Plan"}, {"room_wxids", ScaleSeed::RoomId(0)}})
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString();
        int status = 0;
        std::string reply;
        if (!client.Request("POST", "/member-remove/addPlan", tenant.account.token.toStdString(), body, kTimeoutMs,
                            &status, &reply))
            return false;
        tenant.planId = BenchKit::SealedData(tenant.account.key, reply).value("id").toString();
        if (tenant.planId.isEmpty()) {
            *error = QStringLiteral("addPlan failed");
            return false;
        }
    }
    server.Stop();
    return true;
}

// One stored record as the routes would write it for an "addViolation" of the plug-in.
struct Record
{
    // The database id of the owning account; FillRecords uses 1 for the big plan and a + 1 for
    // account a.
    qint64 accountId;
    qint64 planId;
    QByteArray roomId;
    QByteArray wxid;
    int reason;
    int outcome; // 0 warned, 1 removed, 2 failed removal, 3 only recorded, 4 trial verdict
    // evidence attaches the fixed keyword evidence; black marks the member for the blacklist,
    // which is stored only on removals.
    bool evidence;
    bool black;
    qint64 ctime;
};

// Appends violation rows through one prepared insert and derives the stored columns from the
// Record's outcome.
class CRecordWriter
{
public:
    // The statement is prepared once and reused for every row, with kind always 0. If preparing
    // fails, m_insert stays null and every Write returns false.
    explicit CRecordWriter(sqlite3 *db) : m_db(db)
    {
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO violations (account_id, plan_id, room_id, wxid, nickname, kind, reason,"
                           " is_kick, is_count, kick_status, times, ctime, evidence, is_trial, would_punish,"
                           " is_black) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15);",
                           -1, &m_insert, nullptr);
    }
    ~CRecordWriter() { sqlite3_finalize(m_insert); }

    bool Write(const Record &r)
    {
        if (!m_insert)
            return false;
        // A trial verdict is stored as a trial that would punish, and it is not counted toward
        // violation times.
        const bool trial = r.outcome == 4;
        const int isCount = trial ? 0 : 1;
        // Counted violations of the member in the room under the plan, this one included.
        int &times = m_times[r.roomId + '\n' + r.wxid + '\n' + QByteArray::number(r.planId)];
        times += isCount;
        static const QByteArray kEvidence
            = QJsonDocument(QJsonObject{{"keyword", QStringLiteral("加群")}, {"count", 3}}).toJson(QJsonDocument::Compact);
        // mid(6) drops the six-character prefix: wxid_m42 becomes "member 42".
        const QByteArray nickname = "member " + r.wxid.mid(6);
        // Outcome to is_kick: warned (0) and trial (4) give 0, only recorded (3) gives 2, and
        // removed (1) or failed removal (2) give 1.
        const int isKick = r.outcome == 0 || trial ? 0 : r.outcome == 3 ? 2 : 1;
        sqlite3_bind_int64(m_insert, 1, r.accountId);
        sqlite3_bind_int64(m_insert, 2, r.planId);
        sqlite3_bind_text(m_insert, 3, r.roomId.constData(), r.roomId.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 4, r.wxid.constData(), r.wxid.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 5, nickname.constData(), nickname.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_insert, 6, r.reason);
        sqlite3_bind_int(m_insert, 7, isKick);
        sqlite3_bind_int(m_insert, 8, isCount);
        // kick_status is 2 only for a failed removal.
        sqlite3_bind_int(m_insert, 9, r.outcome == 2 ? 2 : 0);
        sqlite3_bind_int(m_insert, 10, times);
        sqlite3_bind_int64(m_insert, 11, r.ctime);
        const QByteArray evidence = r.evidence ? kEvidence : QByteArray();
        sqlite3_bind_text(m_insert, 12, evidence.constData(), evidence.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_insert, 13, trial ? 1 : 0);
        sqlite3_bind_int(m_insert, 14, trial ? 1 : 0);
        // is_black is set only when the record is black and the member was removed or the removal
        // was tried, that is, when isKick is 1.
        sqlite3_bind_int(m_insert, 15, r.black && isKick == 1 ? 1 : 0);
        const bool ok = sqlite3_step(m_insert) == SQLITE_DONE;
        // Reset makes the statement reusable; the next Write overwrites every binding.
        sqlite3_reset(m_insert);
        return ok;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_insert = nullptr;
    // Counts per room, member and plan that last as long as the writer. Each plan's rows are
    // written in rising ctime order, so times grows with ctime; a trial row adds nothing but
    // stores the current count.
    QHash<QByteArray, int> m_times;
};

bool FillRecords(sqlite3 *db, const ScaleSeed::Shape &shape, const std::vector<ScaleSeed::Tenant> &tenants, QString *error)
{
    CRecordWriter writer(db);
    // The fixed seed makes the same shape produce the same rows on every run.
    std::mt19937_64 random(20261214);
    // Links and ads first, then the rarer rules.
    std::discrete_distribution<int> reason({0, 30, 10, 12, 8, 4, 14, 6, 3, 3, 2, 2, 1, 1});
    // warned, removed, failed removal, only recorded, trial
    std::discrete_distribution<int> outcome({70, 20, 1, 6, 3});
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The big plan belongs to tenants[0], whose account id is 1.
    const qint64 bigPlan = tenants[0].planId.toLongLong();
    const int members = shape.Members();
    for (int i = 0; i < shape.records; ++i) {
        const int m = static_cast<int>(random() % unsigned(members));
        // About one record in four goes to the member's second room instead of its home room.
        const int room = random() % 4 == 0 ? ScaleSeed::SecondRoom(m, shape) : ScaleSeed::HomeRoom(m, shape);
        // Record i lands at now − 90 days + i × 90 days / records; with 1,000,000 records, i =
        // 500,000 falls 45 days ago. Evidence is set on every third record and black on every
        // fifth.
        const Record r{1,
                       bigPlan,
                       ScaleSeed::RoomId(room).toUtf8(),
                       ScaleSeed::MemberId(m).toUtf8(),
                       reason(random),
                       outcome(random),
                       i % 3 == 0,
                       i % 5 == 0,
                       now - kHistorySeconds + qint64(i) * kHistorySeconds / qMax(1, shape.records)};
        if (!writer.Write(r)) {
            *error = Sql3Error(db);
            return false;
        }
    }
    for (size_t a = 1; a < tenants.size(); ++a) {
        const qint64 plan = tenants[a].planId.toLongLong();
        for (int i = 0; i < shape.smallRecords; ++i) {
            const int m = static_cast<int>(random() % kSmallMembers);
            // Account a is taken to have id a + 1, the order in which MakeTenants created the
            // accounts.
            const Record r{qint64(a) + 1,
                           plan,
                           ScaleSeed::RoomId(m % 2).toUtf8(),
                           ScaleSeed::MemberId(m).toUtf8(),
                           reason(random),
                           outcome(random),
                           i % 3 == 0,
                           false,
                           now - kHistorySeconds + qint64(i) * kHistorySeconds / qMax(1, shape.smallRecords)};
            if (!writer.Write(r)) {
                *error = Sql3Error(db);
                return false;
            }
        }
    }
    return true;
}

// On failure the error names the first 60 characters of the SQL together with the database's
// message.
bool Exec(CDbConnection &db, const char *sql, QString *error)
{
    if (db.Execute(sql))
        return true;
    *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(sql).left(60), db.Error());
    return false;
}

// Owns one libpq connection and closes it on destruction; Ok reports whether the connection came
// up.
struct PgConn
{
    explicit PgConn(const QString &uri) : conn(PQconnectdb(uri.toUtf8().constData())) {}
    ~PgConn() { PQfinish(conn); }
    bool Ok() const { return PQstatus(conn) == CONNECTION_OK; }
    // Runs one query string, which may hold several statements. On success, rows, if given,
    // receive every returned value as text; on failure, error gets the SQL prefix and the server's
    // message.
    bool Exec(const QByteArray &sql, QString *error, QList<QStringList> *rows = nullptr) const
    {
        PGresult *result = PQexec(conn, sql.constData());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(sql).left(60),
                                                  QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
        for (int r = 0; ok && rows && r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row.append(QString::fromUtf8(PQgetvalue(result, r, c)));
            rows->append(row);
        }
        PQclear(result);
        return ok;
    }
    PGconn *conn;
};

// Wraps a name in double quotes as an identifier: qka_scale_run becomes "qka_scale_run".
QByteArray Quoted(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

// Appends a SQLite value in COPY's text form.
void AppendCopyValue(sqlite3_stmt *stmt, int column, QByteArray *out)
{
    // Integers are written in decimal.
    if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
        out->append(QByteArray::number(sqlite3_column_int64(stmt, column)));
        return;
    }
    // Other values are written as their text, with backslash, tab, newline and carriage return
    // escaped as COPY's text form requires.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    for (int i = 0; i < size; ++i) {
        switch (text[i]) {
        case '\\': out->append("\\\\"); break;
        case '\t': out->append("\\t"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        default: out->append(text[i]);
        }
    }
}

// Streams one table from SQLite into PostgreSQL with COPY ... FROM STDIN, in the caller's open
// transaction.
bool CopyTable(sqlite3 *from, const PgConn &to, const char *table, QString *error)
{
    QStringList columns;
    {
        sqlite3_stmt *info = nullptr;
        // The column list comes from the SQLite table. The same list names the COPY columns and
        // the SELECT, so values line up by position.
        sqlite3_prepare_v2(from, (QByteArray("PRAGMA table_info(") + table + ");").constData(), -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW)
            columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))));
        sqlite3_finalize(info);
    }
    const QByteArray list = columns.join(QStringLiteral(", ")).toUtf8();
    PGresult *started = PQexec(to.conn, ("COPY " + QByteArray(table) + " (" + list + ") FROM STDIN;").constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying) {
        *error = QStringLiteral("copy %1: %2").arg(QLatin1String(table), QString::fromUtf8(PQerrorMessage(to.conn)));
        return false;
    }
    sqlite3_stmt *rows = nullptr;
    if (sqlite3_prepare_v2(from, ("SELECT " + list + " FROM " + table + ";").constData(), -1, &rows, nullptr)
        != SQLITE_OK) {
        *error = Sql3Error(from);
        return false;
    }
    QByteArray buffer;
    bool ok = true;
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                buffer.append('\t');
            AppendCopyValue(rows, c, &buffer);
        }
        buffer.append('\n');
        // Rows are sent in chunks of a little over 1 MiB (1 << 20 = 1,048,576 bytes) instead of
        // one round trip per row.
        if (buffer.size() > (1 << 20)) {
            ok = PQputCopyData(to.conn, buffer.constData(), buffer.size()) == 1;
            buffer.clear();
        }
    }
    sqlite3_finalize(rows);
    ok = ok && (buffer.isEmpty() || PQputCopyData(to.conn, buffer.constData(), buffer.size()) == 1);
    // Ending the copy with an error message makes the server abort the COPY, so a partly sent
    // table is not kept.
    ok = PQputCopyEnd(to.conn, ok ? nullptr : "copy failed") == 1 && ok;
    PGresult *result = PQgetResult(to.conn);
    ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        *error = QStringLiteral("copy %1: %2").arg(QLatin1String(table), QString::fromUtf8(PQerrorMessage(to.conn)));
    PQclear(result);
    // Remaining results are drained so the connection can take the next command.
    while ((result = PQgetResult(to.conn)))
        PQclear(result);
    return ok;
}

} // namespace

namespace ScaleSeed {

QString MemberId(int member)
{
    // Member 42 becomes wxid_m42.
    return QStringLiteral("wxid_m%1").arg(member);
}

QString RoomId(int room)
{
    // Offsetting by 100000 gives room 3 the id 100003@chatroom.
    return QStringLiteral("%1@chatroom").arg(100000 + room);
}

int HomeRoom(int member, const ScaleSeed::Shape &shape)
{
    // With 50 rooms, member 123 lives in room 23.
    return member % shape.rooms;
}

int SecondRoom(int member, const ScaleSeed::Shape &shape)
{
    // With 50 rooms, member 123 gets (123 × 7 + 3) % 50 = 864 % 50 = 14 as its second room.
    return (member * 7 + 3) % shape.rooms;
}

// Accounts and plans come first, through the server. The records go straight into the file under
// one immediate transaction, followed by the derived tables and a final commit, analyse and
// checkpoint.
bool FillSqlite(const QString &path, const ScaleSeed::Shape &shape, std::vector<Tenant> *tenants, QString *error)
{
    Clock::time_point start = Clock::now();
    if (!MakeTenants(path, QString(), shape, true, tenants, error))
        return false;
    std::printf("  sqlite: %d accounts and plans through the server: %.1f s\n", shape.accounts, Since(start));
    start = Clock::now();
    std::unique_ptr<CDbConnection> db = CDbConnection::OpenSqlite(path, error);
    if (!db)
        return false;
    sqlite3 *raw = db->Sqlite();
    // The record indexes are built after the rows: faster than keeping them row by row.
    QList<QByteArray> creates;
    QList<QByteArray> drops;
    {
        // Collects the definitions of the violations indexes. Automatic indexes have no sql in
        // sqlite_master and are left alone.
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'violations'"
                           " AND sql IS NOT NULL;",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            drops.append(QByteArray("DROP INDEX ") + reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)) + ';');
            creates.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))) + ';');
        }
        sqlite3_finalize(stmt);
    }
    if (!Exec(*db, "PRAGMA synchronous = OFF; PRAGMA cache_size = -524288; PRAGMA temp_store = MEMORY;", error)
        || !Exec(*db, "BEGIN IMMEDIATE;", error))
        return false;
    // The drops run inside the transaction, so a failed seed leaves the indexes in place.
    for (const QByteArray &drop : drops) {
        if (!Exec(*db, drop.constData(), error))
            return false;
    }
    if (!FillRecords(raw, shape, *tenants, error))
        return false;
    std::printf("  sqlite: records written: %.1f s\n", Since(start));
    for (const QByteArray &create : creates) {
        if (!Exec(*db, create.constData(), error))
            return false;
    }
    std::printf("  sqlite: record indexes: %.1f s\n", Since(start));
    // The aggregates are rebuilt only once every row and index is in place.
    if (!Exec(*db, StatsAggregates::RebuildSql(), error))
        return false;
    std::printf("  sqlite: statistics aggregates: %.1f s\n", Since(start));
    if (!MemberSummaries::Rebuild(*db) || !MemberSummaries::Recount(*db)) {
        *error = QStringLiteral("member summaries: %1").arg(db->Error());
        return false;
    }
    std::printf("  sqlite: member summaries: %.1f s\n", Since(start));
    // A served database checkpoints as it goes; one huge write-ahead log would slow every read.
    if (!Exec(*db, "COMMIT;", error) || !Exec(*db, "ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);", error))
        return false;
    std::printf("  sqlite: committed: %.1f s\n", Since(start));
    return true;
}

// Drops and recreates the target database, makes the accounts through the server without plans,
// and copies the SQLite rows into it. Plan ids are then taken over from the SQLite tenants.
bool CopyToPostgres(const QString &sqlitePath, const QString &adminUri, const QString &database,
                    const QString &keyFile, const std::vector<Tenant> &from, std::vector<Tenant> *tenants,
                    QString *error)
{
    Clock::time_point start = Clock::now();
    if (!DropPostgres(adminUri, database, error))
        return false;
    {
        PgConn admin(adminUri);
        if (!admin.Ok() || !admin.Exec("CREATE DATABASE " + Quoted(database) + ';', error))
            return false;
    }
    const QString uri = WithDatabase(adminUri, database);
    // Only accounts matters here, because MakeTenants reads no other field when withPlans is
    // false.
    ScaleSeed::Shape shape;
    shape.accounts = static_cast<int>(from.size());
    if (!MakeTenants(uri, keyFile, shape, false, tenants, error))
        return false;
    std::printf("  postgresql: %d accounts through the server: %.1f s\n", shape.accounts, Since(start));
    start = Clock::now();
    PgConn pg(uri);
    if (!pg.Ok()) {
        *error = QString::fromUtf8(PQerrorMessage(pg.conn));
        return false;
    }
    // The rows name accounts by id: both databases must number them alike.
    QList<QStringList> ids;
    // The copied rows carry SQLite's account ids, so the third PostgreSQL row must have id 3 and
    // the wxid of from[2].
    if (!pg.Exec("SELECT id, wxid FROM accounts ORDER BY id;", error, &ids))
        return false;
    for (int i = 0; i < ids.size(); ++i) {
        if (ids[i][0].toInt() != i + 1 || ids[i][1] != from[size_t(i)].wxid) {
            *error = QStringLiteral("account ids differ between the databases");
            return false;
        }
    }
    sqlite3 *lite = nullptr;
    if (sqlite3_open_v2(sqlitePath.toUtf8().constData(), &lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1").arg(sqlitePath);
        sqlite3_close(lite);
        return false;
    }
    // synchronous_commit is turned off for this session only, and every table is copied in one
    // transaction.
    bool ok = pg.Exec("SET synchronous_commit = off; BEGIN;", error);
    for (const char *table : kCopiedTables) {
        ok = ok && CopyTable(lite, pg, table, error);
        if (ok)
            std::printf("  postgresql: %s copied: %.1f s\n", table, Since(start));
    }
    sqlite3_close(lite);
    // Moves the id sequences past the copied ids, so rows the load adds later get fresh ids.
    ok = ok
        && pg.Exec("SELECT setval(pg_get_serial_sequence('plans', 'id'), (SELECT MAX(id) FROM plans));"
                   "SELECT setval(pg_get_serial_sequence('violations', 'id'), (SELECT MAX(id) FROM violations));"
                   "COMMIT;",
                   error);
    // What autovacuum would have done over a database that grew to this size.
    ok = ok && pg.Exec("VACUUM ANALYZE;", error);
    // Tokens and keys stay PostgreSQL's own; only the plan ids are copied, since the plan rows
    // kept SQLite's ids.
    for (size_t i = 0; ok && i < from.size(); ++i)
        (*tenants)[i].planId = from[i].planId;
    if (ok)
        std::printf("  postgresql: committed, vacuumed and analysed: %.1f s\n", Since(start));
    return ok;
}

// Recreates to as a copy of from through CREATE DATABASE ... TEMPLATE, which fails while another
// session is connected to from.
bool ClonePostgres(const QString &adminUri, const QString &from, const QString &to, QString *error)
{
    if (!DropPostgres(adminUri, to, error))
        return false;
    PgConn admin(adminUri);
    return admin.Ok() && admin.Exec("CREATE DATABASE " + Quoted(to) + " TEMPLATE " + Quoted(from) + ';', error);
}

bool DropPostgres(const QString &adminUri, const QString &database, QString *error)
{
    // Every call opens its own admin connection and closes it when it returns.
    PgConn admin(adminUri);
    if (!admin.Ok()) {
        *error = QString::fromUtf8(PQerrorMessage(admin.conn));
        return false;
    }
    // IF EXISTS makes a missing database no error, and WITH (FORCE) ends sessions still connected
    // to it.
    return admin.Exec("DROP DATABASE IF EXISTS " + Quoted(database) + " WITH (FORCE);", error);
}

QString WithDatabase(const QString &uri, const QString &database)
{
    const int scheme = uri.indexOf(QLatin1String("://"));
    const int path = uri.indexOf(QLatin1Char('/'), scheme + 3);
    const int query = uri.indexOf(QLatin1Char('?'), scheme + 3);
    // No slash after the host, or a first slash inside the query: the database is inserted before
    // the query.
    if (path < 0 || (query >= 0 && path > query))
        return uri.left(query < 0 ? uri.size() : query) + QLatin1Char('/') + database + (query < 0 ? QString() : uri.mid(query));
    return uri.left(path + 1) + database + (query < 0 ? QString() : uri.mid(query));
}

} // namespace ScaleSeed

/*
 * Keeps the account's local rule database. Open builds the per-user file path, creates all tables
 * on a new file or runs the column migrations on an existing one, then makes sure the join table
 * exists, and reports success by whether the connection is open. The record methods bind named
 * parameters into SQL held as constants, mostly through execPrepared, which logs the driver's
 * error code; the warning update and delete go through the CTBSqlite wrapper's NoSelect instead.
 * The single instance is built lazily by Instance and freed by Release.
 */
#include "db/removemembercfgdb.h"

#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/tbsqlite.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

namespace {
// Built by the first Instance() call and deleted by Release(); after Release the next Instance()
// builds a fresh object that is not open until Open() runs again.
CRemoveMemberCfgDb *g_instance = nullptr;

// Appended directly to the user database folder, which is why it starts with a slash.
const QString kFileName = QStringLiteral("/RemoveMemberCfg.db");
// Only used to tell a new file from an existing one: when this table is missing, Open creates
// every table instead of migrating.
const QString kPlanTable = QStringLiteral("monitor_group_plan");

// In creation order: each table followed by its index.
const char *const kCreateStatements[] = {
    "CREATE TABLE monitor_group_plan("
    "plan_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "plan_name TEXT DEFAULT(''),"
    "plan_list TEXT DEFAULT(''),"
    "timestamp TEXT DEFAULT(''),"
    "only_remove TEXT DEFAULT(''),"
    "remove_and_notice TEXT DEFAULT(''),"
    "notice_times_remove TEXT DEFAULT(''),"
    "only_notice TEXT DEFAULT(''),"
    "warning_times_moveout INT DEFAULT(0),"
    "barcode_cfg INT DEFAULT(0),"
    "sharecard_cfg INT DEFAULT(0),"
    "video_cfg INT DEFAULT(0),"
    "share_url_cfg INT DEFAULT(0),"
    "app_cfg INT DEFAULT(0),"
    "file_cfg INT DEFAULT(0),"
    "remove_msg INT DEFAULT(0),"
    "harss_cfgmsg INT DEFAULT(0),"
    "remove_char INT DEFAULT(0),"
    "harass_cfgchar INT DEFAULT(0),"
    "continue_cfg INT DEFAULT(0),"
    "continue_cfg_msg TEXT DEFAULT(''),"
    "is_edit INT DEFAULT(0));",
    "CREATE INDEX MONITOR_GROUP_INDEX on 'monitor_group_plan'(plan_id,plan_name);",
    "CREATE TABLE violation_record("
    "record_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "wxid VARCHAR(255),"
    "room_id VARCHAR(255),"
    "plan_name TEXT DEFAULT(''),"
    "plan_id INT DEFAULT(0),"
    "nick_name TEXT DEFAULT(''),"
    "violation_reason TEXT DEFAULT(''),"
    "state INT DEFAULT(-1),"
    "is_white_member INT DEFAULT(0),"
    "is_black_member INT DEFAULT(0),"
    "timestamp TEXT DEFAULT(''),"
    "is_deleted INT DEFAULT(0));",
    "CREATE INDEX VIOLATION_RECORD_INDEX on 'violation_record'(record_id);",
    "CREATE TABLE global_white_cfg("
    "cfg_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "url_white TEXT DEFAULT(''),"
    "app_white TEXT DEFAULT(''),"
    "is_insert_black INT DEFAULT(0));",
    "CREATE TABLE warning_times("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "plan_name TEXT DEFAULT(''),"
    "room_id VARCHAR(255),"
    "wxid VARCHAR(255),"
    "warning_time INT DEFAULT(0));",
};

// Tried on every open of an existing file; they fail harmlessly once the column is there.
const char *const kMigrations[] = {
    "alter table 'violation_record' add 'plan_id' INTEGER DEFAULT 0;",
    "alter table 'violation_record' add 'is_deleted' INTEGER DEFAULT 0;",
    "alter table 'monitor_group_plan' add 'is_edit' INTEGER DEFAULT 0;",
};

// The joins the newcomer and join-wave options look back on; made on every open, so files of
// every age gain it without a migration step.
const char kCreateJoinTable[] = "CREATE TABLE IF NOT EXISTS member_join("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                "room_id VARCHAR(255),"
                                "wxid VARCHAR(255),"
                                "join_ms INTEGER DEFAULT(0),"
                                "in_wave INT DEFAULT(0));";
// IF NOT EXISTS lets Open run this on every open without an error on files that already have it.
const char kCreateJoinIndex[] = "CREATE INDEX IF NOT EXISTS MEMBER_JOIN_INDEX on 'member_join'(room_id,wxid);";
// Run before each insert, so at most one row per room and member remains; the (room_id, wxid)
// index serves this lookup.
const QString kDeleteJoin = QStringLiteral("DELETE FROM member_join WHERE room_id=:room_id AND wxid=:wxid");
const QString kInsertJoin = QStringLiteral("INSERT INTO member_join (room_id, wxid, join_ms, in_wave) "
                                           "VALUES (:room_id, :wxid, :join_ms, :in_wave)");
// RecentJoins prunes with this before selecting, so the table keeps only joins inside the latest
// window asked for.
const QString kDeleteOldJoins = QStringLiteral("DELETE FROM member_join WHERE join_ms < :since");
// id breaks ties between joins stamped with the same millisecond, so they come back in insertion
// order.
const QString kSelectJoins = QStringLiteral(
    "SELECT room_id, wxid, join_ms, in_wave FROM member_join WHERE join_ms >= :since ORDER BY join_ms, id");

// wxid, room and record id must all match; an UPDATE that matches no row still executes
// successfully, so true does not mean a row changed.
const QString kUpdateViolationRecord = QStringLiteral(
    "update violation_record set plan_name=:plan_name,nick_name=:nick_name,violation_reason=:violation_reason,"
    "state=:state,is_white_member=:is_white_member,is_black_member=:is_black_member "
    "where wxid = :wxid AND room_id = :room_id AND record_id = :record_id");
const QString kInsertWarning = QStringLiteral(
    "insert into warning_times (wxid, room_id, plan_name, warning_time) "
    "values (:wxid, :room_id, :plan_name, :warning_time)");
// Matches on room, plan and member only, so every row with that triple gets the new count.
const QString kUpdateWarning = QStringLiteral(
    "update warning_times set warning_time=:warning_time "
    "where room_id=:room_id AND plan_name = :plan_name AND wxid= :wxid");
const QString kDeleteWarning = QStringLiteral(
    "DELETE from warning_times WHERE room_id=:room_id AND plan_name = :plan_name AND wxid= :wxid");

// Guard for warning update and delete: a record missing any part of its key is refused before any
// SQL runs.
bool hasWarningKey(const WarningRecord &record)
{
    return !record.room_id.isEmpty() && !record.plan_name.isEmpty() && !record.wxid.isEmpty();
}

// Placeholder names keep their leading colon to match the SQL; insert and update add :warning_time
// to this map.
QVariantMap warningKey(const WarningRecord &record)
{
    return {{QStringLiteral(":room_id"), record.room_id},
            {QStringLiteral(":plan_name"), record.plan_name},
            {QStringLiteral(":wxid"), record.wxid}};
}

// Prepares and runs a statement on the connection; a failure is logged with the driver's code.
bool execPrepared(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    QSqlQuery query(db);
    // A failed prepare skips binding and exec but still reaches the log below.
    bool ok = query.prepare(sql);
    if (ok) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            query.bindValue(it.key(), it.value());
        ok = query.exec();
    }
    // The message says SaveMsg2DB whatever statement ran; executedQuery shows the SQL as last
    // executed.
    if (!ok) {
        QKaBasic::LogDebug(QStringLiteral("SaveMsg2DB failed,errorcode = %1,executedQuery = %2")
                               .arg(query.lastError().nativeErrorCode(), query.executedQuery()));
    }
    return ok;
}
}

// Built on first call without a lock; the object is not open until Open() succeeds.
CRemoveMemberCfgDb *CRemoveMemberCfgDb::Instance()
{
    if (!g_instance)
        g_instance = new CRemoveMemberCfgDb;
    return g_instance;
}

void CRemoveMemberCfgDb::Release()
{
    delete g_instance;
    g_instance = nullptr;
}

CRemoveMemberCfgDb::CRemoveMemberCfgDb(QObject *parent)
    : QObject(parent)
    , m_sqlite(std::make_unique<CTBSqlite>())
{
}

CRemoveMemberCfgDb::~CRemoveMemberCfgDb() = default;

// Example: folder "X" gives "X/RemoveMemberCfg.db"; an empty folder gives an empty path rather
// than "/RemoveMemberCfg.db".
QString CRemoveMemberCfgDb::DatabasePath()
{
    const QString folder = QKaCfg::UserDBPath();
    return folder.isEmpty() ? QString() : folder + kFileName;
}

bool CRemoveMemberCfgDb::Open()
{
    // Logged out means no account folder, so no file is opened.
    if (!m_sqlite || QKaBasic::LoginUserID().isEmpty())
        return false;
    const QString path = DatabasePath();
    // Without an account folder the path would fall back to the file system's root.
    if (path.isEmpty() || !m_sqlite->Open(path))
        return false;
    // Migrations run only on existing files, since the create statements already contain the
    // migrated columns.
    if (!m_sqlite->IsExistTable(kPlanTable))
        createTables();
    else
        updateTables();
    // Runs on both paths, so files created before the join table gain it here.
    ensureJoinTable();
    // Reflects the connection only: failed create or migration statements are logged or ignored,
    // not returned.
    return hasConnection();
}

bool CRemoveMemberCfgDb::IsOpen() const
{
    return hasConnection();
}

bool CRemoveMemberCfgDb::hasConnection() const
{
    return m_sqlite && m_sqlite->IsOpen();
}

void CRemoveMemberCfgDb::createTables()
{
    if (!hasConnection()) {
        QKaBasic::LogDebug(QStringLiteral("sqliteDb is error"));
        return;
    }
    // Array order puts each index after its table; the result of each statement is not checked.
    for (const char *statement : kCreateStatements)
        m_sqlite->NoSelect(QString::fromLatin1(statement));
}

void CRemoveMemberCfgDb::updateTables()
{
    for (const char *statement : kMigrations) {
        // Each ALTER fails once its column exists; the failure is only logged, so the remaining
        // migrations still run.
        if (!m_sqlite->NoSelect(QString::fromLatin1(statement)))
            QKaBasic::LogDebug(QStringLiteral("update table error"));
    }
}

void CRemoveMemberCfgDb::ensureJoinTable()
{
    if (!hasConnection())
        return;
    // If creating the table fails, the index statement is skipped by short-circuit evaluation.
    if (!m_sqlite->NoSelect(QString::fromLatin1(kCreateJoinTable))
        || !m_sqlite->NoSelect(QString::fromLatin1(kCreateJoinIndex)))
        QKaBasic::LogDebug(QStringLiteral("create member_join error"));
}

bool CRemoveMemberCfgDb::SaveJoin(const MemberJoin &join)
{
    return SaveJoins({join});
}

bool CRemoveMemberCfgDb::SaveJoins(const QList<MemberJoin> &joins)
{
    // An empty batch counts as failure, not as nothing to do.
    if (joins.isEmpty() || !hasConnection())
        return false;
    // Every join is checked before any write, so one entry with an empty room or member rejects
    // the whole batch with nothing written.
    for (const MemberJoin &join : joins) {
        if (join.room_id.isEmpty() || join.wxid.isEmpty())
            return false;
    }
    QSqlDatabase db = m_sqlite->GetDB();
    // Replace and insert as one step: a crash between them must not lose the join. One signal's
    // joiners share the transaction, so a crowd joining costs one commit.
    const bool transaction = db.transaction();
    bool ok = true;
    for (const MemberJoin &join : joins) {
        const QVariantMap key{{QStringLiteral(":room_id"), join.room_id}, {QStringLiteral(":wxid"), join.wxid}};
        QVariantMap values = key;
        values.insert(QStringLiteral(":join_ms"), join.join_ms);
        values.insert(QStringLiteral(":in_wave"), join.in_wave ? 1 : 0);
        // Delete-then-insert keeps one row per room and member; the first failing statement stops
        // the loop.
        ok = execPrepared(db, kDeleteJoin, key) && execPrepared(db, kInsertJoin, values);
        if (!ok)
            break;
    }
    // When the driver would not start a transaction, each statement was already applied on its
    // own, so neither commit nor rollback happens and joins saved before a failure stay.
    if (transaction) {
        if (ok)
            db.commit();
        else
            db.rollback();
    }
    return ok;
}

bool CRemoveMemberCfgDb::DeleteJoin(const QString &roomId, const QString &wxid)
{
    if (roomId.isEmpty() || wxid.isEmpty() || !hasConnection())
        return false;
    return execPrepared(m_sqlite->GetDB(), kDeleteJoin,
                        {{QStringLiteral(":room_id"), roomId}, {QStringLiteral(":wxid"), wxid}});
}

QList<CRemoveMemberCfgDb::MemberJoin> CRemoveMemberCfgDb::RecentJoins(qint64 sinceMs)
{
    QList<MemberJoin> joins;
    if (!hasConnection())
        return joins;
    const QVariantMap since{{QStringLiteral(":since"), sinceMs}};
    // The pruning result is ignored; the select runs even if the delete failed.
    execPrepared(m_sqlite->GetDB(), kDeleteOldJoins, since);
    const QList<QSqlRecord> rows = m_sqlite->Select(kSelectJoins, since);
    // Columns are read by position in the SELECT order; in_wave is true only when stored as
    // exactly 1.
    for (const QSqlRecord &row : rows)
        joins.append(
            {row.value(0).toString(), row.value(1).toString(), row.value(2).toLongLong(), row.value(3).toInt() == 1});
    return joins;
}

bool CRemoveMemberCfgDb::UpdateViolationRecord(const ViolationRecord &record)
{
    if (record.wxid.isEmpty() || !hasConnection())
        return false;
    return execPrepared(m_sqlite->GetDB(), kUpdateViolationRecord,
                        {{QStringLiteral(":plan_name"), record.plan_name},
                         {QStringLiteral(":nick_name"), record.nick_name},
                         {QStringLiteral(":violation_reason"), record.violation_reason},
                         {QStringLiteral(":state"), record.state},
                         {QStringLiteral(":is_white_member"), record.is_white_member},
                         {QStringLiteral(":is_black_member"), record.is_black_member},
                         {QStringLiteral(":wxid"), record.wxid},
                         {QStringLiteral(":room_id"), record.room_id},
                         {QStringLiteral(":record_id"), record.record_id}});
}

bool CRemoveMemberCfgDb::InsertWarningRecord(const WarningRecord &record)
{
    // Binds the three key parts and the count without checking them, unlike update and delete.
    QVariantMap values = warningKey(record);
    values.insert(QStringLiteral(":warning_time"), record.warning_time);
    return execPrepared(m_sqlite->GetDB(), kInsertWarning, values);
}

bool CRemoveMemberCfgDb::UpdateWarningRecord(const WarningRecord &record)
{
    if (!hasWarningKey(record))
        return false;
    QVariantMap values = warningKey(record);
    values.insert(QStringLiteral(":warning_time"), record.warning_time);
    // Goes through the wrapper's NoSelect rather than execPrepared, so this method logs nothing
    // itself on failure.
    return m_sqlite->NoSelect(kUpdateWarning, values);
}

bool CRemoveMemberCfgDb::DeleteWarningRecord(const WarningRecord &record)
{
    if (!hasWarningKey(record))
        return false;
    // Removes every warning row with this room, plan and member triple.
    const bool ok = m_sqlite->NoSelect(kDeleteWarning, warningKey(record));
    if (!ok)
        QKaBasic::LogDebug(QStringLiteral("delete from warningTime error"));
    return ok;
}

void CRemoveMemberCfgDb::OnUpdateFinish()
{
}

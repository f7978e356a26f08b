/*
 * Tests CRemoveMemberCfgDb, the per-account SQLite store for plans, violation records, global
 * white settings, warning counts and member joins. init wipes a temporary data root and logs the
 * simulated platform in; cleanup releases the singleton and QKaBasic so the next test opens
 * afresh. Instance returns one shared object, and Open creates or upgrades the account's file.
 * Tests look at that file through a second CTBSqlite connection (probe) and at the host log
 * through LogTail. These cover the schema, the migrations, statement behaviour and failure
 * logging.
 */
#include "db/removemembercfgdb.h"

#include "host/hostlog.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/tbsqlite.h"
#include "host/sim/simaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kAccount = QStringLiteral("wxid_admin");
const QString kRoom = QStringLiteral("10001@chatroom");
const QString kPlan = QStringLiteral("方案一");
// The log text of a failed migration step, counted to see how many steps failed.
const QString kMigrationError = QStringLiteral("update table error");

// The host log lines written since construction.
class LogTail
{
public:
    // The log size at construction marks the start; a missing file gives 0, so everything is read.
    LogTail() : m_file(CHostLog::logFile()), m_start(QFileInfo(m_file).size()) {}
    QString text() const
    {
        QFile file(m_file);
        // An unreadable log reads as empty text.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(m_start);
        return QString::fromUtf8(file.readAll());
    }
    // Counts non-overlapping occurrences in the tail only.
    int count(const QString &needle) const { return text().count(needle); }

private:
    QString m_file;
    qint64 m_start;
};

// Room and plan default to the shared constants, so tests change only the field they exercise.
WarningRecord warning(const QString &wxid, int times, const QString &room = kRoom, const QString &plan = kPlan)
{
    WarningRecord record;
    record.wxid = wxid;
    record.room_id = room;
    record.plan_name = plan;
    record.warning_time = times;
    return record;
}

// One column as PRAGMA table_info reports it: "name type default pk".
QString columnText(const QSqlRecord &row)
{
    // A NULL default prints as "NULL", which keeps columns without a default apart from those
    // defaulting to ''. For example, "plan_id INTEGER NULL 1".
    const QVariant dflt = row.value(QStringLiteral("dflt_value"));
    return QStringLiteral("%1 %2 %3 %4")
        .arg(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("type")).toString(),
             dflt.isNull() ? QStringLiteral("NULL") : dflt.toString(), row.value(QStringLiteral("pk")).toString());
}
}

class TstRemoveMemberCfgDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunCreatesTablesAndIndexes();
    void firstRunColumns_data();
    void firstRunColumns();
    void secondRunTriesEachMigrationAndKeepsData();
    void olderFileGainsTheMissingColumns();
    void loggedOutLeavesTheDatabaseClosed();
    void reopenFollowsTheAccount();
    void emptyWarningKeyIssuesNoStatement_data();
    void emptyWarningKeyIssuesNoStatement();
    void violationRecordUpdate();
    void warningInsertUpdateDelete();
    void hostileValuesAreMatchedLiterally_data();
    void hostileValuesAreMatchedLiterally();
    void failedStatementsAreLogged();
    void joinsReplaceForgetAndAge();

private:
    // A second connection on the account's file, to look at it from outside.
    bool probe(CTBSqlite *db) const { return db->Open(CRemoveMemberCfgDb::DatabasePath()); }
    // Ordered by id, rows come back in insertion order.
    QList<QSqlRecord> warnings(CTBSqlite *db) const
    {
        return db->Select(QStringLiteral("SELECT wxid, room_id, plan_name, warning_time FROM warning_times ORDER BY id"));
    }
    // DatabasePath follows whichever account is logged in here.
    void login(const QString &wxid) { CSimAccess::Platform()->login(QKaUserInfo(wxid, wxid)); }

    // Used as the data root for the whole run and deleted with the test object.
    QTemporaryDir m_root;
};

void TstRemoveMemberCfgDb::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The root must be set before any test builds a path.
    CHostStorage::setDataRoot(m_root.path());
}

void TstRemoveMemberCfgDb::init()
{
    // Deleting the whole root gives every test a start with no database file.
    QDir(m_root.path()).removeRecursively();
    login(kAccount);
}

void TstRemoveMemberCfgDb::cleanup()
{
    // Releasing both makes the next Instance a new object tied to the account init logs in.
    CRemoveMemberCfgDb::Release();
    QKaBasic::Release();
}

void TstRemoveMemberCfgDb::firstRunCreatesTablesAndIndexes()
{
    const LogTail log;
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    // Instance hands out the same pointer each time and does not open the file.
    QCOMPARE(CRemoveMemberCfgDb::Instance(), db);
    QVERIFY(!db->IsOpen());
    QVERIFY(db->Open());
    QVERIFY(db->IsOpen());
    const QString path = CRemoveMemberCfgDb::DatabasePath();
    // The path is the data root, then accounts/<account>/db/RemoveMemberCfg.db.
    QCOMPARE(path, m_root.path() + QStringLiteral("/accounts/wxid_admin/db/RemoveMemberCfg.db"));
    QVERIFY(QFile::exists(path));

    CTBSqlite file;
    QVERIFY(probe(&file));
    QStringList tables;
    // sqlite_sequence is left out because AUTOINCREMENT creates it. Rowid order is creation order,
    // so the expected list also fixes the order of creation.
    for (const QSqlRecord &row : file.Select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid")))
        tables << row.value(0).toString();
    QCOMPARE(
        tables,
        QStringList({"monitor_group_plan", "violation_record", "global_white_cfg", "warning_times", "member_join"}));

    QStringList indexes;
    // "sql IS NOT NULL" skips indexes SQLite makes on its own. The stored CREATE text is compared
    // exactly, quoting included.
    for (const QSqlRecord &row : file.Select(QStringLiteral(
             "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid")))
        indexes << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|')
                       + row.value(2).toString();
    QCOMPARE(indexes,
             QStringList({"MONITOR_GROUP_INDEX|monitor_group_plan|"
                          "CREATE INDEX MONITOR_GROUP_INDEX on 'monitor_group_plan'(plan_id,plan_name)",
                          "VIOLATION_RECORD_INDEX|violation_record|"
                          "CREATE INDEX VIOLATION_RECORD_INDEX on 'violation_record'(record_id)",
                          "MEMBER_JOIN_INDEX|member_join|"
                          "CREATE INDEX MEMBER_JOIN_INDEX on 'member_join'(room_id,wxid)"}));

    // A fresh file needs no migration step, so none may fail.
    QCOMPARE(log.count(kMigrationError), 0);
    QVERIFY2(!log.text().contains(QStringLiteral("sqliteDb is error")), qPrintable(log.text()));
}

void TstRemoveMemberCfgDb::firstRunColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");

    // Columns are listed in table order as "name type default pk". The plan table has 8 + 12 + 2 =
    // 22 columns, matching the count checked in the second-run test.
    QStringList plan = {"plan_id INTEGER NULL 1", "plan_name TEXT '' 0", "plan_list TEXT '' 0", "timestamp TEXT '' 0",
                        "only_remove TEXT '' 0", "remove_and_notice TEXT '' 0", "notice_times_remove TEXT '' 0",
                        "only_notice TEXT '' 0"};
    for (const char *name : {"warning_times_moveout", "barcode_cfg", "sharecard_cfg", "video_cfg", "share_url_cfg",
                             "app_cfg", "file_cfg", "remove_msg", "harss_cfgmsg", "remove_char", "harass_cfgchar",
                             "continue_cfg"})
        plan << QString::fromLatin1(name) + QStringLiteral(" INT 0 0");
    plan << QStringLiteral("continue_cfg_msg TEXT '' 0") << QStringLiteral("is_edit INT 0 0");
    QTest::newRow("monitor_group_plan") << "monitor_group_plan" << plan;

    QTest::newRow("violation_record")
        << "violation_record"
        << QStringList({"record_id INTEGER NULL 1", "wxid VARCHAR(255) NULL 0", "room_id VARCHAR(255) NULL 0",
                        "plan_name TEXT '' 0", "plan_id INT 0 0", "nick_name TEXT '' 0", "violation_reason TEXT '' 0",
                        "state INT -1 0", "is_white_member INT 0 0", "is_black_member INT 0 0", "timestamp TEXT '' 0",
                        "is_deleted INT 0 0"});
    QTest::newRow("global_white_cfg")
        << "global_white_cfg"
        << QStringList({"cfg_id INTEGER NULL 1", "url_white TEXT '' 0", "app_white TEXT '' 0",
                        "is_insert_black INT 0 0"});
    QTest::newRow("warning_times")
        << "warning_times"
        << QStringList({"id INTEGER NULL 1", "plan_name TEXT '' 0", "room_id VARCHAR(255) NULL 0",
                        "wxid VARCHAR(255) NULL 0", "warning_time INT 0 0"});
}

void TstRemoveMemberCfgDb::firstRunColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());

    CTBSqlite file;
    QVERIFY(probe(&file));
    QStringList actual;
    for (const QSqlRecord &row : file.Select(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        actual << columnText(row);
    QCOMPARE(actual, columns);
    // The key columns count up on their own.
    const QList<QSqlRecord> sql = file.Select(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = :name"),
                                              {{QStringLiteral(":name"), table}});
    QCOMPARE(sql.size(), 1);
    // Each of the four tables declares its key column PRIMARY KEY AUTOINCREMENT.
    QVERIFY(sql.first().value(0).toString().contains(QStringLiteral("PRIMARY KEY AUTOINCREMENT")));
}

void TstRemoveMemberCfgDb::secondRunTriesEachMigrationAndKeepsData()
{
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    QVERIFY(CRemoveMemberCfgDb::Instance()->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 2)));
    {
        CTBSqlite file;
        QVERIFY(probe(&file));
        // This raw row carries plan_id 4 and is_deleted 1 so the test can see values survive the
        // second Open.
        QVERIFY(file.NoSelect(QStringLiteral("INSERT INTO violation_record(wxid, room_id, plan_id, is_deleted) "
                                             "VALUES('wxid_u1', :room, 4, 1)"),
                              {{QStringLiteral(":room"), kRoom}}));
    }
    CRemoveMemberCfgDb::Release();

    const LogTail log;
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    // The file already has the full schema, so exactly three migration statements fail and each is
    // logged once.
    QCOMPARE(log.count(kMigrationError), 3);

    CTBSqlite file;
    QVERIFY(probe(&file));
    const QList<QSqlRecord> rows = warnings(&file);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("warning_time")).toInt(), 2);
    const QList<QSqlRecord> records =
        file.Select(QStringLiteral("SELECT wxid, plan_id, is_deleted, state FROM violation_record"));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value(1).toInt(), 4);
    QCOMPARE(records.first().value(2).toInt(), 1);
    // state was never set, so it holds its column default of -1.
    QCOMPARE(records.first().value(3).toInt(), -1);
    // The column counts stay at 12 and 22, so failed migrations add nothing twice.
    QCOMPARE(file.Select(QStringLiteral("PRAGMA table_info(violation_record)")).size(), 12);
    QCOMPARE(file.Select(QStringLiteral("PRAGMA table_info(monitor_group_plan)")).size(), 22);
}

void TstRemoveMemberCfgDb::olderFileGainsTheMissingColumns()
{
    {
        CTBSqlite file;
        QVERIFY(probe(&file));
        // These hand-made tables lack most columns, standing in for a file from an earlier schema.
        QVERIFY(file.NoSelect(QStringLiteral("CREATE TABLE monitor_group_plan(plan_id INTEGER PRIMARY KEY "
                                             "AUTOINCREMENT, plan_name TEXT DEFAULT(''))")));
        QVERIFY(file.NoSelect(QStringLiteral("CREATE TABLE violation_record(record_id INTEGER PRIMARY KEY "
                                             "AUTOINCREMENT, wxid VARCHAR(255), state INT DEFAULT(-1))")));
        QVERIFY(file.NoSelect(QStringLiteral("INSERT INTO violation_record(wxid, state) VALUES('wxid_old', 1)")));
    }
    const LogTail log;
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    // Each missing column is added, so no migration step fails.
    QCOMPARE(log.count(kMigrationError), 0);

    CTBSqlite file;
    QVERIFY(probe(&file));
    const QList<QSqlRecord> rows =
        file.Select(QStringLiteral("SELECT wxid, state, plan_id, is_deleted FROM violation_record"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toString(), QStringLiteral("wxid_old"));
    QCOMPARE(rows.first().value(1).toInt(), 1);
    // The existing row gains the new columns with their default 0, while its own state of 1 stays.
    QCOMPARE(rows.first().value(2), QVariant(0));
    QCOMPARE(rows.first().value(3), QVariant(0));
    // The query succeeds on the empty plan table only because is_edit now exists.
    QVERIFY(file.Select(QStringLiteral("SELECT is_edit FROM monitor_group_plan")).isEmpty());
    QVERIFY(file.LastError().isEmpty());
}

void TstRemoveMemberCfgDb::loggedOutLeavesTheDatabaseClosed()
{
    CSimAccess::Platform()->logout();
    // With no account there is no path, so Open fails and creates no file.
    QVERIFY(CRemoveMemberCfgDb::DatabasePath().isEmpty());
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(!db->Open());
    QVERIFY(!db->IsOpen());
    QVERIFY(!QFile::exists(m_root.path() + QStringLiteral("/RemoveMemberCfg.db")));

    ViolationRecord record;
    record.wxid = QStringLiteral("wxid_u1");
    record.room_id = kRoom;
    QVERIFY(!db->UpdateViolationRecord(record));
    const LogTail log;
    // The insert has no guard of its own: the statement fails on the missing connection.
    QTest::ignoreMessage(QtWarningMsg, "QSqlQuery::prepare: database not open");
    QVERIFY(!db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1)));
    // A failed insert is logged with the "SaveMsg2DB failed" prefix.
    QVERIFY(log.text().contains(QStringLiteral("SaveMsg2DB failed,errorcode = ")));
    QVERIFY(!db->UpdateWarningRecord(warning(QStringLiteral("wxid_u1"), 2)));
    QVERIFY(!db->DeleteWarningRecord(warning(QStringLiteral("wxid_u1"), 2)));
    // Only the delete has its own failure text; the update is checked by its return value alone.
    QVERIFY(log.text().contains(QStringLiteral("delete from warningTime error")));

    // Logging in later and opening again works on the same instance.
    login(kAccount);
    // The same instance opens once an account is logged in again.
    QVERIFY(db->Open());
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1)));
}

void TstRemoveMemberCfgDb::reopenFollowsTheAccount()
{
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    QVERIFY(CRemoveMemberCfgDb::Instance()->InsertWarningRecord(warning(QStringLiteral("wxid_first"), 1)));
    CRemoveMemberCfgDb::Release();

    login(QStringLiteral("wxid_other"));
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    QVERIFY(CRemoveMemberCfgDb::DatabasePath().contains(QStringLiteral("/accounts/wxid_other/")));
    CTBSqlite file;
    QVERIFY(probe(&file));
    // The second account's new file holds none of the first account's rows.
    QVERIFY(warnings(&file).isEmpty());
}

// Each row empties one of the three key fields.
void TstRemoveMemberCfgDb::emptyWarningKeyIssuesNoStatement_data()
{
    QTest::addColumn<WarningRecord>("record");
    QTest::newRow("no member") << warning(QString(), 1);
    QTest::newRow("no room") << warning(QStringLiteral("wxid_u1"), 1, QString());
    QTest::newRow("no plan") << warning(QStringLiteral("wxid_u1"), 1, kRoom, QString());
}

void TstRemoveMemberCfgDb::emptyWarningKeyIssuesNoStatement()
{
    QFETCH(WarningRecord, record);
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(db->Open());
    // The insert has no guard, so a row with that empty key exists: any statement would hit it.
    QVERIFY(db->InsertWarningRecord(record));

    const LogTail log;
    WarningRecord changed = record;
    changed.warning_time = 9;
    // Update and delete return false before any statement, so nothing is logged and the row keeps
    // warning_time 1.
    QVERIFY(!db->UpdateWarningRecord(changed));
    QVERIFY(!db->DeleteWarningRecord(record));
    QVERIFY(log.text().isEmpty());

    CTBSqlite file;
    QVERIFY(probe(&file));
    const QList<QSqlRecord> rows = warnings(&file);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("warning_time")).toInt(), 1);
}

void TstRemoveMemberCfgDb::violationRecordUpdate()
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(db->Open());
    CTBSqlite file;
    QVERIFY(probe(&file));
    const QString insert = QStringLiteral(
        "INSERT INTO violation_record(record_id, wxid, room_id, plan_name, plan_id, nick_name, timestamp) "
        "VALUES(:id, :wxid, :room, 'old plan', 3, 'old nick', '2024-01-02 03:04:05.006')");
    QVERIFY(file.NoSelect(insert, {{":id", 1}, {":wxid", "wxid_u1"}, {":room", kRoom}}));
    QVERIFY(file.NoSelect(insert, {{":id", 2}, {":wxid", "wxid_u1"}, {":room", "other@chatroom"}}));
    QVERIFY(file.NoSelect(insert, {{":id", 3}, {":wxid", ""}, {":room", kRoom}}));
    // Rows 2 to 4 each differ from row 1 in exactly one of room, member or record id.
    QVERIFY(file.NoSelect(insert, {{":id", 4}, {":wxid", "wxid_u1"}, {":room", kRoom}})); // another record

    ViolationRecord record;
    record.record_id = 1;
    record.wxid = QStringLiteral("wxid_u1");
    record.room_id = kRoom;
    record.plan_name = kPlan;
    record.plan_id = 99;
    record.nick_name = QStringLiteral("新昵称");
    record.violation_reason = QStringLiteral("发送二维码");
    record.state = 2;
    record.is_white_member = 1;
    record.is_black_member = 1;
    record.timestamp = QStringLiteral("2030-01-01 00:00:00.000");
    // plan_id and timestamp are given new values only to show that the update leaves those columns
    // alone.
    QVERIFY(db->UpdateViolationRecord(record));

    // Only the row of that member, room and record id changes, and only the six updated columns.
    const QList<QSqlRecord> rows = file.Select(QStringLiteral(
        "SELECT plan_name, nick_name, violation_reason, state, is_white_member, is_black_member, plan_id, timestamp "
        "FROM violation_record ORDER BY record_id"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).value(0).toString(), kPlan);
    QCOMPARE(rows.at(0).value(1).toString(), QStringLiteral("新昵称"));
    QCOMPARE(rows.at(0).value(2).toString(), QStringLiteral("发送二维码"));
    QCOMPARE(rows.at(0).value(3).toInt(), 2);
    QCOMPARE(rows.at(0).value(4).toInt(), 1);
    QCOMPARE(rows.at(0).value(5).toInt(), 1);
    QCOMPARE(rows.at(0).value(6).toInt(), 3);
    QCOMPARE(rows.at(0).value(7).toString(), QStringLiteral("2024-01-02 03:04:05.006"));
    for (int i : {1, 2, 3}) {
        QCOMPARE(rows.at(i).value(0).toString(), QStringLiteral("old plan"));
        // Untouched rows keep the old plan name and their default state of -1.
        QCOMPARE(rows.at(i).value(3).toInt(), -1);
    }

    // No member: refused before any statement, so the row with an empty member stays.
    ViolationRecord noMember = record;
    noMember.record_id = 3;
    noMember.wxid.clear();
    QVERIFY(!db->UpdateViolationRecord(noMember));
    QCOMPARE(file.Select(QStringLiteral("SELECT plan_name FROM violation_record WHERE record_id = 3"))
                 .first().value(0).toString(),
             QStringLiteral("old plan"));

    // A record matching no row still runs fine.
    ViolationRecord unknown = record;
    unknown.record_id = 42;
    // An update that changes no row still returns true.
    QVERIFY(db->UpdateViolationRecord(unknown));
}

void TstRemoveMemberCfgDb::warningInsertUpdateDelete()
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(db->Open());
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1)));
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u2"), 1)));
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1, QStringLiteral("other@chatroom"))));
    // The later rows differ from the first in member, room or plan, one field each.
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1, kRoom, QStringLiteral("plan 2"))));

    // Only the first row changes, which shows member, room and plan are all part of the match.
    QVERIFY(db->UpdateWarningRecord(warning(QStringLiteral("wxid_u1"), 3)));
    CTBSqlite file;
    QVERIFY(probe(&file));
    auto counts = [&] {
        QStringList out;
        for (const QSqlRecord &row : warnings(&file))
            out << QStringLiteral("%1/%2/%3=%4")
                       .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString())
                       .arg(row.value(3).toInt());
        return out;
    };
    QCOMPARE(counts(), QStringList({"wxid_u1/10001@chatroom/方案一=3", "wxid_u2/10001@chatroom/方案一=1",
                                    "wxid_u1/other@chatroom/方案一=1", "wxid_u1/10001@chatroom/plan 2=1"}));

    // The warning count plays no part in a delete; only the three key fields select the row.
    QVERIFY(db->DeleteWarningRecord(warning(QStringLiteral("wxid_u1"), 0)));
    QCOMPARE(counts(), QStringList({"wxid_u2/10001@chatroom/方案一=1", "wxid_u1/other@chatroom/方案一=1",
                                    "wxid_u1/10001@chatroom/plan 2=1"}));
}

void TstRemoveMemberCfgDb::hostileValuesAreMatchedLiterally_data()
{
    // The values hold quotes, statement fragments and placeholder-like text, all of which must
    // stay plain data.
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    QTest::newRow("drop table") << QStringLiteral("x'; DROP TABLE warning_times; --");
    QTest::newRow("always true") << QStringLiteral("' OR '1'='1");
    QTest::newRow("double quotes") << QStringLiteral("a\" OR \"\"=\"");
    QTest::newRow("placeholders") << QStringLiteral("%1 :wxid ? %2");
}

void TstRemoveMemberCfgDb::hostileValuesAreMatchedLiterally()
{
    QFETCH(QString, value);
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(db->Open());
    QVERIFY(db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1)));
    // The same value serves as member, room and plan.
    QVERIFY(db->InsertWarningRecord(warning(value, 1, value, value)));

    QVERIFY(db->UpdateWarningRecord(warning(value, 5, value, value)));
    CTBSqlite file;
    QVERIFY(probe(&file));
    QList<QSqlRecord> rows = warnings(&file);
    QCOMPARE(rows.size(), 2);
    // The ordinary row keeps its count, so the update matched only the row whose three fields
    // equal the value.
    QCOMPARE(rows.at(0).value(3).toInt(), 1);
    QCOMPARE(rows.at(1).value(0).toString(), value);
    QCOMPARE(rows.at(1).value(1).toString(), value);
    QCOMPARE(rows.at(1).value(2).toString(), value);
    QCOMPARE(rows.at(1).value(3).toInt(), 5);

    // The hostile member in an innocent room and plan matches no row.
    QVERIFY(db->DeleteWarningRecord(warning(value, 0)));
    // Both rows remain, because the room and plan did not match.
    QCOMPARE(warnings(&file).size(), 2);

    ViolationRecord record;
    record.record_id = 1;
    record.wxid = value;
    record.room_id = value;
    record.nick_name = value;
    QVERIFY(file.NoSelect(QStringLiteral("INSERT INTO violation_record(record_id, wxid, room_id) VALUES(1, :v, :v2)"),
                          {{":v", value}, {":v2", value}}));
    // Row 2 gives the update something it must not touch.
    QVERIFY(file.NoSelect(QStringLiteral("INSERT INTO violation_record(record_id, wxid, room_id) VALUES(2, 'a', 'b')")));
    QVERIFY(db->UpdateViolationRecord(record));
    rows = file.Select(QStringLiteral("SELECT nick_name FROM violation_record ORDER BY record_id"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value(0).toString(), value);
    // Row 2 keeps its default empty nickname.
    QCOMPARE(rows.at(1).value(0).toString(), QString());

    QVERIFY(db->DeleteWarningRecord(warning(value, 0, value, value)));
    rows = warnings(&file);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toString(), QStringLiteral("wxid_u1"));
    // The table survives after a delete carrying the drop-table text.
    QVERIFY(file.IsExistTable(QStringLiteral("warning_times")));
}

void TstRemoveMemberCfgDb::failedStatementsAreLogged()
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QVERIFY(db->Open());
    {
        CTBSqlite file;
        QVERIFY(probe(&file));
        // Dropping the tables behind the open connection makes every following statement fail.
        QVERIFY(file.NoSelect(QStringLiteral("DROP TABLE warning_times")));
        QVERIFY(file.NoSelect(QStringLiteral("DROP TABLE violation_record")));
    }
    const LogTail log;
    QVERIFY(!db->InsertWarningRecord(warning(QStringLiteral("wxid_u1"), 1)));
    ViolationRecord record;
    record.wxid = QStringLiteral("wxid_u1");
    QVERIFY(!db->UpdateViolationRecord(record));
    // The insert and the update log the same prefix with error code 1, one line each.
    QCOMPARE(log.count(QStringLiteral("SaveMsg2DB failed,errorcode = 1,executedQuery = ")), 2);
    QVERIFY(!db->UpdateWarningRecord(warning(QStringLiteral("wxid_u1"), 2)));
    QVERIFY(!db->DeleteWarningRecord(warning(QStringLiteral("wxid_u1"), 2)));
    // Update and delete both return false, but only the delete writes its own log text.
    QCOMPARE(log.count(QStringLiteral("delete from warningTime error")), 1);
}

// One row per member and room: a rejoin replaces the join, a leave forgets it, old joins go.
void TstRemoveMemberCfgDb::joinsReplaceForgetAndAge()
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    // Before Open, SaveJoin fails.
    QVERIFY(!db->SaveJoin({kRoom, QStringLiteral("wxid_a"), 1000, false})); // not open yet
    QVERIFY(db->Open());
    QVERIFY(db->SaveJoin({kRoom, QStringLiteral("wxid_a"), 1000, false}));
    QVERIFY(db->SaveJoin({kRoom, QStringLiteral("wxid_b"), 2000, true}));
    QVERIFY(db->SaveJoin({QStringLiteral("other@chatroom"), QStringLiteral("wxid_b"), 500, false}));
    // This rejoin replaces the earlier row for wxid_a instead of adding a second one.
    QVERIFY(db->SaveJoin({kRoom, QStringLiteral("wxid_a"), 3000, true}));
    // A join with an empty room is refused.
    QVERIFY(!db->SaveJoin({QString(), QStringLiteral("wxid_c"), 3000, false}));
    QVERIFY(db->DeleteJoin(QStringLiteral("other@chatroom"), QStringLiteral("wxid_b")));
    // Releasing and reopening shows the rows were written to the file.
    CRemoveMemberCfgDb::Release();

    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    QList<CRemoveMemberCfgDb::MemberJoin> joins = CRemoveMemberCfgDb::Instance()->RecentJoins(0);
    QStringList seen;
    for (const CRemoveMemberCfgDb::MemberJoin &join : joins)
        seen << QStringLiteral("%1 %2 %3 %4").arg(join.room_id, join.wxid).arg(join.join_ms).arg(join.in_wave);
    // The list is sorted by join time, and in_wave prints as 1.
    QCOMPARE(seen, (QStringList{kRoom + " wxid_b 2000 1", kRoom + " wxid_a 3000 1"}));
    // With 2500, only the 3000 join comes back, and the 2000 row is removed, as the next call with
    // 0 shows.
    joins = CRemoveMemberCfgDb::Instance()->RecentJoins(2500);
    QCOMPARE(joins.size(), 1);
    QCOMPARE(CRemoveMemberCfgDb::Instance()->RecentJoins(0).size(), 1); // the older row is gone
}

// Creates a QCoreApplication and runs each private slot as a test.
QTEST_GUILESS_MAIN(TstRemoveMemberCfgDb)
#include "tst_removemembercfgdb.moc"

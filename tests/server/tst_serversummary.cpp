// The violation list read from its summary table against the list folded from every history
// row, on a mixed history, as kept with each write and as rebuilt by the schema migrations.

#include "server/membersummary.h"
#include "server/planstore.h"
#include "server/serverdb.h"
#include "server/violationlist.h"
#include "server/violationstore.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The list as computed before the summary table existed: every row of the plan folded at once.
namespace Oracle {

using MemberKey = QPair<QString, QString>;

// Folded state of one member in one room, keyed by room id and wxid. lastId is the id of the last
// violation row folded, in the order the rows arrive. times counts only rows not marked mistaken.
// The three only* flags start true and fall once a row breaks them, so a member whose every row is
// a trial keeps onlyTrial. isKick and wouldPunish hold the value of the last row that set them.
struct Summary {
    QString roomId;
    MemberRef member;
    qint64 lastId = 0;
    int times = 0;
    QList<int> reasons;
    bool removed = false;
    bool punishedOthers = false;
    QJsonObject evidence;
    bool onlyTrial = true;
    int wouldPunish = 0;
    bool onlyMistaken = true;
    bool isBlack = false;
    bool onlyRecorded = true;
    int isKick = 0;
};

// Case-insensitive match of the query keyword against the wxid, the nickname, or either of them
// when keywordType names neither field. An empty keyword is contained in every string, so the
// caller applies this only when the keyword is non-empty.
bool matchesKeyword(const MemberRef &member, const ViolationListQuery &query)
{
    const bool inId = member.wxid.contains(query.keyword, Qt::CaseInsensitive);
    const bool inName = member.nickname.contains(query.keyword, Qt::CaseInsensitive);
    if (query.keywordType == ViolationListQuery::KeywordInId)
        return inId;
    if (query.keywordType == ViolationListQuery::KeywordInName)
        return inName;
    return inId || inName;
}

// Status 0 lets every member through. Status 3 selects only members whose every violation was
// marked mistaken, and those members are left out of every other status. Statuses 1 and 2 then
// split the rest into removed and not removed. Any other number matches nothing: status=4 fails
// when onlyMistaken holds, since 4 is not 3, and fails when it does not, since 4 is neither 1 nor
// 2.
bool matchesStatus(const Summary &s, int status)
{
    if (status == 0)
        return true;
    if (status == 3 || s.onlyMistaken)
        return status == 3 && s.onlyMistaken;
    return status == (s.removed ? 1 : 2);
}

// Serialises selected[first, first + count) into reply entries, with ids, counts and status as
// text and the flags as numbers. Optional keys are inserted only when set, so the byte-for-byte
// comparison also checks that the list leaves them out otherwise.
QJsonArray entries(const QList<Summary> &selected, int first, int count)
{
    QJsonArray data;
    for (int i = first; i < first + count; ++i) {
        const Summary &s = selected.at(i);
        QStringList reasons;
        for (const int reason : s.reasons)
            reasons.append(QString::number(reason));
        // is_kick is 2 when at least one row was not a trial and every such row was record-only
        // (isKick 2). Otherwise it is the isKick of the last row that acted, or 0 when every row
        // was a trial.
        QJsonObject entry{{"id", QString::number(s.lastId)},
                          {"violation_wxid", s.member.wxid},
                          {"room_id", s.roomId},
                          {"nickname", s.member.nickname},
                          {"violation_times", QString::number(s.times)},
                          {"status", QString::number(s.removed ? 1 : 2)},
                          {"is_relation_punish", s.punishedOthers ? 1 : 0},
                          {"is_kick", s.onlyRecorded && !s.onlyTrial ? 2 : s.isKick},
                          {"violation_reasons", reasons.join(',')}};
        if (!s.member.inviteWxid.isEmpty()) {
            entry.insert("invite_wxid", s.member.inviteWxid);
            entry.insert("invite_nickname", s.member.inviteNickname);
            entry.insert("invite_headimgurl", s.member.inviteHeadimgurl);
        }
        if (s.isBlack)
            entry.insert("is_black", 1);
        if (s.onlyMistaken)
            entry.insert("mistaken", 1);
        if (!s.evidence.isEmpty())
            entry.insert("evidence", s.evidence);
        // would_punish comes from the last trial row and is shown only while no row has left trial
        // mode.
        if (s.onlyTrial) {
            entry.insert("is_trial", 1);
            entry.insert("would_punish", s.wouldPunish);
        }
        data.append(entry);
    }
    return data;
}

// Folds every row of one plan in a single pass, then filters, sorts and pages the result the way
// the list reply is expected to. Removal reports are gathered from every row, violation or not, so
// a removal reported before the member's first violation still marks the entry removed.
QJsonObject summaries(const QList<ViolationRow> &rows, const ViolationListQuery &query)
{
    QHash<MemberKey, Summary> summaries;
    QSet<MemberKey> removed;
    QSet<MemberKey> punishers;
    QSet<MemberKey> childrenOfParent;
    for (const ViolationRow &row : rows) {
        const MemberKey key(row.roomId, row.member.wxid);
        if (row.ReportsRemoval())
            removed.insert(key);
        if (!row.IsViolation())
            continue;
        // operator[] creates the entry, with the Summary defaults, on the member's first violation
        // row.
        Summary &s = summaries[key];
        s.roomId = row.roomId;
        s.member.wxid = row.member.wxid;
        // Nickname and inviter come from the last row that carries them, so a row without a
        // nickname keeps the earlier one.
        if (!row.member.nickname.isEmpty())
            s.member.nickname = row.member.nickname;
        if (!row.member.inviteWxid.isEmpty()) {
            s.member.inviteWxid = row.member.inviteWxid;
            s.member.inviteNickname = row.member.inviteNickname;
            s.member.inviteHeadimgurl = row.member.inviteHeadimgurl;
        }
        s.lastId = row.id;
        s.isBlack = s.isBlack || row.isBlack == 1;
        // Trial rows and record-only rows (isKick 2) leave isKick alone; the first other row
        // clears onlyRecorded.
        if (row.isTrial != 1 && row.isKick != 2) {
            s.onlyRecorded = false;
            s.isKick = row.isKick;
        }
        // Mistaken rows are still folded for reasons, evidence and lastId, but they add nothing to
        // times.
        if (row.mistaken != 1) {
            ++s.times;
            s.onlyMistaken = false;
        }
        if (!row.evidence.isEmpty())
            s.evidence = row.evidence;
        if (row.isTrial == 1)
            s.wouldPunish = row.wouldPunish;
        else
            s.onlyTrial = false;
        // Reasons keep first-seen order without repeats: rows with reasons 3, 6, 3 give 3,6.
        if (!s.reasons.contains(row.reason))
            s.reasons.append(row.reason);
        // A relation row marks its parent in the same room as having punished others. It also
        // records the child under the queried parent, so that parent_wxid selects that parent's
        // invitees.
        if (row.kind == ViolationKind::Relation) {
            punishers.insert(MemberKey(row.roomId, row.parentWxid));
            if (row.parentWxid == query.parentWxid)
                childrenOfParent.insert(key);
        }
    }
    QList<Summary> selected;
    for (auto it = summaries.begin(); it != summaries.end(); ++it) {
        Summary &s = it.value();
        // removed and punishedOthers are set only after the fold, because the rows that decide
        // them may come after the member's last violation.
        s.removed = removed.contains(it.key());
        s.punishedOthers = punishers.contains(it.key());
        if ((!query.roomId.isEmpty() && s.roomId != query.roomId)
            || (!query.wxid.isEmpty() && s.member.wxid != query.wxid) || !matchesStatus(s, query.status)
            || (query.reason > 0 && !s.reasons.contains(query.reason))
            || (!query.keyword.isEmpty() && !matchesKeyword(s.member, query))
            || (!query.parentWxid.isEmpty() && !childrenOfParent.contains(it.key())))
            continue;
        selected.append(s);
    }
    // Newest first, by the id of each member's last folded row.
    std::sort(selected.begin(), selected.end(), [](const Summary &a, const Summary &b) { return a.lastId > b.lastId; });
    const int total = selected.size();
    int first = 0;
    int count = total;
    // Without a positive page size everything is one page, or zero pages when nothing matched.
    int pages = total > 0 ? 1 : 0;
    if (query.pageSize > 0) {
        // Ceiling division. With 14 entries and pagesize 4 there are 4 pages: page 3 starts at 8
        // and holds 4, page 9 starts at min(32, 14) = 14 and holds none, and page 0 is read as
        // page 1. The offset is multiplied in 64 bits before it is clamped to total.
        pages = (total + query.pageSize - 1) / query.pageSize;
        first = static_cast<int>(std::min<qint64>(qint64(std::max(query.page, 1) - 1) * query.pageSize, total));
        count = std::min(query.pageSize, total - first);
    }
    return QJsonObject{{"data", entries(selected, first, count)},
                       {"pager", QJsonObject{{"numPages", pages}, {"numRecords", total}}}};
}

} // namespace Oracle

// Runs statements on the database file through a connection of its own.
bool Exec(const QString &path, const char *sql)
{
    // Opens a connection of its own so raw SQL can run beside CServerDb. The handle is closed
    // whether open or exec failed, and false is returned on either failure.
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Missing or non-numeric items read as 0 and missing text as empty, so an empty query string asks
// for every member on one page.
ViolationListQuery ParseQuery(const QString &text)
{
    const QUrlQuery items(text);
    ViolationListQuery q;
    q.roomId = items.queryItemValue("room_id");
    q.wxid = items.queryItemValue("wxid");
    q.keyword = items.queryItemValue("kw");
    q.keywordType = items.queryItemValue("kw_type").toInt();
    q.parentWxid = items.queryItemValue("parent_wxid");
    q.status = items.queryItemValue("status").toInt();
    q.reason = items.queryItemValue("violation_reason").toInt();
    q.page = items.queryItemValue("page").toInt();
    q.pageSize = items.queryItemValue("pagesize").toInt();
    return q;
}

// With an inviter, the invite nickname and head image are derived from its wxid, so every invite
// field is non-empty.
MemberRef Member(const QString &wxid, const QString &nickname = QString(), const QString &inviter = QString())
{
    MemberRef m;
    m.wxid = wxid;
    m.nickname = nickname;
    if (!inviter.isEmpty()) {
        m.inviteWxid = inviter;
        m.inviteNickname = "nick_" + inviter;
        m.inviteHeadimgurl = "http://img/" + inviter;
    }
    return m;
}

} // namespace

// Compares the stored member list with the oracle on three databases that hold one history: one
// kept up by each write, one whose summary tables were dropped, and one whose count table alone
// was dropped.
class TestServerSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listAgreesWithFullHistory_data();
    void listAgreesWithFullHistory();

private:
    void addViolation(qint64 plan, const QString &room, const MemberRef &member, int reason, int isKick = 0,
                      int kickStatus = 0, int isTrial = 0, int isBlack = 0, const QJsonObject &evidence = {});
    void kick(const QString &room, const QString &wxid, int kickStatus, int isBlack = 0);

    QTemporaryDir m_dir;
    CServerDb m_live;     // kept with every write
    CServerDb m_migrated; // the same history, summary built by the migration
    CServerDb m_recounted; // the same history, only the list's counts left to their migration
    // Every fixture write goes through this store on m_live; the other two databases are copies
    // made afterwards.
    std::unique_ptr<CViolationStore> m_store;
    // The Main plan covers rooms r1, r2 and r3; m_other is a second plan with room r1 and shows
    // that plans do not mix.
    qint64 m_plan = 0;
    qint64 m_other = 0;
};

// Every write is made as account 1 with the counting flag on. Trial rows carry would_punish 3, and
// the returned id and count are not checked.
void TestServerSummary::addViolation(qint64 plan, const QString &room, const MemberRef &member, int reason,
                                     int isKick, int kickStatus, int isTrial, int isBlack, const QJsonObject &evidence)
{
    ViolationInput input;
    input.planId = plan;
    input.roomId = room;
    input.member = member;
    input.reason = reason;
    input.isKick = isKick;
    input.isCount = 1;
    input.kickStatus = kickStatus;
    input.isTrial = isTrial;
    input.wouldPunish = isTrial ? 3 : 0;
    input.isBlack = isBlack;
    input.evidence = evidence;
    qint64 id = 0;
    int times = 0;
    QVERIFY(m_store->Add(1, input, &id, &times).IsOk());
}

// Reports the removal of one member from one room, with its kick status and blacklist flag, as
// account 1.
void TestServerSummary::kick(const QString &room, const QString &wxid, int kickStatus, int isBlack)
{
    KickReport report;
    report.roomId = room;
    report.members = {Member(wxid)};
    report.kickStatus = kickStatus;
    report.isBlack = isBlack;
    QVERIFY(m_store->AddKicks(1, {report}, 5).IsOk());
}

// Builds one history that reaches every case the fold distinguishes, then copies it into two more
// files. The account row is inserted by hand because every store call below runs as account 1.
void TestServerSummary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_live.Open(m_dir.filePath("live.db"), &error), qPrintable(error));
    QVERIFY(Exec(m_dir.filePath("live.db"),
                 "INSERT INTO accounts (id, wxid, token_hash, key_serial, created) VALUES (1, 'a', 't', 1, 0);"));
    m_store = std::make_unique<CViolationStore>(m_live);
    CPlanStore plans(m_live);
    QVERIFY(plans.Add(1, {{"name", "Main"}, {"room_wxids", "r1,r2,r3"}}, &m_plan).IsOk());
    QVERIFY(plans.Add(1, {{"name", "Other"}, {"room_wxids", "r1"}}, &m_other).IsOk());

    kick("r1", "early", 1); // removal reported before any violation of the member
    addViolation(m_plan, "r1", Member("early", "Early"), 3);
    addViolation(m_plan, "r1", Member("u1", "Uno"), 3);
    addViolation(m_plan, "r1", Member("u1"), 6, 0, 0, 0, 0, {{"keyword", "buy"}}); // nickname kept
    addViolation(m_plan, "r1", Member("u1", "Uno Two"), 3);
    addViolation(m_plan, "r2", Member("u1", "Uno"), 1, 1, 0); // another room, removed
    addViolation(m_plan, "r1", Member("t1", "Trial"), 4, 1, 0, 1);
    addViolation(m_plan, "r1", Member("t2", "Mixed"), 4, 0, 0, 1);
    addViolation(m_plan, "r1", Member("t2"), 5, 2, 0); // record only after a trial verdict
    addViolation(m_plan, "r2", Member("rec", "Recorder"), 9, 2, 0);
    addViolation(m_plan, "r2", Member("fail", "Failed"), 2, 1, 2); // removal failed
    kick("r2", "fail", 2);                                           // a failed report removes nothing
    addViolation(m_plan, "r2", Member("w", "Warned"), 7);
    kick("r2", "w", 1, 1); // removal after warnings, blacklisted
    addViolation(m_plan, "r3", Member("blk", "Black"), 8, 1, 0, 0, 1);
    addViolation(m_plan, "r3", Member("gone", "Gone"), 8);
    addViolation(m_plan, "r2", Member("zero", "Zero"), 0); // the code of a reason without one
    addViolation(m_other, "r1", Member("u1", "Elsewhere"), 2);
    // u1 punishes c1, invited by u1, and c2. Then t2 punishes c2 again, so c2 has relation rows
    // under two parents.
    QVERIFY(m_store->AddRelation(1, m_plan, "r1", "u1", {Member("c1", "Carol", "u1"), Member("c2", "Cy")}, 1, 1).IsOk());
    QVERIFY(m_store->AddRelation(1, m_plan, "r1", "t2", {Member("c2", "Cy Again")}, 0, 0).IsOk());
    addViolation(m_plan, "r1", Member("m1", "Mist"), 3);
    addViolation(m_plan, "r1", Member("m1", "Mist"), 3);
    addViolation(m_plan, "r1", Member("m2", "Half"), 3);
    addViolation(m_plan, "r1", Member("m2"), 12);
    int marked = 0;
    bool black = false;
    QVERIFY(m_store->MarkMistaken(1, "r1", "m1", &marked, &black).IsOk()); // every violation undone
    QCOMPARE(marked, 2);
    QVERIFY(m_store->MarkMistaken(1, "r2", "u1", &marked, &black).IsOk()); // one room of two
    addViolation(m_plan, "r1", Member("m2", "Half Again"), 13); // after the undo of nothing of m2
    QVERIFY(m_store->MarkMistaken(1, "r1", "m2", &marked, &black).IsOk());
    addViolation(m_plan, "r1", Member("m2"), 3); // counts again after the undo
    // Of the fifteen member-room pairs written in Main, blk and the first gone leave with r3, and
    // gone comes back with one new row. That is how the unfiltered list reaches the 14 checked in
    // listAgreesWithFullHistory.
    QVERIFY(plans.DeleteRoom(1, m_plan, "r3").IsOk());
    addViolation(m_plan, "r3", Member("gone", "Back"), 10); // the room's entries begin anew

    // The same history, with the summary left to the migration that introduces it.
    for (const char *name : {"migrated.db", "recounted.db"}) {
        // VACUUM INTO writes a full copy of the live database to the named file, taken after every
        // write above.
        const QByteArray copy = "VACUUM INTO '" + QFile::encodeName(m_dir.filePath(name)) + "';";
        QVERIFY(Exec(m_dir.filePath("live.db"), copy.constData()));
    }
    // Drops every summary table and the parent index and sets user_version back to 3. The summary
    // must then come from the violation rows alone when the file is opened.
    QVERIFY(Exec(m_dir.filePath("migrated.db"), "DROP TABLE member_summaries; DROP TABLE member_summary_reasons;"
                                                " DROP TABLE member_summary_counts; DROP INDEX violations_parent;"
                                                " PRAGMA user_version = 3;"));
    // Drops only the count table and sets version 4, so only that table is left to be rebuilt.
    QVERIFY(Exec(m_dir.filePath("recounted.db"), "DROP TABLE member_summary_counts; PRAGMA user_version = 4;"));
    // Opened only after the copies are altered, so Open sees the lowered versions.
    QVERIFY2(m_recounted.Open(m_dir.filePath("recounted.db"), &error), qPrintable(error));
    QVERIFY2(m_migrated.Open(m_dir.filePath("migrated.db"), &error), qPrintable(error));
}

// Pairs each of the 28 queries with each of the three databases, giving 84 rows. The queries cover
// every filter, a status no member has, a parent with no children, and pages before, at and past
// the end.
void TestServerSummary::listAgreesWithFullHistory_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("query");
    const QStringList queries{"",
                              "room_id=r1",
                              "room_id=r2",
                              "room_id=r3",
                              "wxid=u1",
                              "room_id=r1&wxid=c2",
                              "status=1",
                              "status=2",
                              "status=3",
                              "status=4",
                              "violation_reason=3",
                              "violation_reason=11",
                              "violation_reason=3&status=2",
                              "violation_reason=3&room_id=r1&status=3",
                              "kw=u",
                              "kw=UNO&kw_type=32",
                              "kw=c&kw_type=16",
                              "kw=i&status=1&violation_reason=4",
                              "parent_wxid=u1",
                              "parent_wxid=t2",
                              "parent_wxid=nobody",
                              "page=1&pagesize=4",
                              "page=3&pagesize=4",
                              "page=9&pagesize=4",
                              "page=0&pagesize=5",
                              "status=2&page=2&pagesize=2",
                              "violation_reason=3&page=2&pagesize=1",
                              "kw=m&page=2&pagesize=1"};
    for (const char *history : {"live", "migrated", "recounted"}) {
        for (const QString &query : queries) {
            QTest::addRow("%s %s", history, query.isEmpty() ? "all" : qPrintable(query)) << QString(history) << query;
        }
    }
}

// For both plans, reads every raw row and folds it with the oracle. It then compares that JSON
// with the list built from the stored summary page and total. Comparing the text makes key order,
// value types and optional keys count.
void TestServerSummary::listAgreesWithFullHistory()
{
    QFETCH(QString, history);
    QFETCH(QString, query);
    // A store is made for each row on the chosen database; m_store stays bound to m_live.
    CViolationStore store(history == "live" ? m_live : history == "migrated" ? m_migrated : m_recounted);
    const ViolationListQuery q = ParseQuery(query);
    for (const qint64 plan : {m_plan, m_other}) {
        QList<ViolationRow> rows;
        // Empty room and wxid arguments ask for every row of the plan.
        QVERIFY(store.Rows(1, plan, QString(), QString(), &rows).IsOk());
        QList<MemberSummary> page;
        int total = -1;
        QVERIFY(store.Summaries(1, plan, q, &page, &total).IsOk());
        const QJsonObject expected = Oracle::summaries(rows, q);
        const QJsonObject actual = CViolationList::Summaries(page, total, q);
        QCOMPARE(QJsonDocument(actual).toJson(), QJsonDocument(expected).toJson());
        // Only the unfiltered Main list is held to a fixed size; every other query is checked only
        // for agreement.
        if (query.isEmpty() && plan == m_plan)
            QCOMPARE(expected.value("data").toArray().size(), 14); // the fixture reaches every kind of entry
    }
}

QTEST_GUILESS_MAIN(TestServerSummary)
#include "tst_serversummary.moc"

// Violation, removal and relation-punishment endpoints of the real server process.

#include "serverfixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Room/wxid pairs of a list reply, sorted so that filter results compare regardless of the reply's
// newest-first order.
QStringList Members(const QJsonObject &list)
{
    QStringList out;
    for (const QJsonValue &v : list.value("data").toArray())
        out.append(v.toObject().value("room_id").toString() + '/' + v.toObject().value("violation_wxid").toString());
    out.sort();
    return out;
}

// First entry of the member in any room. It returns an empty object when the member is absent, so
// field checks on it fail instead of crashing.
QJsonObject Row(const QJsonObject &list, const QString &wxid)
{
    for (const QJsonValue &v : list.value("data").toArray()) {
        if (v.toObject().value("violation_wxid").toString() == wxid)
            return v.toObject();
    }
    return {};
}

QUrlQuery Query(const QString &text)
{
    return QUrlQuery(text);
}

} // namespace

// Runs against a real server process with two accounts. Most tests read the scenario built in
// initTestCase; the tests that write make their own plans or account, so the scenario's counts
// stay fixed.
class TestServerViolations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void countsOnlyCountingViolationsPerMemberRoomAndPlan();
    void addViolationBadInput_data();
    void addViolationBadInput();
    void fileReasonIsKept();
    void listRowFields();
    void listFilters_data();
    void listFilters();
    void listPaging();
    void listBadQuery_data();
    void listBadQuery();
    void detailShowsHistory();
    void kickIsNotCounted();
    void reportBadInput_data();
    void reportBadInput();
    void otherAccountCannotReachPlan();
    void allViolationsForRecords();
    void allViolationsPagesThroughEveryRecord_data();
    void allViolationsPagesThroughEveryRecord();
    void longTextsAreCutWhenStored_data();
    void longTextsAreCutWhenStored();
    void listAndDetailRepliesAreBounded();

private:
    ServerProcess m_server;
    std::unique_ptr<ApiClient> m_a;
    std::unique_ptr<ApiClient> m_b;
    qint64 m_plan = 0; // the fixed scenario below
};

void TestServerViolations::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    QVERIFY(m_server.Start());
    // m_b is a second account, used to show that one account's plans are closed to the other.
    m_a = std::make_unique<ApiClient>(m_server.Port(), m_server.AddAccount("wxid_alice"));
    m_b = std::make_unique<ApiClient>(m_server.Port(), m_server.AddAccount("wxid_bob"));
    m_plan = m_a->AddPlan({{"name", "Scenario"}, {"room_wxids", "r1,r2"}});
    QVERIFY(m_plan > 0);

    // r1/u1: three warnings for two reasons; r1/u2: removed; r2/u3: removal failed; r2/u4: removed by a
    // later report; r1/u5: recorded only; u1's invitees c1 and c2 punished with removal.
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u1", 3), 1);
    // Each call returns the member's count after the write, so u1 counts 1, 2, 3. The rows
    // expected to return 0 are u2's removal, u3's failed removal and u5's record-only row.
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u1", 6), 2);
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u1", 3), 3);
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u2", 1, 1, 0), 0);
    QCOMPARE(m_a->AddViolation(m_plan, "r2", "u3", 4, 1, 0, 2), 0);
    QCOMPARE(m_a->AddViolation(m_plan, "r2", "u4", 5, 0, 1), 1);
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u5", 9, 2, 0), 0);
    // A later removal report for u4 in r2 with violation_times 2; the detail test finds it as u4's
    // second row.
    const QJsonObject kick{
        {"violation_reason", 5},
        {"room_ids", QJsonArray{QJsonObject{{"room_id", "r2"},
                                            {"violation_times", 2},
                                            {"kick_status", 1},
                                            {"violation_wxids", QJsonArray{QJsonObject{{"wxid", "u4"}}}}}}}};
    QCOMPARE(m_a->Post("/member-remove/kick", kick).Code(), 0);
    // u1 punishes its invitees in r1. Only c1 carries inviter fields, and listRowFields checks
    // that they are passed through.
    const QJsonObject relation{
        {"plan_id", QString::number(m_plan)},
        {"room_id", "r1"},
        {"violation_wxid", "u1"},
        {"is_kick", 1},
        {"kick_status", 1},
        {"violation_sub_wxids",
         QJsonArray{QJsonObject{{"wxid", "c1"}, {"nickname", "Carol"}, {"invite_wxid", "u1"},
                                {"invite_nickname", "nick_u1"}, {"invite_headimgurl", "http://img/u1"}},
                    QJsonObject{{"wxid", "c2"}, {"nickname", "Cy"}}}}};
    QCOMPARE(m_a->Post("/member-remove/relationPunish", relation).Code(), 0);
}

// Each count belongs to one member, room, plan and account: every first violation below returns 1,
// even under the same names in another room, plan or account.
void TestServerViolations::countsOnlyCountingViolationsPerMemberRoomAndPlan()
{
    const qint64 p1 = m_a->AddPlan({{"name", "Count1"}});
    const qint64 p2 = m_a->AddPlan({{"name", "Count2"}});
    QCOMPARE(m_a->AddViolation(p1, "r", "m", 3), 1);
    QCOMPARE(m_a->AddViolation(p1, "r", "m", 6), 2);
    QCOMPARE(m_a->AddViolation(p1, "r", "m", 3, 0, 0), 2); // not counted toward warnings
    QCOMPARE(m_a->AddViolation(p1, "r", "m", 1), 3);
    QCOMPARE(m_a->AddViolation(p1, "r", "other", 1), 1);
    QCOMPARE(m_a->AddViolation(p1, "r-b", "m", 1), 1);
    QCOMPARE(m_a->AddViolation(p2, "r", "m", 1), 1);
    // Bob's own plan of the same name starts a count of its own.
    QCOMPARE(m_b->AddViolation(m_b->AddPlan({{"name", "Count1"}}), "r", "m", 1), 1);

    // The reply carries the record id as text.
    const ApiReply reply = m_a->Post("/member-remove/addViolation", {{"plan_id", p1}, {"room_id", "r"},
                                                                     {"violation_wxid", "m"},
                                                                     {"violation_reason", 1},
                                                                     {"is_count_violation_times", 1}});
    QCOMPARE(reply.Code(), 0);
    QVERIFY(reply.object.value("id").toString().toLongLong() > 0);
    // Three counting violations of m came before, so this one makes 4.
    QCOMPARE(reply.object.value("current_violation_times").toInt(), 4);
    // All five violations are listed, counting or not.
    QCOMPARE(Row(m_a->List(p1, Query("room_id=r&wxid=m")), "m").value("violation_times").toString(),
             QStringLiteral("5"));
}

void TestServerViolations::addViolationBadInput_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::newRow("not json") << QByteArray("plan_id=1") << 400;
    QTest::newRow("no plan") << QByteArray(R"({"room_id":"r","violation_wxid":"m","violation_reason":1})") << 400;
    QTest::newRow("plan text") << QByteArray(R"({"plan_id":"abc","room_id":"r","violation_wxid":"m","violation_reason":1})") << 400;
    QTest::newRow("unknown plan") << QByteArray(R"({"plan_id":999999,"room_id":"r","violation_wxid":"m","violation_reason":1})") << 404;
    QTest::newRow("empty room") << QByteArray(R"({"plan_id":PLAN,"room_id":"","violation_wxid":"m","violation_reason":1})") << 400;
    QTest::newRow("no member") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_reason":1})") << 400;
    QTest::newRow("reason text") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":"3"})") << 400;
    QTest::newRow("is_kick bool") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":3,"is_kick":true})") << 400;
    QTest::newRow("inviter number") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":3,"invite_wxid":5})") << 400;
    QTest::newRow("reason far past the list") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":1000})") << 400;
    // Reasons 16, 1000 and -1 are refused, while fileReasonIsKept shows 15 accepted.
    QTest::newRow("reason past the list") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":16})") << 400;
    QTest::newRow("reason negative") << QByteArray(R"({"plan_id":PLAN,"room_id":"r","violation_wxid":"m","violation_reason":-1})") << 400;
}

void TestServerViolations::addViolationBadInput()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    // PLAN in the body becomes the scenario plan id, so the plan check passes and the later field
    // is the one refused.
    body.replace("PLAN", QByteArray::number(m_plan));
    // The whole database is dumped before and compared after, so a refused request must leave no
    // partial write.
    const QString before = DumpDatabase(m_server.DbPath());
    const ApiReply reply = m_a->PostRaw("/member-remove/addViolation", body.toStdString());
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), code);
    QVERIFY(!reply.Message().isEmpty());
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

// Reason 15 is stored and filters as itself.
void TestServerViolations::fileReasonIsKept()
{
    const qint64 plan = m_a->AddPlan({{"name", "Files"}});
    QCOMPARE(m_a->AddViolation(plan, "r", "f", 15), 1);
    const QJsonObject list = m_a->List(plan, Query("violation_reason=15"));
    QCOMPARE(Row(list, "f").value("violation_reasons").toString(), QStringLiteral("15"));
    QCOMPARE(list.value("data").toArray().size(), 1);
}

// Checks one entry of each kind from the scenario: u1 as a counted, unremoved member who punished
// others, and c1 as a removed invitee with its inviter.
void TestServerViolations::listRowFields()
{
    const QJsonObject list = m_a->List(m_plan);
    const QJsonObject u1 = Row(list, "u1");
    QVERIFY(u1.value("id").isString());
    QCOMPARE(u1.value("room_id").toString(), QStringLiteral("r1"));
    QCOMPARE(u1.value("nickname").toString(), QStringLiteral("nick_u1"));
    QCOMPARE(u1.value("violation_times").toString(), QStringLiteral("3"));
    QCOMPARE(u1.value("status").toString(), QStringLiteral("2"));
    // Three violations with reasons 3, 6, 3 give the reasons without repeats, in first-seen order.
    QCOMPARE(u1.value("violation_reasons").toString(), QStringLiteral("3,6"));
    QCOMPARE(u1.value("is_relation_punish").toInt(), 1);
    QVERIFY(!u1.contains("invite_wxid"));

    const QJsonObject c1 = Row(list, "c1");
    QCOMPARE(c1.value("violation_reasons").toString(), QStringLiteral("11"));
    QCOMPARE(c1.value("status").toString(), QStringLiteral("1"));
    QCOMPARE(c1.value("is_relation_punish").toInt(), 0);
    QCOMPARE(c1.value("invite_wxid").toString(), QStringLiteral("u1"));
    QCOMPARE(c1.value("invite_nickname").toString(), QStringLiteral("nick_u1"));
    QCOMPARE(c1.value("invite_headimgurl").toString(), QStringLiteral("http://img/u1"));

    const QJsonObject pager = list.value("pager").toObject();
    // Seven member-room entries: u1, u2, u5, c1 and c2 in r1, and u3 and u4 in r2.
    QCOMPARE(pager.value("numRecords").toInt(), 7);
    QCOMPARE(pager.value("numPages").toInt(), 1);
    // Newest first: the relation punishment came last.
    QVERIFY(list.value("data").toArray().first().toObject().value("violation_wxid").toString().startsWith('c'));
}

// Expected member-room pairs after one filter each, written in the sorted order Members returns.
void TestServerViolations::listFilters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"r1/c1", "r1/c2", "r1/u1", "r1/u2", "r1/u5", "r2/u3", "r2/u4"};
    QTest::newRow("none") << QString() << all;
    QTest::newRow("room") << "room_id=r2" << QStringList{"r2/u3", "r2/u4"};
    QTest::newRow("member") << "wxid=u1" << QStringList{"r1/u1"};
    // c1 and c2 were removed by the relation punishment, and u4 by the later report.
    QTest::newRow("removed") << "status=1" << QStringList{"r1/c1", "r1/c2", "r1/u2", "r2/u4"};
    // u3's failed removal leaves it among the members not removed.
    QTest::newRow("not removed") << "status=2" << QStringList{"r1/u1", "r1/u5", "r2/u3"};
    QTest::newRow("reason") << "violation_reason=6" << QStringList{"r1/u1"};
    QTest::newRow("relation reason") << "violation_reason=11" << QStringList{"r1/c1", "r1/c2"};
    // kw=u matches u1 to u5 by id; neither c1, c2 nor their nicknames Carol and Cy hold a u.
    QTest::newRow("keyword in id") << "kw=u" << QStringList{"r1/u1", "r1/u2", "r1/u5", "r2/u3", "r2/u4"};
    QTest::newRow("keyword in nickname") << "kw=carol" << QStringList{"r1/c1"};
    QTest::newRow("keyword none") << "kw=zzz" << QStringList{};
    QTest::newRow("keyword in ids only") << "kw=c&kw_type=16" << QStringList{"r1/c1", "r1/c2"};
    // nick appears only in nicknames and in no id, so a search by id finds nothing.
    QTest::newRow("keyword in ids, found in names") << "kw=nick&kw_type=16" << QStringList{};
    QTest::newRow("keyword in names only")
        << "kw=nick&kw_type=32" << QStringList{"r1/u1", "r1/u2", "r1/u5", "r2/u3", "r2/u4"};
    QTest::newRow("keyword anywhere") << "kw=nick&kw_type=0"
                                      << QStringList{"r1/u1", "r1/u2", "r1/u5", "r2/u3", "r2/u4"};
    // A search type without a keyword filters nothing.
    QTest::newRow("search type without keyword") << "kw_type=16" << all;
    QTest::newRow("parent") << "parent_wxid=u1" << QStringList{"r1/c1", "r1/c2"};
    // u2 never punished anyone, so no entry has it as parent.
    QTest::newRow("parent without invitees") << "parent_wxid=u2" << QStringList{};
    QTest::newRow("room and status") << "room_id=r1&status=1" << QStringList{"r1/c1", "r1/c2", "r1/u2"};
    QTest::newRow("zero means no filter") << "status=0&violation_reason=0" << all;
}

void TestServerViolations::listFilters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const QJsonObject list = m_a->List(m_plan, Query(query));
    QCOMPARE(Members(list), expected);
    // The pager counts every match, not only those on the page.
    QCOMPARE(list.value("pager").toObject().value("numRecords").toInt(), expected.size());
}

// Seven entries at three a page give pages of 3, 3 and 1. Their sorted union equals the whole
// list, so no entry is missed or seen twice.
void TestServerViolations::listPaging()
{
    QStringList seen;
    for (int page = 1; page <= 3; ++page) {
        const QJsonObject list = m_a->List(m_plan, Query(QStringLiteral("page=%1&pagesize=3").arg(page)));
        QCOMPARE(list.value("pager").toObject().value("numPages").toInt(), 3);
        QCOMPARE(list.value("pager").toObject().value("numRecords").toInt(), 7);
        QCOMPARE(list.value("data").toArray().size(), page < 3 ? 3 : 1);
        seen += Members(list);
    }
    seen.sort();
    QCOMPARE(seen, Members(m_a->List(m_plan)));
    // A page past the end is empty but still reports the total.
    const QJsonObject beyond = m_a->List(m_plan, Query("page=4&pagesize=3"));
    QCOMPARE(beyond.value("data").toArray().size(), 0);
    QCOMPARE(beyond.value("pager").toObject().value("numRecords").toInt(), 7);
    // Filters apply before paging.
    const QJsonObject filtered = m_a->List(m_plan, Query("status=1&page=2&pagesize=3"));
    // Four removed entries at three a page make two pages, the second holding one entry.
    QCOMPARE(filtered.value("data").toArray().size(), 1);
    QCOMPARE(filtered.value("pager").toObject().value("numPages").toInt(), 2);
}

void TestServerViolations::listBadQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("code");
    QTest::newRow("no plan") << "room_id=r1" << 400;
    QTest::newRow("plan text") << "plan_id=x" << 400;
    QTest::newRow("unknown plan") << "plan_id=999999" << 404;
    QTest::newRow("page text") << "plan_id=PLAN&page=two&pagesize=3" << 400;
    QTest::newRow("negative size") << "plan_id=PLAN&page=1&pagesize=-3" << 400;
    QTest::newRow("status text") << "plan_id=PLAN&status=removed" << 400;
    QTest::newRow("unknown search type") << "plan_id=PLAN&kw=a&kw_type=8" << 400;
    QTest::newRow("search type text") << "plan_id=PLAN&kw=a&kw_type=id" << 400;
}

// The list route is called directly so the reply's code and message can be read. No dump is
// compared because these are reads.
void TestServerViolations::listBadQuery()
{
    QFETCH(QString, query);
    QFETCH(int, code);
    query.replace("PLAN", QString::number(m_plan));
    const ApiReply reply = m_a->Get("/member-remove/violationRecord", Query(query));
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), code);
    QVERIFY(!reply.Message().isEmpty());
}

// Reads each member's rows in one room, oldest first, and checks state, count and report marks.
void TestServerViolations::detailShowsHistory()
{
    const auto detail = [this](const QString &room, const QString &wxid) {
        QUrlQuery q;
        q.addQueryItem("plan_id", QString::number(m_plan));
        q.addQueryItem("room_id", room);
        q.addQueryItem("violation_wxid", wxid);
        const ApiReply reply = m_a->Get("/member-remove/violationDetail", q);
        // A failed call returns a one-element array holding failed, so a size check of 0 cannot
        // pass by accident.
        return reply.Code() == 0 ? reply.object.value("data").toArray() : QJsonArray{QJsonObject{{"failed", true}}};
    };
    const QJsonArray u1 = detail("r1", "u1");
    QCOMPARE(u1.size(), 3);
    const QStringList times{"1", "2", "3"};
    const QStringList reasons{"3", "6", "3"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject e = u1.at(i).toObject();
        QCOMPARE(e.value("violation_wxid").toString(), QStringLiteral("u1"));
        QCOMPARE(e.value("violation_times").toString(), times.at(i));
        QCOMPARE(e.value("violation_reason").toString(), reasons.at(i));
        QCOMPARE(e.value("state").toString(), QStringLiteral("2"));
        // ctime is seconds since the epoch as text, checked to lie within ten minutes of now.
        QVERIFY(qAbs(e.value("ctime").toString().toLongLong() - QDateTime::currentSecsSinceEpoch()) < 600);
    }
    const QJsonArray u3 = detail("r2", "u3"); // removal failed
    QCOMPARE(u3.size(), 1);
    // u3's removal row has state 1, like u4's report, while warnings and u5's record-only row have
    // state 2; kick_status 2 is kept as sent.
    QCOMPARE(u3.first().toObject().value("state").toString(), QStringLiteral("1"));
    QCOMPARE(u3.first().toObject().value("kick_status").toString(), QStringLiteral("2"));
    const QJsonArray u4 = detail("r2", "u4"); // a warning, then a removal report
    QCOMPARE(u4.size(), 2);
    QCOMPARE(u4.at(0).toObject().value("state").toString(), QStringLiteral("2"));
    QCOMPARE(u4.at(1).toObject().value("state").toString(), QStringLiteral("1"));
    QCOMPARE(u4.at(1).toObject().value("kick_status").toString(), QStringLiteral("1"));
    // The report carries the violation_times and reason sent in the kick body, 2 and 5.
    QCOMPARE(u4.at(1).toObject().value("violation_times").toString(), QStringLiteral("2"));
    QCOMPARE(u4.at(1).toObject().value("violation_reason").toString(), QStringLiteral("5"));
    // Only the report says it is one: the popup numbers the violations to the list's count.
    QVERIFY(!u4.at(0).toObject().contains("report"));
    QCOMPARE(u4.at(1).toObject().value("report").toInt(), 1);
    // A record-only violation says so: it was neither a warning nor a removal.
    const QJsonArray u5 = detail("r1", "u5");
    QCOMPARE(u5.size(), 1);
    QCOMPARE(u5.first().toObject().value("state").toString(), QStringLiteral("2"));
    QCOMPARE(u5.first().toObject().value("is_kick").toString(), QStringLiteral("2"));
    QCOMPARE(u1.first().toObject().value("is_kick").toString(), QStringLiteral("0"));
    // An unknown member, or a known member asked about in a room where it has no rows, gives an
    // empty history with code 0, not an error.
    QCOMPARE(detail("r1", "nobody").size(), 0);
    QCOMPARE(detail("r2", "u1").size(), 0);
}

// A removal report sent with violation_times 0 marks the member removed without adding to its
// count: the list still shows 1, and the next violation returns 2.
void TestServerViolations::kickIsNotCounted()
{
    const qint64 plan = m_a->AddPlan({{"name", "KickCount"}, {"room_wxids", "k1"}});
    QCOMPARE(m_a->AddViolation(plan, "k1", "m", 3), 1);
    const QJsonObject kick{
        {"violation_reason", 10},
        {"room_ids", QJsonArray{QJsonObject{{"room_id", "k1"},
                                            {"violation_times", 0},
                                            {"kick_status", 1},
                                            {"violation_wxids", QJsonArray{QJsonObject{{"wxid", "m"}}}}}}}};
    QCOMPARE(m_a->Post("/member-remove/kick", kick).Code(), 0);
    const QJsonObject row = Row(m_a->List(plan), "m");
    QCOMPARE(row.value("violation_times").toString(), QStringLiteral("1"));
    QCOMPARE(row.value("status").toString(), QStringLiteral("1"));
    QCOMPARE(m_a->AddViolation(plan, "k1", "m", 3), 2);
}

void TestServerViolations::reportBadInput_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    const QString kick = "/member-remove/kick";
    const QString relation = "/member-remove/relationPunish";
    QTest::newRow("kick not json") << kick << QByteArray("{") << 400;
    QTest::newRow("kick rooms object") << kick << QByteArray(R"({"violation_reason":10,"room_ids":{}})") << 400;
    QTest::newRow("kick no reason") << kick << QByteArray(R"({"room_ids":[]})") << 400;
    QTest::newRow("kick unknown reason") << kick << QByteArray(R"({"violation_reason":99,"room_ids":[]})") << 400;
    // One member without a wxid in the list refuses the whole report.
    QTest::newRow("kick member without id")
        << kick << QByteArray(R"({"violation_reason":10,"room_ids":[{"room_id":"r1","violation_times":0,"kick_status":1,"violation_wxids":[{"wxid":"u1"},{}]}]})") << 400;
    QTest::newRow("kick member text")
        << kick << QByteArray(R"({"violation_reason":10,"room_ids":[{"room_id":"r1","violation_times":0,"kick_status":1,"violation_wxids":["u1"]}]})") << 400;
    // The relation route takes plan_id as text; an unknown plan gives 404, as on the other routes.
    QTest::newRow("relation unknown plan")
        << relation << QByteArray(R"({"plan_id":"999999","room_id":"r1","violation_wxid":"u1","is_kick":1,"kick_status":1,"violation_sub_wxids":[{"wxid":"x"}]})") << 404;
    QTest::newRow("relation no violator")
        << relation << QByteArray(R"({"plan_id":"PLAN","room_id":"r1","is_kick":1,"kick_status":1,"violation_sub_wxids":[]})") << 400;
    QTest::newRow("relation members object")
        << relation << QByteArray(R"({"plan_id":"PLAN","room_id":"r1","violation_wxid":"u1","is_kick":1,"kick_status":1,"violation_sub_wxids":{"x":"y"}})") << 400;
}

// Same check as addViolationBadInput, over both report routes, with the database compared before
// and after.
void TestServerViolations::reportBadInput()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    body.replace("PLAN", QByteArray::number(m_plan));
    const QString before = DumpDatabase(m_server.DbPath());
    const ApiReply reply = m_a->PostRaw(path, body.toStdString());
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), code);
    QVERIFY(!reply.Message().isEmpty());
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

// Each of Bob's calls on Alice's plan gets 404 on every route, and together they change nothing in
// the database.
void TestServerViolations::otherAccountCannotReachPlan()
{
    const QString before = DumpDatabase(m_server.DbPath());
    QUrlQuery q;
    q.addQueryItem("plan_id", QString::number(m_plan));
    QCOMPARE(m_b->Get("/member-remove/violationRecord", q).Code(), 404);
    q.addQueryItem("violation_wxid", "u1");
    QCOMPARE(m_b->Get("/member-remove/violationDetail", q).Code(), 404);
    QCOMPARE(m_b->AddViolation(m_plan, "r1", "u1", 3), -1);
    QCOMPARE(m_b->Post("/member-remove/relationPunish",
                       {{"plan_id", QString::number(m_plan)}, {"room_id", "r1"}, {"violation_wxid", "u1"},
                        {"is_kick", 1}, {"kick_status", 1}, {"violation_sub_wxids", QJsonArray{}}})
                 .Code(),
             404);
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
    // Bob's single record is the one countsOnlyCountingViolationsPerMemberRoomAndPlan wrote in
    // Bob's own plan, which runs earlier in slot order.
    QCOMPARE(m_b->Get("/member-remove/allViolations").object.value("data").toArray().size(), 1);
}

// Every record of Alice's full export has the listed keys. The two relation records are c1 and c2,
// both with reason 11 and parent u1.
void TestServerViolations::allViolationsForRecords()
{
    const ApiReply reply = m_a->Get("/member-remove/allViolations");
    QCOMPARE(reply.Code(), 0);
    int relations = 0;
    for (const QJsonValue &v : reply.object.value("data").toArray()) {
        const QJsonObject r = v.toObject();
        for (const char *key : {"plan_id", "plan_name", "room_id", "violation_wxid", "violation_reason", "is_kick",
                                "is_count_violation_times", "kick_status", "violation_times", "is_relation_punish"})
            QVERIFY2(r.contains(key), key);
        if (r.value("plan_id").toInt() == m_plan)
            QCOMPARE(r.value("plan_name").toString(), QStringLiteral("Scenario"));
        if (r.value("is_relation_punish").toInt() == 1) {
            ++relations;
            QCOMPARE(r.value("violation_reason").toInt(), 11);
            QCOMPARE(r.value("parent_wxid").toString(), QStringLiteral("u1"));
        }
    }
    QCOMPARE(relations, 2);
}

void TestServerViolations::allViolationsPagesThroughEveryRecord_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("one a page") << 1;
    QTest::newRow("three a page") << 3;
    QTest::newRow("all on one page") << 1000;
}

// Follows the after cursor from 0 until a reply has no next, then checks that the pages join into
// the unpaged reply in the same order.
void TestServerViolations::allViolationsPagesThroughEveryRecord()
{
    QFETCH(int, limit);
    const QJsonArray whole = m_a->Get("/member-remove/allViolations").object.value("data").toArray();
    QVERIFY(whole.size() > 3);
    QJsonArray paged;
    QString after = "0";
    for (int pages = 1;; ++pages) {
        // A bound on the page count, so a cursor that never ends fails the test instead of
        // looping.
        QVERIFY(pages <= whole.size() + 1);
        const ApiReply reply
            = m_a->Get("/member-remove/allViolations", Query(QStringLiteral("after=%1&limit=%2").arg(after).arg(limit)));
        QCOMPARE(reply.Code(), 0);
        const QJsonArray page = reply.object.value("data").toArray();
        QVERIFY(page.size() <= limit);
        for (const QJsonValue &record : page)
            paged.append(record);
        if (!reply.object.contains("next"))
            break;
        // next equals the id of the page's last record; both are read through double, as JSON
        // numbers are.
        QCOMPARE(qint64(reply.object.value("next").toDouble()), qint64(page.last().toObject().value("id").toDouble()));
        after = QString::number(qint64(reply.object.value("next").toDouble()));
    }
    QCOMPARE(paged, whole);
    // A non-numeric cursor is refused.
    QCOMPARE(m_a->Get("/member-remove/allViolations", Query("after=x")).Code(), 400);
}

// Nicknames are cut to 128 characters, counted so that a surrogate pair is never split: 200 emoji,
// or 400 UTF-16 units, are stored as 128 emoji.
void TestServerViolations::longTextsAreCutWhenStored_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("storedNickname");
    QTest::addColumn<QJsonObject>("evidence");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    QTest::newRow("short stays") << "张三" << "张三" << QJsonObject{{"keyword", "加微信"}};
    QTest::newRow("exactly 128") << QString(128, 'n') << QString(128, 'n') << QJsonObject();
    QTest::newRow("long latin") << QString(5000, 'n') << QString(128, 'n') << QJsonObject();
    QTest::newRow("long chinese") << QString(300, QChar(0x5F20)) << QString(128, QChar(0x5F20)) << QJsonObject();
    QTest::newRow("pairs kept whole") << emoji.repeated(200) << emoji.repeated(128) << QJsonObject();
    // Six 1,024-character strings of a three-byte UTF-8 character, plus 512 quotes, go far past
    // 2,048 bytes of compact JSON, so the stored evidence must be cut. The number and the array
    // check that non-string values pass unchanged.
    QJsonObject full;
    for (const char *key : {"keyword", "host", "appid", "account", "qr_text", "content"})
        full.insert(key, QString(1024, QChar(0x5F20)));
    full.insert("ocr_text", QString(512, '"')); // escapes take two bytes each
    full.insert("count", 7);
    full.insert("also", QJsonArray{3, 6});
    QTest::newRow("evidence at every limit") << "m" << "m" << full;
}

// Stores one violation, then reads the nickname back from both the list and the full export, and
// the evidence from the export.
void TestServerViolations::longTextsAreCutWhenStored()
{
    QFETCH(QString, nickname);
    QFETCH(QString, storedNickname);
    QFETCH(QJsonObject, evidence);
    // Each data row gets its own plan, named after its tag, so records of earlier rows never mix
    // in.
    const qint64 plan = m_a->AddPlan({{"name", QStringLiteral("Long %1").arg(QTest::currentDataTag())}});
    QJsonObject body{{"plan_id", QString::number(plan)}, {"room_id", "r"},       {"violation_wxid", "long"},
                     {"violation_reason", 3},            {"nickname", nickname}, {"invite_wxid", "inv"},
                     {"invite_nickname", nickname}};
    if (!evidence.isEmpty())
        body.insert("evidence", evidence);
    const ApiReply reply = m_a->Post("/member-remove/addViolation", body);
    QCOMPARE(reply.Code(), 0); // never refused for its length

    const QJsonObject entry = Row(m_a->List(plan), "long");
    QCOMPARE(entry.value("nickname").toString(), storedNickname);
    // The inviter's nickname is cut by the same rule.
    QCOMPARE(entry.value("invite_nickname").toString(), storedNickname);
    const QJsonArray all = m_a->Get("/member-remove/allViolations").object.value("data").toArray();
    // The newest record is expected last in the export.
    const QJsonObject record = all.last().toObject();
    QCOMPARE(record.value("nickname").toString(), storedNickname);
    const QJsonObject stored = record.value("evidence").toObject();
    // Compact evidence never exceeds 2,048 bytes. Every key survives, each string keeps a prefix
    // of what was sent, and other values stay as sent.
    QVERIFY(QJsonDocument(stored).toJson(QJsonDocument::Compact).size() <= 2048);
    QCOMPARE(stored.keys(), evidence.keys());
    for (auto it = evidence.begin(); it != evidence.end(); ++it) {
        if (it.value().isString())
            QVERIFY(it.value().toString().startsWith(stored.value(it.key()).toString()));
        else
            QCOMPARE(stored.value(it.key()), it.value());
    }
    // Evidence that already fits is stored unchanged; oversized evidence is cut to over 1,900
    // bytes rather than dropped.
    if (QJsonDocument(evidence).toJson(QJsonDocument::Compact).size() <= 2048)
        QCOMPARE(stored, evidence);
    else
        QVERIFY(QJsonDocument(stored).toJson(QJsonDocument::Compact).size() > 1900); // cut, not emptied
}

// Qt runs cleanupTestCase after every test function, so the stop comes after
// listAndDetailRepliesAreBounded despite its place in the file.
void TestServerViolations::cleanupTestCase()
{
    // A clean stop: no crash, no sanitizer report.
    QCOMPARE(m_server.Stop(), 0);
    // On failure, the last 2,000 bytes of stderr are shown.
    QVERIFY2(!m_server.StdErr().contains("Sanitizer"), m_server.StdErr().right(2000).constData());
}

void TestServerViolations::listAndDetailRepliesAreBounded()
{
    // 1,005 members and one member's 1,005 records, written past the routes to be quick.
    ApiClient carol(m_server.Port(), m_server.AddAccount("wxid_carol"));
    const qint64 plan = carol.AddPlan({{"name", "Big"}, {"room_wxids", "r1"}});
    QVERIFY(plan > 0);
    // The account id, found by wxid, and the plan id are the two leading columns of every insert
    // below.
    const QByteArray ids = "(SELECT id FROM accounts WHERE wxid = 'wxid_carol'), " + QByteArray::number(plan);
    // A recursive CTE yielding i = 1..1005, used once for each insert.
    const QByteArray numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1005) ";
    QString error;
    // Inserts 1005 summary rows m1..m1005, one count row whose n of 1005 matches the expected
    // pager total, and 1005 violation rows of flood with times i.
    QVERIFY2(m_server.Database().Exec(
                 "INSERT INTO member_summaries (account_id, plan_id, room_id, wxid, last_id, state, nickname,"
                 " invite_wxid, invite_nickname, invite_headimgurl, violations, times, trials, acted, is_kick,"
                 " reasons, evidence, would_punish, is_black, removed, punished_others) "
                 + numbers + "SELECT " + ids
                 + ", 'r1', 'm' || i, i, 2, 'n', '', '', '', 1, 1, 0, 0, 0, '3', '', 0, 0, 0, 0 FROM n;"
                   "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n) SELECT "
                 + ids + ", -1, 2, 1005;"
                 "INSERT INTO violations (account_id, plan_id, room_id, wxid, kind, reason, times, ctime) "
                 + numbers + "SELECT " + ids + ", 'r1', 'flood', 0, 3, i, 0 FROM n;",
                 &error),
             qPrintable(error));

    // Query text, the expected entries on that page, and the expected page count.
    struct Case {
        const char *query;
        int entries;
        int pages;
    };
    // No page size and a page size of 5000 both give 1000 entries over 2 pages, so a page holds at
    // most 1000. 1005 entries at 1000 a page leave 5 on page 2, and at 500 a page leave 5 on page
    // 3.
    for (const Case &c : {Case{"", 1000, 2}, Case{"pagesize=5000", 1000, 2}, Case{"page=2&pagesize=1000", 5, 2},
                          Case{"page=3&pagesize=500", 5, 3}}) {
        const QJsonObject list = carol.List(plan, Query(c.query));
        QCOMPARE(list.value("data").toArray().size(), c.entries);
        QCOMPARE(list.value("pager").toObject().value("numRecords").toInt(), 1005);
        QCOMPARE(list.value("pager").toObject().value("numPages").toInt(), c.pages);
    }

    // The member's newest records, still oldest first.
    const QJsonArray detail
        = carol.Get("/member-remove/violationDetail",
                    Query(QStringLiteral("plan_id=%1&room_id=r1&violation_wxid=flood").arg(plan)))
              .object.value("data")
              .toArray();
    // Detail is capped at 1000 rows: times 6 to 1005, the newest, in ascending order.
    QCOMPARE(detail.size(), 1000);
    QCOMPARE(detail.first().toObject().value("violation_times").toVariant().toInt(), 6);
    QCOMPARE(detail.last().toObject().value("violation_times").toVariant().toInt(), 1005);
}

QTEST_GUILESS_MAIN(TestServerViolations)
#include "tst_serverviolations.moc"

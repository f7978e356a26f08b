// Settings and plan endpoints of the real server process: success paths, refusals, isolation.

#include "serverfixture.h"

#include <QtTest>

namespace {

// Builds a full punishment object with all eight keys; only open, warning and warning_time vary,
// and the rest stay off or empty so that a round trip can be compared field by field.
QJsonObject Punishment(bool open, const QString &warning, int warningTime)
{
    return QJsonObject{{"open", open},           {"keyword_open", false}, {"keywords", ""},
                       {"nickname_open", false}, {"nicknames", ""},       {"warning", warning},
                       {"warning_time", warningTime}, {"kickwords", ""}};
}

// Scans the account's plan listing; ids are listed as text, so the wanted id is compared as a
// string, and an empty object means the account does not see the plan.
QJsonObject FindPlan(const ApiClient &client, qint64 id)
{
    const ApiReply reply = client.Get("/member-remove/plans");
    for (const QJsonValue &v : reply.object.value("data").toArray()) {
        if (v.toObject().value("id").toString() == QString::number(id))
            return v.toObject();
    }
    return {};
}

// Number of plans the account's listing holds, used to show a refused add created nothing.
int PlanCount(const ApiClient &client)
{
    return client.Get("/member-remove/plans").object.value("data").toArray().size();
}

} // namespace

// Slots share one server and two accounts, alice (m_a) and bob (m_b); plans made by earlier slots
// stay, so each test uses its own plan names.
class TestServerPlans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settingsDefaultStoreAndIsolation();
    void settingsBadInput_data();
    void settingsBadInput();
    void tokenRequired_data();
    void tokenRequired();
    void addedPlanIsListedInWireForm();
    void duplicateNameIsRefused();
    void modifyChangesOnlyGivenKeys();
    void modifyRefusals();
    void addPlanBadInput_data();
    void addPlanBadInput();
    void deletePlanRemovesItsRecords();
    void deletePlanRoomRemovesOnlyThatRoom();

private:
    ServerProcess m_server;
    std::unique_ptr<ApiClient> m_a;
    // Second account, used to show that settings, plans and deletions under one account never
    // reach the other.
    std::unique_ptr<ApiClient> m_b;
};

void TestServerPlans::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    QVERIFY(m_server.Start());
    const Account a = m_server.AddAccount("wxid_alice");
    const Account b = m_server.AddAccount("wxid_bob");
    // Each new account comes with a 32-byte key and a 64-character token; later checks and the
    // token rows depend on these sizes.
    QCOMPARE(a.key.size(), 32);
    QCOMPARE(a.token.size(), 64);
    m_a = std::make_unique<ApiClient>(m_server.Port(), a);
    m_b = std::make_unique<ApiClient>(m_server.Port(), b);
}

void TestServerPlans::settingsDefaultStoreAndIsolation()
{
    QUrlQuery query;
    query.addQueryItem("config_name", "room_member_remove");
    ApiReply reply = m_a->Get("/config/get", query);
    // A sealed reply is one the client had to decipher with the account's key; settings replies
    // are always expected sealed.
    QVERIFY(reply.sealed);
    const QJsonObject defaults{{"is_insert_black", 0}, {"url_white", ""}, {"app_white", ""},
                               {"AutoAddPlanID", ""}, {"publicwxid_list", ""}};
    // Before anything is stored, /config/get returns these defaults for room_member_remove rather
    // than 404.
    QCOMPARE(reply.object, defaults); // the settings object itself, no "errcode"

    const QJsonObject value{{"is_insert_black", 1}, {"url_white", "a.com\nb.com"}, {"app_white", "wx1,wx2"},
                            {"AutoAddPlanID", "7"}, {"publicwxid_list", "gh_1"}};
    // config_value is sent as a JSON object, not as text.
    reply = m_a->Post("/config/set", {{"config_name", "room_member_remove"}, {"config_value", value}});
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), 0);
    // alice reads back exactly what she stored, while bob still gets the defaults: settings are
    // kept per account.
    QCOMPARE(m_a->Get("/config/get", query).object, value);
    QCOMPARE(m_b->Get("/config/get", query).object, defaults);

    QUrlQuery other;
    other.addQueryItem("config_name", "never_stored");
    // Only room_member_remove has defaults; any other name that was never stored gives 404.
    QCOMPARE(m_a->Get("/config/get", other).Code(), 404);
}

void TestServerPlans::settingsBadInput_data()
{
    // Bodies are raw bytes so that the rows can hold text that is not valid JSON or not an object.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not json") << QByteArray("{\"config_name\":");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("no name") << QByteArray("{\"config_value\":{}}");
    QTest::newRow("name not text") << QByteArray("{\"config_name\":3,\"config_value\":{}}");
    QTest::newRow("value not object") << QByteArray("{\"config_name\":\"room_member_remove\",\"config_value\":\"x\"}");
    // A config_value holding an errcode key is refused with 400 like the other rows.
    QTest::newRow("value with errcode")
        << QByteArray("{\"config_name\":\"room_member_remove\",\"config_value\":{\"errcode\":0}}");
}

void TestServerPlans::settingsBadInput()
{
    QFETCH(QByteArray, body);
    // The database dump before and after must match: a refused settings write stores nothing.
    const QString before = DumpDatabase(m_server.DbPath());
    // PostRaw sends the bytes unchanged, still sealed on the reply side, so the refusal is read
    // through the sealed reply.
    const ApiReply reply = m_a->PostRaw("/config/set", body.toStdString());
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), 400);
    // Every refusal carries a non-empty message as well as its code.
    QVERIFY(!reply.Message().isEmpty());
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

void TestServerPlans::tokenRequired_data()
{
    // Each row is the whole Authorization header value, or an empty string for no header at all.
    QTest::addColumn<QString>("header");
    QTest::newRow("none") << QString();
    QTest::newRow("unknown token") << QStringLiteral("Bearer ") + QString(64, QLatin1Char('a'));
    QTest::newRow("short token") << QStringLiteral("Bearer abc");
    // These two rows read m_a, which exists because QtTest runs initTestCase before any data
    // function; the real token must still be refused without "Bearer " or under another scheme.
    QTest::newRow("token without scheme") << m_a->account().token;
    QTest::newRow("token under other scheme") << QStringLiteral("Basic ") + m_a->account().token;
}

void TestServerPlans::tokenRequired()
{
    QFETCH(QString, header);
    // GetWithAuthorization sends the given header in place of the client's own.
    const ApiReply reply = m_a->GetWithAuthorization("/member-remove/plans", header);
    // Refusal for a missing or wrong token comes at the application level: HTTP status 200, a
    // plain JSON body with code 401 and a message, and no encdata field.
    QCOMPARE(reply.httpStatus, 200);
    QVERIFY(!reply.sealed);
    QVERIFY(!reply.object.contains("encdata"));
    QCOMPARE(reply.object.value("code").toInt(), 401);
    QVERIFY(!reply.object.value("msg").toString().isEmpty());
}

void TestServerPlans::addedPlanIsListedInWireForm()
{
    // room_wxids holds an empty entry and a trailing comma, which the listing drops.
    const QJsonObject body{{"name", "Wire"},
                           {"room_wxids", "r1@chatroom,,r2@chatroom,"},
                           {"notice_times_remove", Punishment(true, "warn", 2)},
                           {"qr_code_config", 3},
                           {"continue_msg", QJsonObject{}}};
    const qint64 id = m_a->AddPlan(body);
    QVERIFY(id > 0);
    const QJsonObject plan = FindPlan(*m_a, id);
    QCOMPARE(plan.value("id").toString(), QString::number(id));
    QCOMPARE(plan.value("name").toString(), QStringLiteral("Wire"));
    // The listed room string keeps only the two real rooms, in their order, joined by single
    // commas.
    QCOMPARE(plan.value("room_wxids").toString(), QStringLiteral("r1@chatroom,r2@chatroom"));
    QCOMPARE(plan.value("notice_times_remove").toObject(), Punishment(true, "warn", 2));
    // toInt(-1) would give -1 if the key were missing or not a number; isDouble then proves it is
    // sent as a JSON number, not as text.
    QCOMPARE(plan.value("qr_code_config").toInt(-1), 3);
    QVERIFY(plan.value("qr_code_config").isDouble());
    // An empty continue_msg object is stored and listed as an empty object.
    QCOMPARE(plan.value("continue_msg").toObject(), QJsonObject{});
    // Keys the body left out take the rule model's defaults.
    QCOMPARE(plan.value("raw_msg_config").toInt(), 10);
    QCOMPARE(plan.value("remove_char_num").toInt(), 100);
    QVERIFY(plan.value("only_move").isObject());
    // toString("x") gives "x" unless the value is a string, so an empty QString here means
    // only_move's warning_time is listed as an empty string, while only_notice's default
    // warning_time is the number 3.
    QCOMPARE(plan.value("only_move").toObject().value("warning_time").toString("x"), QString());
    QCOMPARE(plan.value("only_notice").toObject().value("warning_time").toInt(), 3);
    // The other account sees none of it.
    QVERIFY(FindPlan(*m_b, id).isEmpty());
}

void TestServerPlans::duplicateNameIsRefused()
{
    // The first plan named "Twin" is accepted; the count is taken after it so the refused second
    // add can be checked against it.
    QVERIFY(m_a->AddPlan({{"name", "Twin"}}) > 0);
    const int count = PlanCount(*m_a);
    const ApiReply reply = m_a->Post("/member-remove/addPlan", {{"name", "Twin"}});
    QVERIFY(reply.sealed);
    // A duplicate name gives 409 with a message and no id, and the plan count stays the same.
    QCOMPARE(reply.Code(), 409);
    QVERIFY(!reply.Message().isEmpty());
    QVERIFY(!reply.object.contains("id"));
    QCOMPARE(PlanCount(*m_a), count);
    // Names are unique per account only.
    QVERIFY(m_b->AddPlan({{"name", "Twin"}}) > 0);
}

void TestServerPlans::modifyChangesOnlyGivenKeys()
{
    // The plan starts with one room, one punishment and one rule set, so each later change can be
    // checked against the rest staying as they were.
    const qint64 id = m_a->AddPlan({{"name", "Mod"}, {"room_wxids", "r1"}, {"only_move", Punishment(true, "", 0)},
                                    {"video_config", 1}});
    QVERIFY(id > 0);
    // expected starts from the listed plan and takes each change in turn; comparing whole objects
    // shows that a modify touches no key it was not given.
    const QJsonObject original = FindPlan(*m_a, id);

    QCOMPARE(m_a->Post("/member-remove/modifyPlan", {{"id", id}, {"name", "Mod2"}}).Code(), 0);
    QJsonObject expected = original;
    expected.insert("name", "Mod2");
    QCOMPARE(FindPlan(*m_a, id), expected);

    QCOMPARE(m_a->Post("/member-remove/modifyPlan", {{"id", id}, {"room_wxids", "r2,r3"}}).Code(), 0);
    expected.insert("room_wxids", "r2,r3");
    QCOMPARE(FindPlan(*m_a, id), expected);

    // Two keys in one request are applied together; continue_msg is replaced by the object sent.
    QCOMPARE(m_a->Post("/member-remove/modifyPlan",
                       {{"id", id}, {"video_config", 4}, {"continue_msg", QJsonObject{{"sendSec", 5}, {"msgCount", 6}}}})
                 .Code(),
             0);
    expected.insert("video_config", 4);
    expected.insert("continue_msg", QJsonObject{{"sendSec", 5}, {"msgCount", 6}});
    QCOMPARE(FindPlan(*m_a, id), expected);

    // A punishment object sent to modifyPlan replaces the stored one in full.
    QCOMPARE(m_a->Post("/member-remove/modifyPlan", {{"id", id}, {"only_notice", Punishment(true, "w", 1)}}).Code(), 0);
    expected.insert("only_notice", Punishment(true, "w", 1));
    QCOMPARE(FindPlan(*m_a, id), expected);
}

void TestServerPlans::modifyRefusals()
{
    const qint64 first = m_a->AddPlan({{"name", "Keep1"}});
    const qint64 second = m_a->AddPlan({{"name", "Keep2"}});
    // bob's plan gives an id that exists but belongs to another account.
    const qint64 foreign = m_b->AddPlan({{"name", "BobOnly"}});
    QVERIFY(first > 0 && second > 0 && foreign > 0);
    // One dump before all five refusals: none of them may change anything, not even the name in
    // the request that fails on another key.
    const QString before = DumpDatabase(m_server.DbPath());

    // Renaming a plan to the name of another plan of the same account gives 409.
    ApiReply reply = m_a->Post("/member-remove/modifyPlan", {{"id", second}, {"name", "Keep1"}});
    QCOMPARE(reply.Code(), 409);
    reply = m_a->Post("/member-remove/modifyPlan", {{"id", 999999}, {"name", "Ghost"}});
    QCOMPARE(reply.Code(), 404);
    QVERIFY(!reply.Message().isEmpty());
    // Another account's plan gives the same 404 as an id that does not exist.
    reply = m_a->Post("/member-remove/modifyPlan", {{"id", foreign}, {"name", "Stolen"}});
    QCOMPARE(reply.Code(), 404);
    // A valid new name with a rule sent as text still fails with 400, and the name is not changed
    // either.
    reply = m_a->Post("/member-remove/modifyPlan", {{"id", first}, {"name", "X"}, {"qr_code_config", "1"}});
    QCOMPARE(reply.Code(), 400);
    // A modify without an id is refused with 400.
    reply = m_a->Post("/member-remove/modifyPlan", {{"name", "NoId"}});
    QCOMPARE(reply.Code(), 400);

    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
    QCOMPARE(FindPlan(*m_b, foreign).value("name").toString(), QStringLiteral("BobOnly"));
}

void TestServerPlans::addPlanBadInput_data()
{
    // Rows are raw bytes so that bodies that are not JSON, are empty or are not objects can be
    // sent.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not json") << QByteArray("name=x");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("array") << QByteArray("[{\"name\":\"x\"}]");
    QTest::newRow("missing name") << QByteArray("{\"room_wxids\":\"r\"}");
    // A name of only spaces counts as empty.
    QTest::newRow("empty name") << QByteArray("{\"name\":\"  \"}");
    QTest::newRow("name number") << QByteArray("{\"name\":5}");
    QTest::newRow("rooms array") << QByteArray("{\"name\":\"x\",\"room_wxids\":[\"r\"]}");
    QTest::newRow("rule as text") << QByteArray("{\"name\":\"x\",\"qr_code_config\":\"1\"}");
    QTest::newRow("rule fraction") << QByteArray("{\"name\":\"x\",\"remove_char_num\":1.5}");
    // 1e12 is a whole number but too large for the rule, so it is refused like the fraction above.
    QTest::newRow("rule too big") << QByteArray("{\"name\":\"x\",\"remove_char_num\":1e12}");
    QTest::newRow("punishment text") << QByteArray("{\"name\":\"x\",\"only_move\":\"{}\"}");
    // A punishment must be an object whose fields have the right types; an array of numbers for
    // keywords is refused.
    QTest::newRow("punishment field") << QByteArray("{\"name\":\"x\",\"only_move\":{\"keywords\":[1]}}");
    QTest::newRow("continue array") << QByteArray("{\"name\":\"x\",\"continue_msg\":[10,10]}");
}

void TestServerPlans::addPlanBadInput()
{
    QFETCH(QByteArray, body);
    const QString before = DumpDatabase(m_server.DbPath());
    // Each bad body gets a sealed 400 with a message, and the dump shows nothing was stored.
    const ApiReply reply = m_a->PostRaw("/member-remove/addPlan", body.toStdString());
    QVERIFY(reply.sealed);
    QCOMPARE(reply.Code(), 400);
    QVERIFY(!reply.Message().isEmpty());
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

void TestServerPlans::deletePlanRemovesItsRecords()
{
    const qint64 gone = m_a->AddPlan({{"name", "Gone"}, {"room_wxids", "r1"}});
    const qint64 kept = m_a->AddPlan({{"name", "Kept"}, {"room_wxids", "r1"}});
    const qint64 foreign = m_b->AddPlan({{"name", "BobKeeps"}});
    // AddViolation posts one report and returns the member's count; u1 starts at 1 under each
    // plan.
    QCOMPARE(m_a->AddViolation(gone, "r1", "u1", 3), 1);
    QCOMPARE(m_a->AddViolation(kept, "r1", "u1", 3), 1);

    QUrlQuery query;
    query.addQueryItem("id", QString::number(gone));
    // delPlan takes the id from the query string of a GET.
    QCOMPARE(m_a->Get("/member-remove/delPlan", query).Code(), 0);
    QVERIFY(FindPlan(*m_a, gone).isEmpty());
    QUrlQuery listQuery;
    listQuery.addQueryItem("plan_id", QString::number(gone));
    // The listing of a deleted plan's records gives 404 instead of an empty page.
    QCOMPARE(m_a->Get("/member-remove/violationRecord", listQuery).Code(), 404);
    // The kept plan still has its one record after the other plan is deleted.
    QCOMPARE(m_a->List(kept).value("pager").toObject().value("numRecords").toInt(), 1);
    // A new violation under the kept plan starts from its own count.
    QCOMPARE(m_a->AddViolation(kept, "r1", "u1", 3), 2);

    // A second delete of the same id gives 404.
    QCOMPARE(m_a->Get("/member-remove/delPlan", query).Code(), 404);
    QUrlQuery foreignQuery;
    foreignQuery.addQueryItem("id", QString::number(foreign));
    // alice cannot delete bob's plan: the server answers 404 and bob still lists it.
    QCOMPARE(m_a->Get("/member-remove/delPlan", foreignQuery).Code(), 404);
    QVERIFY(!FindPlan(*m_b, foreign).isEmpty());
    QUrlQuery bad;
    bad.addQueryItem("id", "1 OR 1=1");
    // An id that is not a plain number gives 400; a missing id gives 400 as well.
    QCOMPARE(m_a->Get("/member-remove/delPlan", bad).Code(), 400);
    QCOMPARE(m_a->Get("/member-remove/delPlan").Code(), 400);
}

void TestServerPlans::deletePlanRoomRemovesOnlyThatRoom()
{
    // The plan covers two rooms, and u1 gets one record in each.
    const qint64 id = m_a->AddPlan({{"name", "Rooms"}, {"room_wxids", "r1,r2"}});
    QCOMPARE(m_a->AddViolation(id, "r1", "u1", 4), 1);
    QCOMPARE(m_a->AddViolation(id, "r2", "u1", 4), 1);

    // The client sends the plan id as text here.
    ApiReply reply = m_a->Post("/member-remove/delPlanRoom", {{"room_id", "r1"}, {"id", QString::number(id)}});
    QCOMPARE(reply.Code(), 0);
    // Only r1 leaves the room list, and only the r1 record is gone; the r2 record stays.
    QCOMPARE(FindPlan(*m_a, id).value("room_wxids").toString(), QStringLiteral("r2"));
    const QJsonArray rows = m_a->List(id).value("data").toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("room_id").toString(), QStringLiteral("r2"));

    // An unknown id and another account's plan both give 404, and the remaining record is still
    // there afterwards.
    reply = m_a->Post("/member-remove/delPlanRoom", {{"room_id", "r2"}, {"id", "999999"}});
    QCOMPARE(reply.Code(), 404);
    reply = m_b->Post("/member-remove/delPlanRoom", {{"room_id", "r2"}, {"id", QString::number(id)}});
    QCOMPARE(reply.Code(), 404);
    QCOMPARE(m_a->List(id).value("pager").toObject().value("numRecords").toInt(), 1);
    // A request without room_id is refused with 400.
    reply = m_a->Post("/member-remove/delPlanRoom", {{"id", QString::number(id)}});
    QCOMPARE(reply.Code(), 400);
}

void TestServerPlans::cleanupTestCase()
{
    // A clean stop: no crash, no sanitizer report.
    QCOMPARE(m_server.Stop(), 0);
    // On failure the message shows the last 2000 bytes of the server's stderr.
    QVERIFY2(!m_server.StdErr().contains("Sanitizer"), m_server.StdErr().right(2000).constData());
}

QTEST_GUILESS_MAIN(TestServerPlans)
#include "tst_serverplans.moc"

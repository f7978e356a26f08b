// Evidence of violations, trial verdicts and the warning window, through the real server process.

#include "serverfixture.h"

#include <QtTest>


namespace {

// Builds an addViolation request for the shared plan and room "r", with reason 1 and counting
// turned on; keys in extra are added to it.
QJsonObject AddBody(qint64 plan, const QString &wxid, const QJsonObject &extra)
{
    // These are the fields every report in this file sends; a test changes them only through
    // extra.
    QJsonObject body{{"plan_id", plan}, {"room_id", "r"}, {"violation_wxid", wxid}, {"violation_reason", 1},
                     {"is_count_violation_times", 1}};
    // QJsonObject::insert replaces an existing key, so extra can override a default (for example
    // is_count_violation_times) as well as add new keys.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// Returns the first row whose violation_wxid matches, or an empty object when no row does.
QJsonObject Entry(const QJsonArray &rows, const QString &wxid)
{
    for (const QJsonValue &v : rows) {
        if (v.toObject().value("violation_wxid").toString() == wxid)
            return v.toObject();
    }
    // An empty result makes later contains() checks false and value() lookups undefined, so a
    // missing row reads the same as a row without that key.
    return {};
}

} // namespace

// Slots run in declaration order against one server process and one plan; each test reports under
// its own wxid ("ev", "plain", "bad", "t", "w") so the violation counts of one test never reach
// another.
class TestServerEvidence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void evidenceInEveryListing();
    void badEvidenceRefused_data();
    void badEvidenceRefused();
    void trialVerdictsNeverCount();
    void warningWindowCountsRecentOnly();
    void planOptionsStoredOnlyOnceSet();
    void planOptionsOutOfRange_data();
    void planOptionsOutOfRange();

private:
    // Posts one violation and returns the server's current_violation_times on success, or the
    // negated error code on failure.
    int Add(const QString &wxid, const QJsonObject &extra) const;

    ServerProcess m_server;
    std::unique_ptr<ApiClient> m_a;
    // Id of the plan made in initTestCase; every Add call reports against it.
    qint64 m_plan = 0;
};

void TestServerEvidence::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    QVERIFY(m_server.Start());
    m_a = std::make_unique<ApiClient>(m_server.Port(), m_server.AddAccount("wxid_alice"));
    // The plan watches room "r", the same room AddBody reports in.
    m_plan = m_a->AddPlan({{"name", "Evidence"}, {"room_wxids", "r"}});
    QVERIFY(m_plan > 0);
}

int TestServerEvidence::Add(const QString &wxid, const QJsonObject &extra) const
{
    const ApiReply reply = m_a->Post("/member-remove/addViolation", AddBody(m_plan, wxid, extra));
    // Negating the code keeps errors apart from counts, which are never negative: a refused body
    // gives -400, never a count.
    return reply.Code() == 0 ? reply.object.value("current_violation_times").toInt() : -reply.Code();
}

void TestServerEvidence::evidenceInEveryListing()
{
    // The ocr_text holds 512 characters, the longest the server accepts (513 is refused below), so
    // the stored copy is checked at the limit.
    const QJsonObject evidence{{"keyword", "加微信"},
                               {"count", 6},
                               {"window_s", 10},
                               {"ocr_text", QString(512, QChar(0x5FAE))},
                               {"ignored", "x"}};
    // The first counted report for "ev" gives a count of 1.
    QCOMPARE(Add("ev", {{"evidence", evidence}}), 1);
    QJsonObject stored = evidence;
    stored.remove("ignored"); // unknown keys are not kept

    const QJsonObject list = m_a->List(m_plan);
    // The same evidence object must come back unchanged from all three listings: the plan list,
    // the detail for one member and the list across plans.
    QCOMPARE(Entry(list.value("data").toArray(), "ev").value("evidence").toObject(), stored);
    const ApiReply detail = m_a->Get("/member-remove/violationDetail",
                                     QUrlQuery("plan_id=" + QString::number(m_plan) + "&violation_wxid=ev&room_id=r"));
    QCOMPARE(detail.Code(), 0);
    QCOMPARE(Entry(detail.object.value("data").toArray(), "ev").value("evidence").toObject(), stored);
    const ApiReply all = m_a->Get("/member-remove/allViolations");
    QCOMPARE(Entry(all.object.value("data").toArray(), "ev").value("evidence").toObject(), stored);

    // Without evidence the forms stay as they were.
    QCOMPARE(Add("plain", {}), 1);
    // The listing is fetched again for each check; neither key may show up on a report sent
    // without evidence or is_trial.
    QVERIFY(!Entry(m_a->List(m_plan).value("data").toArray(), "plain").contains("evidence"));
    QVERIFY(!Entry(m_a->List(m_plan).value("data").toArray(), "plain").contains("is_trial"));
}

void TestServerEvidence::badEvidenceRefused_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::newRow("evidence not an object") << QJsonObject{{"evidence", "加微信"}};
    QTest::newRow("keyword a number") << QJsonObject{{"evidence", QJsonObject{{"keyword", 5}}}};
    QTest::newRow("negative count") << QJsonObject{{"evidence", QJsonObject{{"count", -1}}}};
    QTest::newRow("fractional chars") << QJsonObject{{"evidence", QJsonObject{{"chars", 1.5}}}};
    QTest::newRow("text too long") << QJsonObject{{"evidence", QJsonObject{{"qr_text", QString(1025, 'a')}}}};
    // The text read in a picture is kept shorter by every client.
    QTest::newRow("picture text too long") << QJsonObject{{"evidence", QJsonObject{{"ocr_text", QString(513, 'a')}}}};
    QTest::newRow("picture text a list") << QJsonObject{{"evidence", QJsonObject{{"ocr_text", QJsonArray{"a"}}}}};
    // is_trial and warning_days are top-level fields, not evidence, but the same refusal and
    // unchanged database are expected for them.
    QTest::newRow("is_trial 2") << QJsonObject{{"is_trial", 2}};
    QTest::newRow("negative window") << QJsonObject{{"warning_days", -3}};
}

void TestServerEvidence::badEvidenceRefused()
{
    QFETCH(QJsonObject, extra);
    // A whole-database dump taken before the request is compared afterwards to prove a refused
    // report writes nothing, not even a partial row.
    const QString dbBefore = DumpDatabase(m_server.DbPath());
    // Add gives -400 when the server answers with code 400.
    QCOMPARE(Add("bad", extra), -400);
    QCOMPARE(DumpDatabase(m_server.DbPath()), dbBefore);
}

void TestServerEvidence::trialVerdictsNeverCount()
{
    // A trial report returns a count of 0 each time it is sent, so two trial reports still leave
    // the member with no counted violations.
    QCOMPARE(Add("t", {{"is_trial", 1}, {"would_punish", 3}}), 0);
    QCOMPARE(Add("t", {{"is_trial", 1}, {"would_punish", 3}}), 0);
    // At this point "t" has only trial rows, so its entry must carry is_trial 1 and the
    // would_punish value sent.
    const QJsonObject trialOnly = Entry(m_a->List(m_plan).value("data").toArray(), "t");
    QCOMPARE(trialOnly.value("is_trial").toInt(), 1);
    QCOMPARE(trialOnly.value("would_punish").toInt(), 3);

    // Once the plan enforces, counting starts from nothing.
    QCOMPARE(Add("t", {}), 1);
    // After a counted report, the entry for "t" in the plan listing no longer carries is_trial.
    QVERIFY(!Entry(m_a->List(m_plan).value("data").toArray(), "t").contains("is_trial"));
    const ApiReply detail = m_a->Get("/member-remove/violationDetail",
                                     QUrlQuery("plan_id=" + QString::number(m_plan) + "&violation_wxid=t&room_id=r"));
    // The detail lists every row for the member; adding up is_trial gives 2 here, so both trial
    // rows are kept beside the counted one.
    int trials = 0;
    for (const QJsonValue &v : detail.object.value("data").toArray())
        trials += v.toObject().value("is_trial").toInt();
    QCOMPARE(trials, 2);
}

void TestServerEvidence::warningWindowCountsRecentOnly()
{
    // Two counted reports under default options give counts 1 and 2.
    QCOMPARE(Add("w", {}), 1);
    QCOMPARE(Add("w", {}), 2);
    // The first two are ten days old.
    QString error;
    // 10 * 86400 seconds is ten days; the update reaches the database directly and moves back only
    // the rows that exist now, the first two.
    QVERIFY2(m_server.Database().Exec("UPDATE violations SET ctime = ctime - 10 * 86400 WHERE wxid = 'w';", &error),
             qPrintable(error));

    // Traced: with a 7-day window the two ten-day-old rows fall outside, leaving only the new row,
    // so 1; with 30 days all four rows count, so 4; with 0 all five count.
    QCOMPARE(Add("w", {{"warning_days", 7}}), 1);  // only this one is inside the week
    QCOMPARE(Add("w", {{"warning_days", 30}}), 4); // all of them within a month
    QCOMPARE(Add("w", {{"warning_days", 0}}), 5);  // 0: forever
}

namespace {

// Plan ids come back as text in the listing, so the wanted id is turned into a string before
// comparing; an empty object means no such plan.
QJsonObject FindPlan(const ApiClient &client, qint64 id)
{
    const ApiReply reply = client.Get("/member-remove/plans");
    for (const QJsonValue &v : reply.object.value("data").toArray()) {
        if (v.toObject().value("id").toString() == QString::number(id))
            return v.toObject();
    }
    return {};
}

} // namespace

void TestServerEvidence::planOptionsStoredOnlyOnceSet()
{
    // A plan created without trial or warning_days must list neither key.
    const qint64 id = m_a->AddPlan({{"name", "Options"}});
    QVERIFY(id > 0);
    const QJsonObject plain = FindPlan(*m_a, id);
    QVERIFY(!plain.contains("trial"));
    QVERIFY(!plain.contains("warning_days"));

    QCOMPARE(m_a->Post("/member-remove/modifyPlan", {{"id", id}, {"trial", 1}, {"warning_days", 30}}).Code(), 0);
    QJsonObject expected = plain;
    expected.insert("trial", 1);
    expected.insert("warning_days", 30);
    // Comparing the whole listed plan shows that only the two given options were added and nothing
    // else changed.
    QCOMPARE(FindPlan(*m_a, id), expected);

    // An option given at creation is stored at once; ocr, which was not given, stays absent until
    // a later modifyPlan sets it.
    const qint64 added = m_a->AddPlan({{"name", "OptionsAdded"}, {"trial", 1}});
    QCOMPARE(FindPlan(*m_a, added).value("trial").toInt(), 1);
    QVERIFY(!FindPlan(*m_a, added).contains("ocr"));
    QCOMPARE(m_a->Post("/member-remove/modifyPlan", {{"id", added}, {"ocr", 1}}).Code(), 0);
    QCOMPARE(FindPlan(*m_a, added).value("ocr").toInt(), 1);
}

void TestServerEvidence::planOptionsOutOfRange_data()
{
    // Each row holds the option keys sent to modifyPlan; the test adds the plan id.
    QTest::addColumn<QJsonObject>("change");
    QTest::newRow("trial 2") << QJsonObject{{"trial", 2}};
    QTest::newRow("trial text") << QJsonObject{{"trial", "1"}};
    QTest::newRow("negative window") << QJsonObject{{"warning_days", -1}};
    QTest::newRow("window of centuries") << QJsonObject{{"warning_days", 100000}};
    QTest::newRow("a wave of one") << QJsonObject{{"join_wave_count", 1}};
    QTest::newRow("probation over a month") << QJsonObject{{"newcomer_hours", 721}};
    QTest::newRow("newcomers' mode 6") << QJsonObject{{"newcomer_mode", 6}};
    QTest::newRow("strictest 2") << QJsonObject{{"strictest", 2}};
    QTest::newRow("ocr 2") << QJsonObject{{"ocr", 2}};
    // Both cross-room rows send a full set of cross-room fields; the second uses a valid count of
    // 2, so only its mode of 6 is out of range.
    QTest::newRow("across one room") << QJsonObject{{"cross_room_count", 1}, {"cross_room_s", 60}, {"cross_room_mode", 1}};
    QTest::newRow("cross-room mode 6") << QJsonObject{{"cross_room_count", 2}, {"cross_room_s", 60}, {"cross_room_mode", 6}};
}

void TestServerEvidence::planOptionsOutOfRange()
{
    QFETCH(QJsonObject, change);
    // Each row makes its own plan; the data tag gives a distinct name because plan names must be
    // unique per account.
    const qint64 id = m_a->AddPlan({{"name", QString("Range %1").arg(QTest::currentDataTag())}});
    QVERIFY(id > 0);
    const QString before = DumpDatabase(m_server.DbPath());
    change.insert("id", id);
    // Post returns the code itself here, so 400 is compared directly, unlike Add, which negates
    // it.
    QCOMPARE(m_a->Post("/member-remove/modifyPlan", change).Code(), 400);
    // The dump was taken before the request, so an unchanged database shows the out-of-range value
    // was not stored, even partly.
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

QTEST_GUILESS_MAIN(TestServerEvidence)
#include "tst_serverevidence.moc"

// The statistics route and mistaken records: figures against the records written through the
// API, local days under several offsets, isolation between accounts, undo.

#include "serverfixture.h"

#include "server/qkaserver.h"
#include "server/serverclock_p.h"

#include <QDateTime>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace {

// Tests a server's statistics route by writing records through the API at pinned server-clock
// times, then comparing each reply with figures recomputed here from the account's own record
// list. Expected mirrors the route: it sorts each record into a category with Category, filters by
// plan, room and local date, and builds totals, per-reason, per-room and per-day tallies, per-day
// breakdowns and a ranked member list. initTestCase must run first, since it opens the server,
// creates three accounts and writes every record the later slots read. The other slots cover
// isolation between accounts, query checks, undoing records as mistaken, deleted plans and a
// schema migration. kCategories holds the six category keys that Expected zeroes in the totals and
// in each day object.
const QStringList kCategories = {"removed", "warned", "recorded", "failed", "trial", "mistaken"};

// UTC seconds for a day offset from 2026-03-10 at an "hh:mm" time; for example, At(1, "04:40") is
// 2026-03-11 04:40 UTC.
qint64 At(int day, const QString &time)
{
    return QDateTime(QDate(2026, 3, 10).addDays(day), QTime::fromString(time, "hh:mm"), Qt::UTC).toSecsSinceEpoch();
}

// The order of the checks sets precedence: a trial record that is also mistaken counts as trial,
// and a mistaken one with kick_status 2 counts as mistaken. is_kick 0 means warned, 2 means
// recorded, and any other value means removed.
QString Category(const QJsonObject &r)
{
    if (r.value("is_trial").toInt() == 1)
        return "trial";
    if (r.value("mistaken").toInt() == 1)
        return "mistaken";
    if (r.value("kick_status").toInt() == 2)
        return "failed";
    if (r.value("is_kick").toInt() == 0)
        return "warned";
    return r.value("is_kick").toInt() == 2 ? "recorded" : "removed";
}

// Turns a count of days since 1970-01-01 into a zero-padded yyyy-MM-dd string, so that plain
// string comparison orders dates correctly.
QString Date(qint64 localDay)
{
    return QDate(1970, 1, 1).addDays(localDay).toString("yyyy-MM-dd");
}

// tz is in minutes east of UTC. The shift is added before the UTC date is taken, so At(0, "17:00")
// with tz 480 becomes 01:00 on 2026-03-11 and falls on the next local day.
qint64 LocalDay(qint64 ctime, int tz)
{
    return QDateTime::fromSecsSinceEpoch(ctime + tz * 60, Qt::UTC).date().toJulianDay()
        - QDate(1970, 1, 1).toJulianDay();
}

// A missing key reads as 0, so the first bump writes 1.
void Bump(QJsonObject *object, const QString &key)
{
    object->insert(key, object->value(key).toInt() + 1);
}

// The route's figures summed straight from the account's records.
QJsonObject Expected(const QJsonArray &records, qint64 plan, const QString &room, const QString &begin,
                     const QString &end, int tz, int top)
{
    // Every category starts at 0, so categories without records still appear, as they do in the
    // route's reply.
    QJsonObject out{{"total", 0}};
    for (const QString &c : kCategories)
        out.insert(c, 0);
    QJsonObject byReason, byRoom, byDay, trialByReason;
    // A std::map keyed by the date string keeps dayList in ascending date order, because the dates
    // are zero-padded.
    std::map<QString, QJsonObject> days;
    // Per (wxid, room) count of the in-range records that are neither trial nor mistaken; this
    // feeds top_members.
    std::map<QPair<QString, QString>, int> counts;
    std::map<QPair<QString, QString>, QString> names;
    for (const QJsonValue &value : records) {
        const QJsonObject r = value.toObject();
        const QPair<QString, QString> member(r.value("violation_wxid").toString(), r.value("room_id").toString());
        const QString category = Category(r);
        // A plan of 0 means no plan filter.
        if (plan != 0 && qint64(r.value("plan_id").toDouble()) != plan)
            continue;
        if (!room.isEmpty() && member.second != room)
            continue;
        // The nickname is taken before the date filter, so records outside the range can still
        // name a member. The last qualifying record in array order wins, and trial records,
        // mistaken records and empty nicknames never overwrite it.
        if (category != "trial" && category != "mistaken" && !r.value("nickname").toString().isEmpty())
            names[member] = r.value("nickname").toString();
        const QString date = Date(LocalDay(qint64(r.value("ctime").toDouble()), tz));
        // Both bounds are inclusive, and an empty bound leaves that side open.
        if ((!begin.isEmpty() && date < begin) || (!end.isEmpty() && date > end))
            continue;
        const QString reason = QString::number(r.value("violation_reason").toInt());
        Bump(&out, "total");
        Bump(&out, category);
        Bump(&byReason, reason);
        Bump(&byRoom, member.second);
        Bump(&byDay, date);
        // operator[] default-constructs an empty object, so isEmpty is true only on a date's first
        // record.
        QJsonObject &day = days[date];
        if (day.isEmpty()) {
            day = {{"date", date}, {"by_reason", QJsonObject()}};
            for (const QString &c : kCategories)
                day.insert(c, 0);
        }
        Bump(&day, category);
        // Trial records count in the totals and in the day's trial field, but their reasons go
        // only to trial_by_reason. Mistaken records add to no reason list of a day and to no
        // member count.
        if (category == "trial") {
            Bump(&trialByReason, reason);
        } else if (category != "mistaken") {
            // value() returns a copy, so the bumped object has to be written back into the day.
            QJsonObject dayReasons = day.value("by_reason").toObject();
            Bump(&dayReasons, reason);
            day.insert("by_reason", dayReasons);
            ++counts[member];
        }
    }
    // Counts are negated so that an ascending sort puts the highest first, with ties ordered by
    // (wxid, room). For example, {u1/r1: 3, u2/r1: 1} ranks as [(-3, u1/r1), (-1, u2/r1)].
    std::vector<std::pair<int, QPair<QString, QString>>> ranked;
    for (const auto &entry : counts)
        ranked.emplace_back(-entry.second, entry.first);
    std::sort(ranked.begin(), ranked.end());
    QJsonArray topMembers;
    for (int i = 0; i < int(ranked.size()) && i < top; ++i) {
        const auto &member = ranked.at(size_t(i)).second;
        topMembers.append(QJsonObject{{"wxid", member.first},
                                      {"room_id", member.second},
                                      {"nickname", names[member]},
                                      {"count", -ranked.at(size_t(i)).first}});
    }
    QJsonArray dayList;
    for (const auto &entry : days)
        dayList.append(entry.second);
    out.insert("by_reason", byReason);
    out.insert("by_room", byRoom);
    out.insert("by_day", byDay);
    out.insert("top_members", topMembers);
    out.insert("days", dayList);
    out.insert("trial_by_reason", trialByReason);
    return out;
}

// Strips errcode and message so that the rest of the reply can be compared with Expected as a
// whole object.
QJsonObject Figures(const QJsonObject &reply)
{
    QJsonObject out = reply;
    out.remove("errcode");
    out.remove("message");
    return out;
}

} // namespace

// All slots share one server and database and run in declaration order. m_a holds the main record
// set, m_b a second account with the same rooms and member ids, and m_c stays empty until
// mistakenMarking.
class TestServerStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void figuresMatchRecords_data();
    void figuresMatchRecords();
    void otherAccountSeesNothing();
    void badQuery_data();
    void badQuery();
    void mistakenMarking();
    void undoSeesBlacklistingOfARemovalAfterWarnings();
    void deletedPlansAndRoomsLeaveTheFigures();
    void migrationBuildsAggregatesFromRecords();

private:
    QJsonObject Stats(const ApiClient &client, const QUrlQuery &query) const;
    QJsonArray Records(const ApiClient &client) const;
    qint64 AddAt(const ApiClient &client, qint64 at, const QJsonObject &body) const;

    // Declared before m_db so that the directory exists when m_db builds its path, because members
    // are initialised in declaration order.
    QTemporaryDir m_dir;
    TestDatabase m_db{m_dir.filePath("stats.db")};
    CQkaServer m_server;
    std::unique_ptr<ApiClient> m_a;
    std::unique_ptr<ApiClient> m_b;
    std::unique_ptr<ApiClient> m_c;
    // Plan ids set in initTestCase; they stay 0 until then.
    qint64 m_p1 = 0;
    qint64 m_p2 = 0;
};

QJsonObject TestServerStats::Stats(const ApiClient &client, const QUrlQuery &query) const
{
    // Returns the whole reply, errcode and message included; Figures strips those two.
    return client.Get("/member-remove/stats", query).object;
}

QJsonArray TestServerStats::Records(const ApiClient &client) const
{
    return client.Get("/member-remove/allViolations").object.value("data").toArray();
}

// Pins the server clock so the record's ctime is exactly `at`, and resets the probe to 0 before
// returning. The result is the reply's current_violation_times, or -1 on any nonzero code, which
// is why callers check for >= 0.
qint64 TestServerStats::AddAt(const ApiClient &client, qint64 at, const QJsonObject &body) const
{
    CServerClockProbe::Set(at);
    const ApiReply reply = client.Post("/member-remove/addViolation", body);
    CServerClockProbe::Set(0);
    return reply.Code() == 0 ? reply.object.value("current_violation_times").toInt() : -1;
}

void TestServerStats::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    // Discards server log lines during the tests.
    CQkaServer::SetLogSink([](const std::string &) {});
    QString error;
    QVERIFY2(m_server.Open(m_db.Target(), &error, m_db.KeyFile()), qPrintable(error));
    // Port 0 lets the server choose a port; Start returns the port it bound, or a value that is
    // not positive on failure.
    const int port = m_server.Start("127.0.0.1", 0, &error);
    QVERIFY2(port > 0, qPrintable(error));
    // Picks each account's wxid by the address of the member being filled; the key arrives
    // hex-encoded and is decoded for the client.
    for (auto *target : {&m_a, &m_b, &m_c}) {
        const QString wxid = target == &m_a ? "wxid_a" : target == &m_b ? "wxid_b" : "wxid_c";
        AccountCredentials c;
        QVERIFY(m_server.CreateAccount(wxid, &c, &error));
        *target = std::make_unique<ApiClient>(port, Account{c.wxid, c.token, QByteArray::fromHex(c.key.toLatin1())});
    }
    // Room r1 belongs to both plans, which is what gives the plan-and-room filter rows their
    // meaning.
    m_p1 = m_a->AddPlan({{"name", "P1"}, {"room_wxids", "r1,r2"}});
    m_p2 = m_a->AddPlan({{"name", "P2"}, {"room_wxids", "r1,r3"}});
    QVERIFY(m_p1 > 0 && m_p2 > 0);

    // Builds an addViolation body that counts towards violation times. kick_status is sent only
    // when it is nonzero.
    const auto violation
        = [](qint64 plan, const QString &room, const QString &wxid, int reason, int isKick, int kickStatus = 0) {
              QJsonObject body{{"plan_id", plan},
                               {"room_id", room},
                               {"violation_wxid", wxid},
                               {"violation_reason", reason},
                               {"nickname", "nick_" + wxid},
                               {"is_kick", isKick},
                               {"is_count_violation_times", 1}};
              if (kickStatus != 0)
                  body.insert("kick_status", kickStatus);
              return body;
          };
    // The only trial record, in P2 room r3 at 2026-03-12 00:00 UTC.
    QJsonObject trial = violation(m_p2, "r3", "u4", 1, 0);
    trial.insert("is_trial", 1);
    trial.insert("would_punish", 1);
    // Same member and room as the first record, written last, so its nickname "U1 new" is the one
    // top_members shows.
    QJsonObject renamed = violation(m_p1, "r1", "u1", 3, 0);
    renamed.insert("nickname", "U1 new");
    QVERIFY(AddAt(*m_a, At(0, "01:00"), violation(m_p1, "r1", "u1", 3, 0)) >= 0);
    QVERIFY(AddAt(*m_a, At(0, "17:00"), violation(m_p1, "r1", "u1", 3, 1)) >= 0);
    // 23:50 UTC moves to the next local day at +480 and +330 but stays on 03-10 at -300.
    QVERIFY(AddAt(*m_a, At(0, "23:50"), violation(m_p1, "r1", "u2", 0, 2)) >= 0);
    QVERIFY(AddAt(*m_a, At(1, "04:40"), violation(m_p1, "r2", "u3", 5, 1, 2)) >= 0);
    // At +330, 18:29 UTC becomes 23:59 local, one minute before midnight, so it stays on 03-11.
    // The +330 row's 03-11=3 depends on this.
    QVERIFY(AddAt(*m_a, At(1, "18:29"), violation(m_p2, "r1", "u1", 6, 1)) >= 0);
    QVERIFY(AddAt(*m_a, At(2, "00:00"), trial) >= 0);
    QVERIFY(AddAt(*m_a, At(2, "10:00"), violation(m_p1, "r2", "u5", 3, 0)) >= 0);
    // The clock stays at day 2 12:00 for both the relation punishment and the removal report.
    CServerClockProbe::Set(At(2, "12:00"));
    const QJsonObject relation{{"plan_id", QString::number(m_p1)},
                               {"room_id", "r1"},
                               {"violation_wxid", "u1"},
                               {"is_kick", 1},
                               {"kick_status", 1},
                               {"violation_sub_wxids", QJsonArray{QJsonObject{{"wxid", "c1"}, {"nickname", "C1"}}}}};
    // The relation punishment writes a record in r1 for sub-member c1. It is one of the four
    // records the UTC row counts on 2026-03-12, together with the trial, u5 and the renamed
    // record.
    QCOMPARE(m_a->Post("/member-remove/relationPunish", relation).Code(), 0);
    // A removal report is no record.
    const QJsonObject kick{{"violation_reason", 3},
                           {"room_ids",
                            QJsonArray{QJsonObject{{"room_id", "r1"},
                                                   {"violation_times", 1},
                                                   {"kick_status", 1},
                                                   {"violation_wxids", QJsonArray{QJsonObject{{"wxid", "u1"}}}}}}}};
    // The removal report must add no record, or the UTC count for 03-12 would be 5.
    QCOMPARE(m_a->Post("/member-remove/kick", kick).Code(), 0);
    CServerClockProbe::Set(0);
    QVERIFY(AddAt(*m_a, At(2, "20:00"), renamed) >= 0);
    // Marks u5's single r2 record as mistaken; it still counts in total and by_day, but under
    // mistaken.
    const ApiReply undo = m_a->Post("/member-remove/mistaken", {{"room_id", "r2"}, {"violation_wxid", "u5"}});
    QCOMPARE(undo.object.value("count").toInt(), 1);

    // Another account on the same days, rooms and member ids.
    const qint64 bPlan = m_b->AddPlan({{"name", "P1"}, {"room_wxids", "r1"}});
    // Account b reuses plan name, room and member ids on the same days; its two records must never
    // show in a's figures.
    QVERIFY(AddAt(*m_b, At(0, "02:00"), violation(bPlan, "r1", "u1", 3, 1)) >= 0);
    QVERIFY(AddAt(*m_b, At(1, "02:00"), violation(bPlan, "r1", "u9", 7, 0)) >= 0);
}

void TestServerStats::cleanupTestCase()
{
    m_server.Stop();
    CQkaServer::SetLogSink(nullptr);
}

void TestServerStats::figuresMatchRecords_data()
{
    // Plan names map to m_p1 and m_p2 in the test itself; "" means no plan filter.
    QTest::addColumn<QString>("plan"); // "", "P1", "P2"
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("tz");
    QTest::addColumn<int>("top");
    // Worked out by hand from the records' times; "" where the row checks only against the records.
    QTest::addColumn<QString>("byDay");

    QTest::newRow("all time, UTC") << ""
                                   << ""
                                   << ""
                                   << "" << 0 << 10 << "2026-03-10=3,2026-03-11=2,2026-03-12=4";
    // At +480: 01:00 becomes 09:00 on 03-10; 17:00, 23:50 and 04:40 land on 03-11; the next four
    // land on 03-12; and 20:00 on 03-12 becomes 04:00 on 03-13.
    QTest::newRow("all time, +480") << ""
                                    << ""
                                    << ""
                                    << "" << 480 << 10 << "2026-03-10=1,2026-03-11=3,2026-03-12=4,2026-03-13=1";
    // At -300, 01:00 on 03-10 becomes 20:00 on 03-09, so that day holds one record.
    QTest::newRow("all time, -300") << ""
                                    << ""
                                    << ""
                                    << "" << -300 << 10 << "2026-03-09=1,2026-03-10=3,2026-03-11=2,2026-03-12=3";
    QTest::newRow("all time, +330") << ""
                                    << ""
                                    << ""
                                    << "" << 330 << 10 << "2026-03-10=2,2026-03-11=3,2026-03-12=3,2026-03-13=1";
    QTest::newRow("one day, +480") << ""
                                   << ""
                                   << "2026-03-11"
                                   << "2026-03-11" << 480 << 10 << "2026-03-11=3";
    QTest::newRow("one day, -300") << ""
                                   << ""
                                   << "2026-03-10"
                                   << "2026-03-10" << -300 << 10 << "2026-03-10=3";
    QTest::newRow("two days, +330") << ""
                                    << ""
                                    << "2026-03-11"
                                    << "2026-03-12" << 330 << 10 << "2026-03-11=3,2026-03-12=3";
    // 45 minutes is an allowed offset because it lies on a quarter hour.
    QTest::newRow("open begin, +45") << ""
                                     << ""
                                     << ""
                                     << "2026-03-11" << 45 << 10 << "";
    // -720 and +840 are the ends of the accepted offset range; badQuery rejects one minute beyond
    // each.
    QTest::newRow("open end, -720") << ""
                                    << ""
                                    << "2026-03-10"
                                    << "" << -720 << 10 << "";
    QTest::newRow("open end, +840") << ""
                                    << ""
                                    << "2026-03-11"
                                    << "" << 840 << 10 << "";
    QTest::newRow("plan P1, +480") << "P1"
                                   << ""
                                   << ""
                                   << "" << 480 << 10 << "";
    // Only the 18:29 record is in P2 and r1; at -300 it falls at 13:29 on 03-11. The trial record
    // is in r3.
    QTest::newRow("plan P2 room r1, -300") << "P2"
                                           << "r1"
                                           << ""
                                           << "" << -300 << 10 << "2026-03-11=1";
    QTest::newRow("room r1 all plans, range, +330") << ""
                                                    << "r1"
                                                    << "2026-03-10"
                                                    << "2026-03-12" << 330 << 10 << "";
    // r2 holds u3's failed removal on 03-11 and u5's undone record on 03-12; the undone record
    // still counts per day.
    QTest::newRow("room r2, UTC") << ""
                                  << "r2"
                                  << ""
                                  << "" << 0 << 10 << "2026-03-11=1,2026-03-12=1";
    QTest::newRow("top one, range") << ""
                                    << ""
                                    << "2026-03-10"
                                    << "2026-03-12" << 0 << 1 << "";
    // No records fall in this range, so every figure is zero and every list empty.
    QTest::newRow("no records in range") << ""
                                         << ""
                                         << "2025-01-01"
                                         << "2025-01-31" << 480 << 10 << "";
    // A room outside the plan still gets errcode 0 and all-zero figures.
    QTest::newRow("unknown room") << "P1"
                                  << "r9"
                                  << ""
                                  << "" << 0 << 10 << "";
}

void TestServerStats::figuresMatchRecords()
{
    QFETCH(QString, plan);
    QFETCH(QString, room);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(int, tz);
    QFETCH(int, top);
    QFETCH(QString, byDay);
    // "" maps to 0, which both the query and Expected treat as no plan filter.
    const qint64 planId = plan == "P1" ? m_p1 : plan == "P2" ? m_p2 : 0;
    QUrlQuery query;
    if (planId != 0)
        query.addQueryItem("plan_id", QString::number(planId));
    // Empty fields are left out of the query so that the route sees an open filter, matching
    // Expected's empty-string handling.
    const std::pair<const char *, QString> items[] = {{"room_id", room}, {"begin_date", begin}, {"end_date", end}};
    for (const auto &item : items) {
        if (!item.second.isEmpty())
            query.addQueryItem(item.first, item.second);
    }
    query.addQueryItem("tz", QString::number(tz));
    query.addQueryItem("top", QString::number(top));
    const QJsonObject reply = Stats(*m_a, query);
    // toInt(-1) makes a missing errcode fail instead of reading as 0.
    QCOMPARE(reply.value("errcode").toInt(-1), 0);
    const QJsonObject expected = Expected(Records(*m_a), planId, room, begin, end, tz, top);
    QCOMPARE(Figures(reply), expected);
    if (!byDay.isEmpty()) {
        QStringList days;
        const QJsonObject got = reply.value("by_day").toObject();
        // QJsonObject iterates keys in sorted order, and the zero-padded dates sort
        // chronologically, so the joined string is in date order.
        for (auto it = got.begin(); it != got.end(); ++it)
            days.append(it.key() + '=' + QString::number(it.value().toInt()));
        QCOMPARE(days.join(','), byDay);
    }
}

void TestServerStats::otherAccountSeesNothing()
{
    const QJsonObject b = Stats(*m_b, QUrlQuery());
    // Account b wrote exactly two records, both in r1.
    QCOMPARE(b.value("total").toInt(), 2);
    QCOMPARE(b.value("by_room").toObject(), QJsonObject({{"r1", 2}}));
    QCOMPARE(Figures(b), Expected(Records(*m_b), 0, "", "", "", 0, 10));
    // Asking with the other account's plan tells nothing either.
    QCOMPARE(Stats(*m_b, QUrlQuery("plan_id=" + QString::number(m_p1))).value("errcode").toInt(), 404);
    // c1 has a record in r1 only under account a, so b's undo finds nothing.
    QCOMPARE(m_b->Post("/member-remove/mistaken", {{"room_id", "r1"}, {"violation_wxid", "c1"}}).Code(), 404);
    // m_c has no records yet, because this slot runs before mistakenMarking.
    const QJsonObject c = Stats(*m_c, QUrlQuery("tz=480"));
    QCOMPARE(c.value("total").toInt(), 0);
    QVERIFY(c.value("by_day").toObject().isEmpty());
    QVERIFY(c.value("top_members").toArray().isEmpty());
}

void TestServerStats::badQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("field");
    // The rows hold tz to -720..840 in steps of 15, dates to zero-padded real days with end not
    // before begin, top to 1..100, and plan_id to a number.
    QTest::newRow("tz too far east") << "tz=841"
                                     << "tz";
    QTest::newRow("tz too far west") << "tz=-721"
                                     << "tz";
    QTest::newRow("tz not on a quarter hour") << "tz=7"
                                              << "tz";
    QTest::newRow("tz not a number") << "tz=abc"
                                     << "tz";
    QTest::newRow("date without padding") << "begin_date=2026-3-1"
                                          << "begin_date";
    QTest::newRow("date that does not exist") << "end_date=2026-02-30"
                                              << "end_date";
    QTest::newRow("end before begin") << "begin_date=2026-03-02&end_date=2026-03-01"
                                      << "end_date";
    QTest::newRow("top zero") << "top=0"
                              << "top";
    QTest::newRow("top above 100") << "top=101"
                                   << "top";
    QTest::newRow("plan not a number") << "plan_id=x"
                                       << "plan_id";
}

void TestServerStats::badQuery()
{
    QFETCH(QString, query);
    QFETCH(QString, field);
    const QJsonObject reply = Stats(*m_a, QUrlQuery(query));
    QCOMPARE(reply.value("errcode").toInt(), 400);
    // The message is a fixed prefix followed by the name of the rejected field.
    QCOMPARE(reply.value("message").toString(), QString("字段取值错误：") + field);
}

void TestServerStats::mistakenMarking()
{
    const qint64 plan = m_c->AddPlan({{"name", "Undo"}, {"room_wxids", "r1"}});
    const qint64 other = m_c->AddPlan({{"name", "Other"}, {"room_wxids", "r1"}});
    // m's first violation under plan in r1 counts 1; the blacklisting one below counts 2.
    QCOMPARE(m_c->AddViolation(plan, "r1", "m", 3), 1);
    QJsonObject black{{"plan_id", plan},       {"room_id", "r1"}, {"violation_wxid", "m"},
                      {"violation_reason", 3}, {"is_kick", 1},    {"is_count_violation_times", 1},
                      {"is_black", 1}};
    QCOMPARE(m_c->Post("/member-remove/addViolation", black).object.value("current_violation_times").toInt(), 2);
    // Same room and member under the other plan start at 1, so violation counts are kept per plan.
    QCOMPARE(m_c->AddViolation(other, "r1", "m", 3), 1);
    // keep in r1 and m in r2 are neighbours that the undo must leave alone.
    QCOMPARE(m_c->AddViolation(plan, "r1", "keep", 3), 1);
    QCOMPARE(m_c->AddViolation(plan, "r2", "m", 3), 1);
    QCOMPARE(m_c->List(plan, QUrlQuery("wxid=m&room_id=r1")).value("data").toArray().at(0).toObject().value("is_black"),
             QJsonValue(1));

    // A missing violation_wxid is answered with 400, and a member without records with 404.
    QCOMPARE(m_c->Post("/member-remove/mistaken", {{"room_id", "r1"}}).Code(), 400);
    QCOMPARE(m_c->Post("/member-remove/mistaken", {{"room_id", "r1"}, {"violation_wxid", "nobody"}}).Code(), 404);
    const ApiReply first = m_c->Post("/member-remove/mistaken", {{"room_id", "r1"}, {"violation_wxid", "m"}});
    QCOMPARE(first.Code(), 0);
    // The undo is keyed by room and member across plans: two records under plan and one under
    // other, but not m in r2.
    QCOMPARE(first.object.value("count").toInt(), 3); // both plans
    QCOMPARE(first.object.value("is_black").toInt(), 1);
    // Records already marked are not counted again, while is_black still reports the earlier
    // blacklisting.
    const ApiReply again = m_c->Post("/member-remove/mistaken", {{"room_id", "r1"}, {"violation_wxid", "m"}});
    QCOMPARE(again.object.value("count").toInt(), 0);
    QCOMPARE(again.object.value("is_black").toInt(), 1);

    // Lists: the entry is mistaken, counts nothing, and shows only under its own status.
    const QJsonObject entry = m_c->List(plan, QUrlQuery("wxid=m&room_id=r1")).value("data").toArray().at(0).toObject();
    QCOMPARE(entry.value("mistaken").toInt(), 1);
    // An undone entry reports its violation count as the string "0".
    QCOMPARE(entry.value("violation_times").toString(), QString("0"));
    const auto members = [&](const QString &status) {
        QStringList out;
        for (const QJsonValue &v : m_c->List(plan, QUrlQuery("status=" + status)).value("data").toArray())
            out.append(v.toObject().value("room_id").toString() + '/'
                       + v.toObject().value("violation_wxid").toString());
        out.sort();
        return out.join(' ');
    };
    // Status 3 lists only the undone entry, status 2 the two untouched ones, status 1 none, and
    // status 0 all three.
    QCOMPARE(members("3"), QString("r1/m"));
    QCOMPARE(members("2"), QString("r1/keep r2/m"));
    QCOMPARE(members("1"), QString());
    QCOMPARE(members("0"), QString("r1/keep r1/m r2/m"));
    const QJsonArray details = m_c->Get("/member-remove/violationDetail",
                                        QUrlQuery("plan_id=" + QString::number(plan) + "&room_id=r1&violation_wxid=m"))
                                   .object.value("data")
                                   .toArray();
    // Of m's two records in r1 under plan, the first carries the mistaken mark and no is_black
    // key, and the second carries is_black 1.
    QCOMPARE(details.size(), 2);
    QCOMPARE(details.at(0).toObject().value("mistaken").toInt(), 1);
    QVERIFY(!details.at(0).toObject().contains("is_black"));
    QCOMPARE(details.at(1).toObject().value("is_black").toInt(), 1);
    int blackRecords = 0;
    // Across every record of account c, only r1/m records are marked, and exactly one record
    // carries is_black.
    for (const QJsonValue &record : Records(*m_c)) {
        const QJsonObject r = record.toObject();
        QCOMPARE(r.value("mistaken").toInt(), r.value("room_id") == "r1" && r.value("violation_wxid") == "m" ? 1 : 0);
        blackRecords += r.value("is_black").toInt();
    }
    QCOMPARE(blackRecords, 1);

    // A new violation starts the count afresh; the undone ones count only as mistaken.
    QCOMPARE(m_c->AddViolation(plan, "r1", "m", 3), 1);
    const QJsonObject stats = Stats(*m_c, QUrlQuery("plan_id=" + QString::number(plan)));
    // Under plan: two undone r1/m records, plus keep, r2/m and the new r1/m warning, which gives 5
    // in total, 2 mistaken and 3 warned.
    QCOMPARE(stats.value("total").toInt(), 5);
    QCOMPARE(stats.value("mistaken").toInt(), 2);
    QCOMPARE(stats.value("warned").toInt(), 3);
    QCOMPARE(Figures(stats), Expected(Records(*m_c), plan, "", "", "", 0, 10));
    // No plan filter and an open end, so the Other plan's record is included.
    QCOMPARE(Figures(Stats(*m_c, QUrlQuery("begin_date=2000-01-01"))),
             Expected(Records(*m_c), 0, "", "2000-01-01", "", 0, 10));
}

// A removal after warnings is reported apart from the violation that led to it: the report's
// blacklisting must reach the undo, and the list tells removals and warnings from only-recorded rows.
void TestServerStats::undoSeesBlacklistingOfARemovalAfterWarnings()
{
    const qint64 plan = m_c->AddPlan({{"name", "Warned"}, {"room_wxids", "r7"}});
    // Two warnings raise w's count to 1, then 2.
    QCOMPARE(m_c->AddViolation(plan, "r7", "w", 3), 1);
    QCOMPARE(m_c->AddViolation(plan, "r7", "w", 3), 2);
    const QJsonObject report{
        {"violation_reason", 3},
        {"room_ids", QJsonArray{QJsonObject{{"room_id", "r7"},
                                            {"violation_wxids", QJsonArray{QJsonObject{{"wxid", "w"}}}},
                                            {"violation_times", 2},
                                            {"kick_status", 1},
                                            {"is_black", 1}}}}};
    // The removal report carries the blacklisting separately from the two warning records.
    QCOMPARE(m_c->Post("/member-remove/kick", report).Code(), 0);
    // An is_kick 2 row that does not count towards violation times, so its list entry reads as
    // recorded.
    QJsonObject recorded{{"plan_id", plan},       {"room_id", "r7"}, {"violation_wxid", "quiet"},
                         {"violation_reason", 3}, {"is_kick", 2},    {"is_count_violation_times", 0}};
    QCOMPARE(m_c->Post("/member-remove/addViolation", recorded).Code(), 0);

    QHash<QString, int> isKick;
    // toInt(-1) keeps a missing is_kick apart from a real 0.
    for (const QJsonValue &v : m_c->List(plan, QUrlQuery()).value("data").toArray())
        isKick.insert(v.toObject().value("violation_wxid").toString(), v.toObject().value("is_kick").toInt(-1));
    // After the report, w's list entry still shows its warning's is_kick 0.
    QCOMPARE(isKick.value("w"), 0);
    QCOMPARE(isKick.value("quiet"), 2);

    const ApiReply undo = m_c->Post("/member-remove/mistaken", {{"room_id", "r7"}, {"violation_wxid", "w"}});
    QCOMPARE(undo.Code(), 0);
    // Both warning records are undone, and is_black 1 comes from the removal report.
    QCOMPARE(undo.object.value("count").toInt(), 2);
    QCOMPARE(undo.object.value("is_black").toInt(), 1);

    QJsonObject badReport = report;
    QJsonObject room = report.value("room_ids").toArray().at(0).toObject();
    room.insert("is_black", 5);
    badReport.insert("room_ids", QJsonArray{room});
    // is_black 5 is rejected with 400.
    QCOMPARE(m_c->Post("/member-remove/kick", badReport).Code(), 400);
}

void TestServerStats::deletedPlansAndRoomsLeaveTheFigures()
{
    AccountCredentials credentials;
    QString error;
    // A fresh account, so that these records do not mix with those of the other accounts.
    QVERIFY(m_server.CreateAccount("wxid_d", &credentials, &error));
    const ApiClient d(m_server.Port(),
                      Account{credentials.wxid, credentials.token, QByteArray::fromHex(credentials.key.toLatin1())});
    const qint64 keep = d.AddPlan({{"name", "Keep"}, {"room_wxids", "r1,r2"}});
    const qint64 drop = d.AddPlan({{"name", "Drop"}, {"room_wxids", "r1,r2"}});
    const qint64 trim = d.AddPlan({{"name", "Trim"}, {"room_wxids", "r1,r2"}});
    // Each record moves the clock on 5 hours; reason is 1 + hour % 4 and is_kick is hour % 3. For
    // example, hour 25 gives At(1, "01:00"), reason 2 and is_kick 1.
    int hour = 0;
    for (const qint64 plan : {keep, drop, trim}) {
        for (const QString room : {"r1", "r2"}) {
            for (const QString wxid : {"m1", "m2"}) {
                QJsonObject body{{"plan_id", plan},        {"room_id", room},
                                 {"violation_wxid", wxid}, {"violation_reason", 1 + hour % 4},
                                 {"is_kick", hour % 3},    {"nickname", wxid}};
                QVERIFY(AddAt(d, At(hour / 24, QTime(hour % 24, 0).toString("hh:mm")), body) >= 0);
                hour += 5;
            }
        }
    }
    // Deleting drop removes its 4 records, and removing r2 from trim removes trim's 2 r2 records,
    // so 12 - 4 - 2 leaves 6.
    QCOMPARE(d.Get("/member-remove/delPlan", QUrlQuery("id=" + QString::number(drop))).Code(), 0);
    QCOMPARE(d.Post("/member-remove/delPlanRoom", {{"id", QString::number(trim)}, {"room_id", "r2"}}).Code(), 0);
    const QJsonArray records = Records(d);
    QCOMPARE(records.size(), 6);
    for (const int tz : {0, 330}) {
        const QString query = "tz=" + QString::number(tz);
        // Each filter must match only the remaining records, so deleted records must also leave
        // the route's figures.
        QCOMPARE(Figures(Stats(d, QUrlQuery(query))), Expected(records, 0, "", "", "", tz, 10));
        QCOMPARE(Figures(Stats(d, QUrlQuery(query + "&begin_date=2026-03-10&end_date=2026-03-10"))),
                 Expected(records, 0, "", "2026-03-10", "2026-03-10", tz, 10));
        QCOMPARE(Figures(Stats(d, QUrlQuery(query + "&room_id=r2"))), Expected(records, 0, "r2", "", "", tz, 10));
        QCOMPARE(Figures(Stats(d, QUrlQuery(query + "&plan_id=" + QString::number(trim)))),
                 Expected(records, trim, "", "", "", tz, 10));
    }
}

void TestServerStats::migrationBuildsAggregatesFromRecords()
{
    // On PostgreSQL there is no older schema to migrate from.
    if (TestDatabase::IsPostgres())
        QSKIP("the PostgreSQL schema starts at the version that has the aggregates");
    const QUrlQuery query("tz=330&top=100");
    // Figures taken before the downgrade, for comparison after the reopen migrates the database.
    const QJsonObject before = Stats(*m_a, query);
    const QJsonObject beforeC = Stats(*m_c, QUrlQuery("begin_date=2026-03-01&tz=-300"));
    // Stopped before the file is edited directly with sqlite3.
    m_server.Stop();
    {
        // Back to the previous schema: no aggregates, no new columns.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(m_dir.filePath("stats.db").toUtf8().constData(), &db), SQLITE_OK);
        // Drops the aggregate tables, an index and the is_black and mistaken columns, and sets
        // user_version to 2 so that opening the file runs the migration again.
        const char *sql
            = "DROP TABLE stat_times; DROP TABLE stat_rooms; DROP TABLE stat_members; DROP TABLE stat_member_days;"
              "DROP INDEX violations_room_member;"
              "ALTER TABLE violations DROP COLUMN is_black; ALTER TABLE violations DROP COLUMN mistaken;"
              "PRAGMA user_version = 2;";
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // error stays null on success, which gives an empty message.
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        // Checked only after the handle is closed, so a failure does not leave the file open.
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }
    CQkaServer reopened;
    QString error;
    QVERIFY2(reopened.Open(m_dir.filePath("stats.db"), &error), qPrintable(error));
    const int port = reopened.Start("127.0.0.1", 0, &error);
    QVERIFY(port > 0);
    // Accounts and credentials survive the downgrade, so the same keys still authenticate.
    const ApiClient a(port, m_a->account());
    const ApiClient c(port, m_c->account());
    // The marks are gone with their column; everything else sums as before.
    QJsonObject expected = before;
    // Without the mistaken column, u5's undone record becomes a plain warning again; it is account
    // a's only mistaken record and has is_kick 0.
    expected.insert("warned", before.value("warned").toInt() + before.value("mistaken").toInt());
    expected.insert("mistaken", 0);
    const QJsonObject after = Stats(a, query);
    QCOMPARE(after.value("total"), before.value("total"));
    QCOMPARE(after.value("by_room"), before.value("by_room"));
    // by_day matches because mistaken records were counted per day before as well.
    QCOMPARE(after.value("by_day"), before.value("by_day"));
    QCOMPARE(after.value("warned"), expected.value("warned"));
    QCOMPARE(Figures(after), Expected(Records(a), 0, "", "", "", 330, 100));
    // For c only the total is compared, because its undone records include a removal, and their
    // categories shift once the mark is gone.
    QCOMPARE(Figures(Stats(c, QUrlQuery("begin_date=2026-03-01&tz=-300"))).value("total"), beforeC.value("total"));
    reopened.Stop();
}

// Runs the test object without a GUI; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestServerStats)
#include "tst_serverstats.moc"

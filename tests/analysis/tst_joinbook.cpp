// Joins as a room's enforcer notes them: join waves (formed, not formed, ended), their log
// line and tip, and how long wave members stay newcomers.
#include "analysisfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace AnalysisFixture;

namespace {

// Base time of every join; playJoins adds each token's offset in seconds to it.
constexpr qint64 kStartMs = 1765000000000;
constexpr qint64 kHourMs = qint64(3600) * 1000;

QString waveLine(int joiners)
{
    // Expected log line and tip of a formed wave for Room A; only the number of joiners differs
    // between waves.
    return QStringLiteral("[自动踢人] 群聊“Room A”60秒内新进%1人，已按新成员规则管控").arg(joiners);
}

QStringList journalTexts(const QString &op)
{
    QStringList texts;
    const QList<QJsonObject> entries = journal()->entries(op);
    for (const QJsonObject &entry : entries)
        texts << entry.value(QStringLiteral("text")).toString();
    return texts;
}

} // namespace

class TstJoinBook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void waves_data();
    void waves();
    void waveMembersStayNewcomersADay();
    void leaveAndRejoinStartsAgain();

private:
    // Plays "seconds:member|member ..." joins into the room; returns the last join's time.
    qint64 playJoins(CAdvanceChatRoom *room, const QString &joins) const;

    QTemporaryDir m_root;
    // One owner serves every test; each test builds its own room on it.
    TestOwner m_owner;
};

void TstJoinBook::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
}

void TstJoinBook::init()
{
    QString error;
    // The world is reset before each test, so journal entries from earlier tests do not reach the
    // comparisons.
    QVERIFY2(reset(world(), &error), qPrintable(error));
}

void TstJoinBook::cleanupTestCase()
{
    QKaBasic::Release();
}

qint64 TstJoinBook::playJoins(CAdvanceChatRoom *room, const QString &joins) const
{
    qint64 last = kStartMs;
    for (const QString &join : joins.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Join time is the base plus the token's seconds times 1000; with no tokens at all the
        // function returns the base time.
        last = kStartMs + join.section(QLatin1Char(':'), 0, 0).toLongLong() * 1000;
        const QStringList members = join.section(QLatin1Char(':'), 1).split(QLatin1Char('|'));
        // All members of one token join in a single call at the same time, so "0:a|b|c" counts
        // three joiners at once.
        room->OnMembersJoined(QSet<QString>(members.cbegin(), members.cend()), last);
    }
    return last;
}

void TstJoinBook::waves_data()
{
    QTest::addColumn<QString>("joins");
    QTest::addColumn<QList<int>>("waves"); // the joiners each log line names
    QTest::addColumn<QStringList>("newcomers");
    QTest::addColumn<QStringList>("others");

    QTest::newRow("three joins within the window")
        << "0:a 10:b 20:c" << QList<int>{3} << QStringList{"a", "b", "c"} << QStringList();
    // With wave=3/60, joins at 0 and 60 seconds still form a wave, so the window's edge is
    // inclusive.
    QTest::newRow("exactly the window") << "0:a 30:b 60:c" << QList<int>{3} << QStringList{"a", "b", "c"}
                                        << QStringList();
    QTest::newRow("one join of three counts three")
        << "0:a|b|c" << QList<int>{3} << QStringList{"a", "b", "c"} << QStringList();
    QTest::newRow("spread out: no wave") << "0:a 61:b 122:c 183:d|e" << QList<int>() << QStringList()
                                         << QStringList{"a", "b", "c", "d", "e"};
    // Once the wave has formed, d and e each join within 60 seconds of the previous join, extend
    // the wave and become newcomers without a second log line.
    QTest::newRow("a join while it lasts belongs to it")
        << "0:a 10:b 20:c 80:d 140:e" << QList<int>{3} << QStringList{"a", "b", "c", "d", "e"} << QStringList();
    // d joins 61 seconds after c, past the quiet window, so the wave has ended and d is not a
    // newcomer.
    QTest::newRow("it ends after a quiet window")
        << "0:a 10:b 20:c 81:d" << QList<int>{3} << QStringList{"a", "b", "c"} << QStringList{"d"};
    // d at 81 and e and f at 82 are three joins within 60 seconds, so a second wave of three
    // forms.
    QTest::newRow("a new wave after the end") << "0:a 10:b 20:c 81:d 82:e|f" << QList<int>{3, 3}
                                              << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList();
}

void TstJoinBook::waves()
{
    QFETCH(QString, joins);
    QFETCH(QList<int>, waves);
    QFETCH(QStringList, newcomers);
    QFETCH(QStringList, others);

    CAdvanceChatRoom room(kRoomA, &m_owner);
    room.SetPlan(plan("wave=3/60"));
    const qint64 last = playJoins(&room, joins);
    QStringList lines;
    for (int joiners : waves)
        lines << waveLine(joiners);
    // Log lines and tips must both match, in order, and a wave alone removes nobody.
    QCOMPARE(journalTexts("AddOPLog"), lines);
    QCOMPARE(journalTexts("ShowTipMsg"), lines);
    QCOMPARE(journal()->entries("DelRoomMember").size(), 0);
    for (const QString &member : newcomers) {
        // Each member is checked one second after the last join.
        const CAdvanceChatRoom::Newcomer newcomer = room.NewcomerAt(room.Plan(), member, last + 1000);
        QVERIFY2(newcomer.is, qPrintable(member));
        QCOMPARE(newcomer.mode, 1); // no newcomers' mode: 1
    }
    for (const QString &member : others)
        QVERIFY2(!room.NewcomerAt(room.Plan(), member, last + 1000).is, qPrintable(member));
}

// Probation of a wave lasts at least 24 hours, with the newcomers' mode; outside a wave the
// plan's hours count.
void TstJoinBook::waveMembersStayNewcomersADay()
{
    CAdvanceChatRoom room(kRoomA, &m_owner);
    room.SetPlan(plan("newcomer=2/3 wave=2/60"));
    // a and b join 5 seconds apart and form a wave of two; z joins 4000 seconds later, outside it.
    playJoins(&room, "0:a 5:b 4000:z");
    const CAdvanceChatRoom::PlanPtr snapshot = room.Plan();
    const CAdvanceChatRoom::Newcomer a = room.NewcomerAt(snapshot, "a", kStartMs + 3 * kHourMs);
    QVERIFY(a.is);
    QCOMPARE(a.mode, 3);
    // Age is counted from a's join at the base time: 3 hours is 10800 seconds.
    QCOMPARE(a.ageSecs, 3 * 3600);
    // Exactly 24 hours after joining, a is no longer a newcomer.
    QVERIFY(!room.NewcomerAt(snapshot, "a", kStartMs + 24 * kHourMs).is);
    // z, outside the wave, is a newcomer one hour after joining but not two hours after.
    QVERIFY(room.NewcomerAt(snapshot, "z", kStartMs + 4000 * 1000 + kHourMs).is);
    QVERIFY(!room.NewcomerAt(snapshot, "z", kStartMs + 4000 * 1000 + 2 * kHourMs).is);
    // Waves switched off: the wave's members count by the plan's hours only.
    room.SetPlan(plan("newcomer=2/3"));
    QVERIFY(!room.NewcomerAt(room.Plan(), "a", kStartMs + 3 * kHourMs).is);
}

void TstJoinBook::leaveAndRejoinStartsAgain()
{
    CAdvanceChatRoom room(kRoomA, &m_owner);
    room.SetPlan(plan("newcomer=1/1"));
    playJoins(&room, "0:a");
    // With the plan's newcomer hours in use, two hours after joining a is no longer a newcomer.
    QVERIFY(!room.NewcomerAt(room.Plan(), "a", kStartMs + 2 * kHourMs).is);
    room.OnMembersLeft({"a"});
    // Leaving drops a's join, so even 10 ms after the old join time a is not a newcomer.
    QVERIFY(!room.NewcomerAt(room.Plan(), "a", kStartMs + 10).is);
    room.OnMembersJoined({"a"}, kStartMs + 2 * kHourMs);
    // Rejoining restarts the clock: 90 seconds after the new join the age is 90, not counted from
    // the first join.
    QCOMPARE(room.NewcomerAt(room.Plan(), "a", kStartMs + 2 * kHourMs + 90 * 1000).ageSecs, 90);
}

QTEST_GUILESS_MAIN(TstJoinBook)
#include "tst_joinbook.moc"

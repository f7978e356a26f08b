// The statistics page's questions and its CSV export, without widgets or server: the dates each
// range asks for, answers to older questions dropped, nothing asked while the page is hidden,
// stored violations coalesced into one question, and the export's bytes.
#include "ui/advance/statscsv.h"
#include "ui/advance/statsquery.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The fixed day handed to SetToday, so every range is measured from it and not from the clock: the
// 7-day row expects 2026-12-07, six days back, so today counts as one of the seven (30 days gives
// 11-14, 90 days gives 09-15).
const QDate kToday(2026, 12, 13);

// Two days of records (one without records between them), trial records, an unknown reason
// code and a member whose name holds a comma and quotes.
StatsReport sampleReport()
{
    // Single quotes stand for double ones (the raw JSON would confuse moc).
    QByteArray json =
        "{\n"
        "      'errcode': 0, 'total': 9, 'removed': 3, 'warned': 1, 'recorded': 1, 'failed': 1, 'trial': 2, 'mistaken': 1,\n"
        "      'by_reason': {'3': 5, '6': 2, '0': 1, '99': 1},\n"
        "      'by_room': {'r1@chatroom': 2, 'r2@chatroom': 7},\n"
        "      'days': [\n"
        "        {'date': '2026-12-13', 'removed': 1, 'warned': 1, 'recorded': 0, 'failed': 1, 'trial': 2, 'mistaken': 1,\n"
        "         'by_reason': {'6': 2, '99': 1}},\n"
        "        {'date': '2026-12-11', 'removed': 2, 'warned': 0, 'recorded': 1, 'failed': 0, 'trial': 0, 'mistaken': 0,\n"
        "         'by_reason': {'3': 3}}\n"
        "      ],\n"
        "      'top_members': [\n"
        "        {'wxid': 'wxid_a', 'room_id': 'r2@chatroom', 'nickname': '甲,\\'乙\\'', 'count': 4},\n"
        "        {'wxid': 'wxid_b', 'room_id': 'r1@chatroom', 'nickname': '', 'count': 1}\n"
        "      ],\n"
        "      'trial_by_reason': {'3': 2}\n"
        "    }\n";
    // The nickname's \' becomes \" here, a JSON-escaped quote, so the member's name reads 甲,"乙"
    // with a comma and two quotes, which the CSV test expects quoted and doubled.
    json.replace('\'', '"');
    // QJsonDocument::fromJson yields a null document on a syntax error, whose object() is empty,
    // so a slip in the text above shows up only as wrong figures in the CSV comparison.
    return StatsReport::FromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

// init gives each test a new query whose sender records every question in m_asked and answers with
// a serial, while the report signal collects into m_arrived; tests then play the server by calling
// OnReply or OnFailed with those serials.
class TstStatsQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rangesAskTheirDays_data();
    void rangesAskTheirDays();
    void onlyTheLatestAnswerIsTaken();
    void nothingIsAskedWhileHidden();
    void storedViolationsAskOncePerBurst();
    void csvHoldsTheShownFigures();
    void csvOfAnEmptyRangeStillHasItsDays();

private:
    CStatsQuery *m_query = nullptr;
    QList<StatsQuery> m_asked;
    QList<StatsReport> m_arrived;
    // Not reset in init, so serials keep rising across tests; tests only refer to it relative to
    // its current value, m_nextSerial being the latest question's serial and m_nextSerial - 1 the
    // one before.
    int m_nextSerial = 0;
};

// SetToday and SetSender come before anything can ask, so no question is ever dated by the real
// clock or sent nowhere.
void TstStatsQuery::init()
{
    m_query = new CStatsQuery;
    m_query->SetToday(kToday);
    m_asked.clear();
    m_arrived.clear();
    m_query->SetSender([this](const StatsQuery &q) {
        m_asked << q;
        // The returned number is the serial that a later OnReply or OnFailed must carry to be
        // taken as the answer to this question.
        return ++m_nextSerial;
    });
    connect(m_query, &CStatsQuery::SgnReportArrived, this,
            [this](const StatsQuery &, const StatsReport &report) { m_arrived << report; });
}

void TstStatsQuery::cleanup()
{
    // Deleting the query also ends the connection to this test's lambda, since Qt disconnects a
    // destroyed sender.
    delete m_query;
}

void TstStatsQuery::rangesAskTheirDays_data()
{
    // The int is cast straight to CStatsQuery::Range, so the rows rely on the enum's values being
    // the day counts and on CustomDates being 0.
    QTest::addColumn<int>("range");
    QTest::addColumn<QDate>("customBegin");
    QTest::addColumn<QDate>("customEnd");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::newRow("7 days") << 7 << QDate() << QDate() << QDate(2026, 12, 7) << kToday;
    QTest::newRow("30 days") << 30 << QDate() << QDate() << QDate(2026, 11, 14) << kToday;
    QTest::newRow("90 days") << 90 << QDate() << QDate() << QDate(2026, 9, 15) << kToday;
    QTest::newRow("custom") << 0 << QDate(2026, 1, 2) << QDate(2026, 2, 3) << QDate(2026, 1, 2) << QDate(2026, 2, 3);
    // Dates given end first still come out ordered, begin before end.
    QTest::newRow("custom swapped") << 0 << QDate(2026, 2, 3) << QDate(2026, 1, 2) << QDate(2026, 1, 2)
                                    << QDate(2026, 2, 3);
}

void TstStatsQuery::rangesAskTheirDays()
{
    QFETCH(int, range);
    QFETCH(QDate, customBegin);
    QFETCH(QDate, customEnd);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    m_query->SetPlan(5);
    // Setting the plan or going active may already ask with the default range, so only the last
    // question is checked.
    m_query->SetActive(true);
    if (range == CStatsQuery::CustomDates)
        m_query->SetCustomDates(customBegin, customEnd);
    else
        m_query->SetRange(CStatsQuery::Range(range));
    QVERIFY(!m_asked.isEmpty());
    const StatsQuery q = m_asked.last();
    QCOMPARE(q.planId, 5);
    QCOMPARE(q.beginDate, begin);
    QCOMPARE(q.endDate, end);
    // Computed the same way as the expected value, so the row passes in any time zone.
    QCOMPARE(q.tzMinutes, QDateTime::currentDateTime().offsetFromUtc() / 60);
    QCOMPARE(q.top, 10);
}

void TstStatsQuery::onlyTheLatestAnswerIsTaken()
{
    // Going active asks once and changing the plan asks again, hence two questions with serials
    // m_nextSerial - 1 and m_nextSerial.
    m_query->SetActive(true);
    m_query->SetPlan(3);
    QCOMPARE(m_asked.size(), 2);
    StatsReport older;
    older.total = 1;
    StatsReport latest;
    latest.total = 2;
    // An answer or a failure for the superseded question reaches neither signal.
    m_query->OnReply(m_nextSerial - 1, older);
    QVERIFY(m_arrived.isEmpty());
    QSignalSpy failed(m_query, &CStatsQuery::SgnFailed);
    m_query->OnFailed(m_nextSerial - 1, QStringLiteral("old"));
    QCOMPARE(failed.count(), 0);
    m_query->OnReply(m_nextSerial, latest);
    QCOMPARE(m_arrived.size(), 1);
    QCOMPARE(m_arrived.first().total, 2);
    // Answered: the same serial again is no answer.
    m_query->OnReply(m_nextSerial, older);
    QCOMPARE(m_arrived.size(), 1);
}

void TstStatsQuery::nothingIsAskedWhileHidden()
{
    m_query->SetPlan(3);
    m_query->SetRange(CStatsQuery::Last30Days);
    // While inactive, plan, range and stored-record changes are remembered but ask nothing, even
    // after the reload delay has passed.
    m_query->OnRecordStored();
    QTest::qWait(CStatsQuery::StoredReloadMs + 200);
    QVERIFY(m_asked.isEmpty());
    // Activation asks exactly once, with the latest plan and range: 30 days back from 12-13 begins
    // on today minus 29.
    m_query->SetActive(true);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().planId, 3);
    QCOMPARE(m_asked.first().beginDate, kToday.addDays(-29));
    // Cleared: all plans again, and the answer on its way is dropped.
    m_query->Clear();
    m_query->OnReply(m_nextSerial, StatsReport());
    QVERIFY(m_arrived.isEmpty());
    QCOMPARE(m_query->PlanId(), 0);
}

void TstStatsQuery::storedViolationsAskOncePerBurst()
{
    m_query->SetActive(true);
    // Drops the question that activation itself asked, so only the burst's questions are counted.
    m_asked.clear();
    QElapsedTimer clock;
    clock.start();
    // Twenty stored records 20 ms apart, about 400 ms in all, must lead to one question, not
    // earlier than StoredReloadMs after the first (50 ms slack for timers), and none afterwards.
    for (int i = 0; i < 20; ++i) {
        m_query->OnRecordStored();
        QTest::qWait(20);
    }
    // Polls for up to 3000 ms, so StoredReloadMs must fit well within that.
    QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 1, 3000);
    QVERIFY(clock.elapsed() >= CStatsQuery::StoredReloadMs - 50);
    QTest::qWait(CStatsQuery::StoredReloadMs + 200);
    QCOMPARE(m_asked.size(), 1);
}

void TstStatsQuery::csvHoldsTheShownFigures()
{
    StatsQuery q;
    q.planId = 4;
    q.beginDate = QDate(2026, 12, 10);
    q.endDate = kToday;
    StatsCsv::Names names;
    names.planName = QStringLiteral("方案1");
    // Only r2 has a name; the empty answer for r1 makes the CSV show its id in the name column
    // too.
    names.room = [](const QString &id) { return id == QStringLiteral("r2@chatroom") ? QStringLiteral("产品交流群") : QString(); };
    const QByteArray bytes = StatsCsv::Write(q, sampleReport(), names);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes checked above are skipped before decoding, and the lines end with CRLF, so
    // the final empty element comes from the closing line break.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The range's four days all appear in ascending order though the report lists only two, newest
    // first; 12-10 and 12-12 are zero rows. Codes 3 and 6 get named columns, 99 goes to the other
    // column: 12-13 has 6→2 and 99→1, giving 0,2,1 and total 3. An empty nickname falls back to
    // the wxid.
    const QStringList expected{
        QStringLiteral("汇总"),
        QStringLiteral("方案,方案1"),
        QStringLiteral("日期范围,2026-12-10 至 2026-12-13"),
        QStringLiteral("违规总数,9"),
        QStringLiteral("已踢出,3"),
        QStringLiteral("已警告,1"),
        QStringLiteral("仅记录,1"),
        QStringLiteral("踢出失败,1"),
        QStringLiteral("试运行,2"),
        QStringLiteral("误判,1"),
        QString(),
        // Unknown codes are "其他", last.
        QStringLiteral("每日违规（按原因）"),
        QStringLiteral("日期,发二维码,发链接,其他,合计"),
        QStringLiteral("2026-12-10,0,0,0,0"),
        QStringLiteral("2026-12-11,3,0,0,3"),
        QStringLiteral("2026-12-12,0,0,0,0"),
        QStringLiteral("2026-12-13,0,2,1,3"),
        QString(),
        QStringLiteral("每日处理结果"),
        QStringLiteral("日期,已踢出,已警告,仅记录,踢出失败,试运行,误判"),
        QStringLiteral("2026-12-10,0,0,0,0,0,0"),
        QStringLiteral("2026-12-11,2,0,1,0,0,0"),
        QStringLiteral("2026-12-12,0,0,0,0,0,0"),
        QStringLiteral("2026-12-13,1,1,0,1,2,1"),
        QString(),
        QStringLiteral("各群违规"),
        QStringLiteral("群名称,群ID,违规次数"),
        QStringLiteral("产品交流群,r2@chatroom,7"),
        QStringLiteral("r1@chatroom,r1@chatroom,2"),
        QString(),
        QStringLiteral("违规最多的成员"),
        QStringLiteral("排名,成员,微信号,所在群,违规次数"),
        QStringLiteral("1,\"甲,\"\"乙\"\"\",wxid_a,产品交流群,4"),
        QStringLiteral("2,wxid_b,wxid_b,r1@chatroom,1"),
        QString(),
        QStringLiteral("试运行方案（未执行处罚）按原因"),
        QStringLiteral("违规原因,次数"),
        QStringLiteral("发二维码,2"),
        QString(),
    };
    QCOMPARE(lines, expected);
}

void TstStatsQuery::csvOfAnEmptyRangeStillHasItsDays()
{
    // No plan and an empty report, with both ends of the range counted as days.
    StatsQuery q;
    q.beginDate = QDate(2026, 1, 1);
    q.endDate = QDate(2026, 1, 2);
    const QString text = QString::fromUtf8(StatsCsv::Write(q, StatsReport(), StatsCsv::Names()).mid(3));
    // With no reason codes there are only the date and total columns, one zero row per day.
    QVERIFY2(text.contains(QStringLiteral("日期,合计\r\n2026-01-01,0\r\n2026-01-02,0\r\n")), qPrintable(text));
    // The trial section is left out when there are no trial records.
    QVERIFY(!text.contains(QStringLiteral("试运行方案")));
    QVERIFY(text.contains(QStringLiteral("违规总数,0\r\n")));
}

QTEST_MAIN(TstStatsQuery)
#include "tst_statsquery.moc"

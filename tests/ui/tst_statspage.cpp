// The statistics page against the real manager and server: opened from the advanced page for the
// chosen plan or all plans, its summary and charts as the server counts records written through
// the API, an empty range, a failed query that keeps what was shown, a plan deleted meanwhile,
// a member of the top list opening their records, figures that follow stored violations, and
// the export through its file dialog.
#include "uimgrenv.h"

#include "host/widgets/searchuserwidget.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/advancemodewidget_p.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/statspage.h"
#include "ui/advance/statspage_p.h"
#include "ui/advance/statsquery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordsFixture;
using MgrFixture::mgr;
using MgrFixture::settle;
using MgrFixture::waitFor;

namespace {

// Plan names shared by the seeds, by openStats and by the plan combo checks.
const QString kPlan1 = QStringLiteral("方案1");
const QString kPlan2 = QStringLiteral("方案2");
using Values = QVector<double>;

struct Seed
{
    QString plan;
    QString room;
    QString wxid;
    int reason;
    int isKick;      // 1 removed, 0 warned, 2 recorded
    bool failed;     // the removal failed
    bool trial;
};

// A record written through the API as a room reports it; the server dates it now.
bool store(const Seed &seed)
{
    ViolationRecord r;
    r.plan_name = seed.plan;
    r.plan_id = mgr()->GetPlanIdByPlanName(seed.plan);
    r.room_id = seed.room;
    r.wxid = seed.wxid;
    r.nick_name = seed.wxid;
    r.reason_code = seed.reason;
    r.is_kick = seed.isKick;
    r.kick_status = seed.failed ? ViolationRecord::kKickFailed : 0;
    // Every seeded record is counted toward violation times.
    r.is_count_violation_times = true;
    r.is_trial = seed.trial ? 1 : 0;
    r.would_punish = seed.trial ? 1 : 0;
    int code = -1;
    MgrFixture::http()->AddViolationRecord(r, [&](int c, const ViolationRecord &, const QString &) { code = c; });
    return HttpWait::Idle(MgrFixture::http()) && code == 0;
}

// Plan 1 (rooms One and Two): u1 removed three times for QR codes, u2 warned for a link, u3's
// removal for a keyword failed, u2 recorded in room Two; plan 2 (room Three) on trial: two links
// and a QR code.
bool seedRecords()
{
    PunishmentMap rule;
    PunishmentCfg cfg;
    cfg.open = true;
    rule.insert(OnlyRemove, cfg);
    if (!MgrFixture::addPlan(kPlan1, {kRoom1, kRoom2}, rule) || !MgrFixture::addPlan(kPlan2, {kRoom3}, rule))
        return false;
    // Plan 1 totals 6 records: 3 removed (u1), 1 warned, 1 failed and 1 record-only. By reason
    // that is 1 for reason 1, 4 for reason 3 and 1 for reason 6, and by room 5 in room one and 1
    // in room two. Plan 2 adds 3 trial records, 2 with reason 6 and 1 with reason 3.
    const QList<Seed> seeds{
        {kPlan1, kRoom1, "wxid_u1", 3, 1, false, false}, {kPlan1, kRoom1, "wxid_u1", 3, 1, false, false},
        {kPlan1, kRoom1, "wxid_u1", 3, 1, false, false}, {kPlan1, kRoom1, "wxid_u2", 6, 0, false, false},
        {kPlan1, kRoom1, "wxid_u3", 1, 1, true, false},  {kPlan1, kRoom2, "wxid_u2", 3, 2, false, false},
        {kPlan2, kRoom3, "wxid_u8", 6, 1, false, true},  {kPlan2, kRoom3, "wxid_u8", 6, 1, false, true},
        {kPlan2, kRoom3, "wxid_u8", 3, 1, false, true},
    };
    for (const Seed &seed : seeds) {
        if (!store(seed))
            return false;
    }
    return true;
}

// The server's figures of all plans over the last seven days, asked directly.
StatsReport allPlansNow()
{
    StatsQuery q;
    // Seven days, from six days ago through today.
    q.beginDate = QDate::currentDate().addDays(-6);
    q.endDate = QDate::currentDate();
    // offsetFromUtc is in seconds, so dividing by 60 gives minutes. For example, 28800 s becomes
    // 480.
    q.tzMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    StatsReport report;
    // The callback keeps the report whatever code came with it. If no callback arrives, a default
    // report is returned.
    MgrFixture::http()->QueryStats(q, [&](int, const StatsReport &r, const QString &) { report = r; });
    HttpWait::Idle(MgrFixture::http());
    return report;
}

// Zeros for every day of the range but today.
Values today(int days, double value)
{
    // days must be at least 1, because last() needs an element. For example, today(7, 4) gives {0,
    // 0, 0, 0, 0, 0, 4}.
    Values values(days, 0);
    values.last() = value;
    return values;
}

} // namespace

// Checks the statistics page inside a CAdvanceModeWidget opened by UiMgrEnv::OpenPage. init resets
// the environment, takes m_before, seeds the records and loads the plans. cleanup deletes the page
// and mends the manager, so a slot that broke it leaves it working.
class TstStatsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chartsShowTheServersFigures_data();
    void chartsShowTheServersFigures();
    void rangesDrawTheirDays_data();
    void rangesDrawTheirDays();
    void emptyRangeShowsTheEmptyState();
    void failedQueryKeepsWhatWasShown();
    void deletedPlanFallsBackToAllPlans();
    void topMemberOpensTheirRecords();
    void storedViolationsReachTheFigures();
    void exportWritesTheShownFigures();

private:
    // Looked up through the probe on every call, so it always reads the current page's statistics
    // widget.
    CStatsPage *stats() const { return CAdvanceModeWidgetProbe(m_page).Stats(); }
    CStatsPageProbe statsProbe() const { return CStatsPageProbe(stats()); }
    QString value(const char *figure) const;
    bool loadPlans();
    // Opens the page from the plan chosen and waits for its figures.
    bool openStats(const QString &plan);
    bool waitForReport(const std::function<void()> &action);
    // Names the current page of stackStatsBody: scrollStatsCharts when there are figures,
    // pageStatsEmpty when the range has none.
    QString body() const { return stats()->findChild<QStackedWidget *>("stackStatsBody")->currentWidget()->objectName(); }

    UiMgrEnv::CEnv m_env;
    CAdvanceModeWidget *m_page = nullptr;
    StatsReport m_before; // all plans before the test's records

};

void TstStatsPage::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstStatsPage::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_before = allPlansNow();
    QVERIFY(seedRecords());
    m_page = UiMgrEnv::OpenPage(QSize(1280, 800));
    QVERIFY(m_page);
    QVERIFY(loadPlans());
}

void TstStatsPage::cleanup()
{
    delete m_page;
    m_page = nullptr;
    QVERIFY(m_env.Mgr().Mend());
}

QString TstStatsPage::value(const char *figure) const
{
    // Prefixes the figure with labelStatsValue, so value("Total") reads labelStatsValueTotal.
    return stats()->findChild<QLabel *>(QStringLiteral("labelStatsValue") + QLatin1String(figure))->text();
}

bool TstStatsPage::loadPlans()
{
    return UiMgrEnv::LoadPlans(m_page);
}

bool TstStatsPage::waitForReport(const std::function<void()> &action)
{
    // The spy exists before the action, so a report that arrives during it is counted. The wait
    // allows up to 10 s, followed by a settle.
    QSignalSpy arrived(statsProbe().Query(), &CStatsQuery::SgnReportArrived);
    action();
    return waitFor([&] { return arrived.count() >= 1; }, 10000) && settle();
}

bool TstStatsPage::openStats(const QString &plan)
{
    // Selecting the plan in the plan list first makes it the plan the page opens with. The result
    // is true only if a report arrived and the advance stack shows the statistics widget.
    CAdvanceModeWidgetProbe(m_page).Plans()->Select(plan);
    return waitForReport([this] { QTest::mouseClick(m_page->findChild<QPushButton *>("pbtnStats"), Qt::LeftButton); })
        && m_page->findChild<QStackedWidget *>("stackedWidgetAdvance")->currentWidget() == stats();
}

void TstStatsPage::chartsShowTheServersFigures_data()
{
    QTest::addColumn<bool>("allPlans");
    QTest::newRow("chosen plan") << false;
    QTest::newRow("all plans") << true;
}

void TstStatsPage::chartsShowTheServersFigures()
{
    QFETCH(bool, allPlans);
    QVERIFY(openStats(kPlan1));
    auto *plan = stats()->findChild<QComboBox *>("comboStatsPlan");
    QCOMPARE(plan->currentText(), kPlan1);
    if (allPlans)
        QVERIFY(waitForReport([plan] { plan->setCurrentIndex(plan->findText(QStringLiteral("全部方案"))); }));
    QCOMPARE(body(), QStringLiteral("scrollStatsCharts"));
    // All plans include the records of plans that earlier tests deleted; all of them are today's.
    const StatsReport before = allPlans ? m_before : StatsReport();
    // before.days.last() is today's entry of the earlier report, and every new record is dated
    // today, so today's expected values add to it. For the chosen plan, before is empty and
    // earlier is a default Day, so the seeds' counts stand alone.
    const StatsReport::Day earlier = before.days.isEmpty() ? StatsReport::Day() : before.days.last();
    const auto plus = [](int base, int added) { return QString::number(base + added); };

    // Plan 1 has 6 records, and all plans add plan 2's 3 trial ones, giving 9. Removed, warned,
    // recorded and failed come from plan 1 alone: 3, 1, 1 and 1.
    QCOMPARE(value("Total"), plus(before.total, allPlans ? 9 : 6));
    QCOMPARE(value("Removed"), plus(before.outcomes.removed, 3));
    QCOMPARE(value("Warned"), plus(before.outcomes.warned, 1));
    QCOMPARE(value("Recorded"), plus(before.outcomes.recorded, 1));
    QCOMPARE(value("Failed"), plus(before.outcomes.failed, 1));
    QCOMPARE(value("Trial"), plus(before.outcomes.trial, allPlans ? 3 : 0));
    QCOMPARE(value("Mistaken"), plus(before.outcomes.mistaken, 0));

    // Seven days up to today, stacked by reason; trial records are not among them.
    const QStringList days = statsProbe().Categories("plotStatsDays");
    QCOMPARE(days.size(), 7);
    QCOMPARE(days.last(), QDate::currentDate().toString("MM-dd"));
    const QMap<QString, Values> reasons = statsProbe().Series("plotStatsDays");
    // Reason 1 is u3's failed removal. Reason 3 is u1's three plus u2's record-only entry, and
    // reason 6 is u2's warning, giving 1, 4 and 1. Plan 2's trial records stay out, so these
    // numbers hold for both rows.
    QCOMPARE(reasons.value("消息包含违规词语"), today(7, earlier.byReason.value(1) + 1));
    QCOMPARE(reasons.value("发二维码"), today(7, earlier.byReason.value(3) + 4));
    QCOMPARE(reasons.value("发链接"), today(7, earlier.byReason.value(6) + 1));

    const QMap<QString, Values> outcomes = statsProbe().Series("plotStatsOutcomes");
    QCOMPARE(outcomes.value("已踢出"), today(7, earlier.outcomes.removed + 3));
    QCOMPARE(outcomes.value("已警告"), today(7, earlier.outcomes.warned + 1));
    QCOMPARE(outcomes.value("踢出失败"), today(7, earlier.outcomes.failed + 1));
    QCOMPARE(outcomes.value("仅记录"), today(7, earlier.outcomes.recorded + 1));

    // Rooms by their names.
    QMap<QString, double> rooms;
    // The rooms chart comes as parallel lists of names and counts, which are zipped into a map
    // keyed by room name.
    const QStringList roomNames = statsProbe().Categories("plotStatsRooms");
    const Values roomCounts = statsProbe().Series("plotStatsRooms").value("违规次数");
    for (int i = 0; i < roomNames.size(); ++i)
        rooms.insert(roomNames.at(i), roomCounts.value(i));
    // Room one gets plan 1's 5 records and room two gets 1. Room three appears only in the
    // all-plans view, because only plan 2 covers it.
    QCOMPARE(rooms.value("产品交流群"), before.byRoom.value(kRoom1) + 5.0);
    QCOMPARE(rooms.value("技术讨论群"), before.byRoom.value(kRoom2) + 1.0);
    QCOMPARE(rooms.contains("闲聊群"), allPlans);

    // The trial plan's figures apart, only when there are any.
    auto *trial = stats()->findChild<QWidget *>("frameStatsTrial");
    QCOMPARE(trial->isVisible(), allPlans);
    if (allPlans) {
        QCOMPARE(rooms.value("闲聊群"), before.byRoom.value(kRoom3) + 3.0);
        // Trial by day is 3 today. Trial by reason is reason 3 once and reason 6 twice, in that
        // category order.
        QCOMPARE(statsProbe().Series("plotStatsTrialDays").value("试运行"), today(7, earlier.outcomes.trial + 3));
        QCOMPARE(statsProbe().Categories("plotStatsTrialReasons"), (QStringList{"发二维码", "发链接"}));
        QCOMPARE(statsProbe().Series("plotStatsTrialReasons").value("试运行"),
                 (Values{before.trialByReason.value(3) + 1.0, before.trialByReason.value(6) + 2.0}));
        // The checks after this return apply to the chosen plan only.
        return;
    }
    // The legend lists only the three reasons that occur in plan 1's records.
    QCOMPARE(statsProbe().LegendTitles("plotStatsDays"), (QStringList{"消息包含违规词语", "发二维码", "发链接"}));
    QCOMPARE(roomNames, (QStringList{"产品交流群", "技术讨论群"})); // most first
    auto *members = stats()->findChild<QTableWidget *>("tableStatsMembers");
    QCOMPARE(members->rowCount(), 4); // u1, u2 and u3 in room One, u2 in room Two
    QCOMPARE(members->item(0, 1)->text(), QStringLiteral("三哥")); // the name the room shows
    QCOMPARE(members->item(0, 2)->text(), QStringLiteral("产品交流群"));
    QCOMPARE(members->item(0, 3)->text(), QStringLiteral("3"));
}

void TstStatsPage::rangesDrawTheirDays_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("days");
    QTest::newRow("30 days") << "近30天" << 30;
    QTest::newRow("90 days") << "近90天" << 90;
}

void TstStatsPage::rangesDrawTheirDays()
{
    QFETCH(QString, range);
    QFETCH(int, days);
    QVERIFY(openStats(kPlan1));
    auto *box = stats()->findChild<QComboBox *>("comboStatsRange");
    QVERIFY(waitForReport([&] { box->setCurrentIndex(box->findText(range)); }));
    const QStringList labels = statsProbe().Categories("plotStatsDays");
    QCOMPARE(labels.size(), days);
    // The first label is today + 1 - days. For 30 days that is 29 days back, so the range ends
    // today. Reason 3 still totals 4 today.
    QCOMPARE(labels.first(), QDate::currentDate().addDays(1 - days).toString("MM-dd"));
    QCOMPARE(statsProbe().Series("plotStatsDays").value("发二维码"), today(days, 4));
    // The date editors stay hidden while a preset range is chosen.
    QVERIFY(!stats()->findChild<QDateEdit *>("dateStatsBegin")->isVisible());
}

void TstStatsPage::emptyRangeShowsTheEmptyState()
{
    QVERIFY(openStats(kPlan1));
    auto *box = stats()->findChild<QComboBox *>("comboStatsRange");
    QVERIFY(waitForReport([&] { box->setCurrentIndex(box->findText("自定义")); }));
    auto *begin = stats()->findChild<QDateEdit *>("dateStatsBegin");
    auto *end = stats()->findChild<QDateEdit *>("dateStatsEnd");
    QVERIFY(begin->isVisible() && end->isVisible());
    // 40 days back with a four-day span, past to past + 3. None of the records, all dated today,
    // fall in it. Each date change sends its own query.
    const QDate past = QDate::currentDate().addDays(-40);
    QVERIFY(waitForReport([&] { begin->setDate(past); }));
    QVERIFY(waitForReport([&] { end->setDate(past.addDays(3)); }));
    QCOMPARE(statsProbe().Query()->BeginDate(), past);
    QCOMPARE(statsProbe().Query()->EndDate(), past.addDays(3));
    QCOMPARE(body(), QStringLiteral("pageStatsEmpty"));
    QVERIFY(stats()->findChild<QWidget *>("labelStatsEmpty")->isVisible());
    QCOMPARE(value("Total"), QStringLiteral("0"));
    QCOMPARE(value("Removed"), QStringLiteral("0"));
}

void TstStatsPage::failedQueryKeepsWhatWasShown()
{
    QVERIFY(openStats(kPlan1));
    const QMap<QString, Values> shown = statsProbe().Series("plotStatsDays");
    // The journal is cleared so the tips read below come only from this failed query.
    MgrFixture::journal()->clear();
    QVERIFY(m_env.Mgr().Break());
    QSignalSpy failed(statsProbe().Query(), &CStatsQuery::SgnFailed);
    auto *box = stats()->findChild<QComboBox *>("comboStatsRange");
    // There is no waitForReport here, because the awaited signal is SgnFailed rather than a
    // report. The wait allows up to 15 s.
    box->setCurrentIndex(box->findText("近30天"));
    QVERIFY(waitFor([&] { return failed.count() == 1; }, 15000));
    QVERIFY(MgrFixture::tips().join('\n').contains(QStringLiteral("获取统计数据失败")));
    QCOMPARE(body(), QStringLiteral("scrollStatsCharts"));
    // The page still shows plan 1's earlier figures: a total of 6 and the 7-day series, not 30
    // days.
    QCOMPARE(value("Total"), QStringLiteral("6"));
    QCOMPARE(statsProbe().Series("plotStatsDays"), shown);
    QCOMPARE(statsProbe().Categories("plotStatsDays").size(), 7);
    // Back again, the next question is answered.
    QVERIFY(m_env.Mgr().Mend());
    QVERIFY(waitForReport([&] { box->setCurrentIndex(box->findText("近90天")); }));
    // Once the manager is mended, the 90-day range is answered with 90 labels.
    QCOMPARE(statsProbe().Categories("plotStatsDays").size(), 90);
}

void TstStatsPage::deletedPlanFallsBackToAllPlans()
{
    QVERIFY(openStats(kPlan2));
    auto *plan = stats()->findChild<QComboBox *>("comboStatsPlan");
    QCOMPARE(plan->currentText(), kPlan2);
    QCOMPARE(value("Trial"), QStringLiteral("3"));
    // Deleting plan 2 while it is shown makes the page query again. The combo falls back to 全部方案,
    // plan 2 leaves the list, and the query's plan id becomes 0.
    QVERIFY(waitForReport([] { mgr()->DeletePlanByPlanName(kPlan2); }));
    QCOMPARE(plan->currentText(), QStringLiteral("全部方案"));
    QCOMPARE(plan->findText(kPlan2), -1);
    QCOMPARE(statsProbe().Query()->PlanId(), 0);
    // At least plan 1's 6 records remain in all plans, and records left by earlier tests can add
    // more, so only a lower bound is checked.
    QVERIFY(value("Total").toInt() >= 6);
}

void TstStatsPage::topMemberOpensTheirRecords()
{
    QVERIFY(openStats(kPlan1));
    auto *all = stats()->findChild<QComboBox *>("comboStatsPlan");
    // Index 0 is the all-plans entry. The top row is u1, with a count of 3.
    QVERIFY(waitForReport([all] { all->setCurrentIndex(0); }));
    auto *members = stats()->findChild<QTableWidget *>("tableStatsMembers");
    QCOMPARE(members->item(0, 3)->text(), QStringLiteral("3"));
    const QRect cell = members->visualItemRect(members->item(0, 1));
    // A click on the name cell of the top row.
    QTest::mouseClick(members->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto *stack = m_page->findChild<QStackedWidget *>("stackedWidgetAdvance");
    // The click returns to the records page, adModepage, set to plan 1, with room one and wxid_u1
    // searched by id.
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("adModepage"));
    QCOMPARE(m_page->CurrentPlanName(), kPlan1);
    CRecordQuery *query = CAdvanceModeWidgetProbe(m_page).Query();
    QCOMPARE(query->RoomId(), kRoom1);
    QCOMPARE(query->Keyword(), QStringLiteral("wxid_u1"));
    QCOMPARE(query->SearchType(), int(ViolationRecord::SearchById));
    CRemoveDailyModel *rows = CAdvanceModeWidgetProbe(m_page).Records()->Model();
    // Waits up to 10 s for the records model to hold a single row, which must be wxid_u1's.
    QVERIFY(waitFor([&] { return rows->rowCount() == 1; }, 10000));
    QCOMPARE(rows->index(0, 0).data(CRemoveDailyModel::MemberIdRole).toString(), QStringLiteral("wxid_u1"));
    QCOMPARE(m_page->findChild<CSearchUserWidget *>("widgetSearchUser")->Text(), QStringLiteral("wxid_u1"));
    // Hidden, the page asks nothing.
    QVERIFY(!statsProbe().Query()->IsActive());
}

void TstStatsPage::storedViolationsReachTheFigures()
{
    QVERIFY(openStats(kPlan1));
    ViolationRecord r;
    r.plan_name = kPlan1;
    r.plan_id = mgr()->GetPlanIdByPlanName(kPlan1);
    r.room_id = kRoom2;
    r.wxid = QStringLiteral("wxid_u1");
    r.nick_name = r.wxid;
    r.reason_code = 6;
    r.is_kick = 1;
    // The record is written through the manager rather than the HTTP helper, and the page must
    // query again. Total becomes 6 + 1 = 7, and reason 6 today becomes 1 + 1 = 2.
    QVERIFY(waitForReport([&] { mgr()->SendViolationRecordToServer(r); }));
    QCOMPARE(value("Total"), QStringLiteral("7"));
    QCOMPARE(statsProbe().Series("plotStatsDays").value("发链接"), today(7, 2));
}

void TstStatsPage::exportWritesTheShownFigures()
{
    QVERIFY(openStats(kPlan1));
    // The temporary directory is removed when it goes out of scope at the end of the slot.
    QTemporaryDir dir;
    // The name it proposes names the range.
    const QString path = dir.filePath(QStringLiteral("数据统计_%1_%2.csv")
                                          .arg(QDate::currentDate().addDays(-6).toString("yyyyMMdd"),
                                               QDate::currentDate().toString("yyyyMMdd")));
    bool answered = false;
    // The answer ignores any modal that is not a QFileDialog. For the file dialog, it checks the
    // object name, points it at the temporary directory, and accepts it through a queued call so
    // the accept runs from the dialog's own event loop. The proposed file name is left as it is,
    // so the file should land at path.
    UiMgrEnv::CModalAnswer answer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        answered = dialog->objectName() == QStringLiteral("statsExportDialog");
        dialog->setDirectory(dir.path());
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(stats()->findChild<QPushButton *>("pbtnStatsExport"), Qt::LeftButton);
    QVERIFY(answer.Seen() && answered);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark. Those three bytes are dropped before
    // decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Rows end in \r\n. The checks cover the plan name, the total of 6, room one with its id and
    // 5, u1 ranked first with 3, and today's row.
    QVERIFY(text.contains(QStringLiteral("方案,方案1\r\n")));
    QVERIFY(text.contains(QStringLiteral("违规总数,6\r\n")));
    QVERIFY(text.contains(QStringLiteral("产品交流群,%1,5\r\n").arg(kRoom1)));
    QVERIFY(text.contains(QStringLiteral("1,三哥,wxid_u1,产品交流群,3\r\n")));
    // Today's row gives the ISO date, then 1, 4 and 1 for reasons 1, 3 and 6, then the total of 6.
    QVERIFY(text.contains(QStringLiteral("%1,1,4,1,6\r\n").arg(QDate::currentDate().toString(Qt::ISODate))));
}

QTEST_MAIN(TstStatsPage)
#include "tst_statspage.moc"

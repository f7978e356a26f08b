// Pictures of the statistics page: with figures of several days, rooms, members and a trial
// plan, and over a range without records.
#include "screenshot.h"
#include "uimgrenv.h"

#include "ui/advance/advancemodewidget.h"
#include "ui/advance/advancemodewidget_p.h"
#include "ui/advance/statspage.h"
#include "ui/advance/statspage_p.h"
#include "ui/advance/statsquery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>

using namespace RecordsFixture;
using MgrFixture::mgr;

namespace {

// Returns the application style sheet. It reads the resource first, and otherwise
// qss/styles/style.qss under the QKA_SOURCE_DIR environment variable. If neither opens it returns
// an empty string, and the pictures are taken unstyled.
QString styleSheet()
{
    QFile file(QStringLiteral(":/DODadoVuriduDuruve/qss/styles/style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        file.setFileName(qEnvironmentVariable("QKA_SOURCE_DIR") + QStringLiteral("/qss/styles/style.qss"));
    // isOpen is already true when the resource opened. The second open is therefore tried only
    // after the file name was switched.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Writes one violation record through the HTTP API and waits until the client is idle. It returns
// true only when the callback reported code 0. The wxid doubles as the nickname, and a trial
// record is also marked would_punish.
bool store(const QString &plan, const QString &room, const QString &wxid, int reason, int isKick, bool trial = false,
           bool failed = false)
{
    ViolationRecord r;
    r.plan_name = plan;
    r.plan_id = mgr()->GetPlanIdByPlanName(plan);
    r.room_id = room;
    r.wxid = wxid;
    r.nick_name = wxid;
    r.reason_code = reason;
    r.is_kick = isKick;
    r.kick_status = failed ? ViolationRecord::kKickFailed : 0;
    r.is_trial = trial ? 1 : 0;
    r.would_punish = trial ? 1 : 0;
    // Stays -1 if the callback never runs, so a missing answer counts as failure.
    int code = -1;
    MgrFixture::http()->AddViolationRecord(r, [&](int c, const ViolationRecord &, const QString &) { code = c; });
    return HttpWait::Idle(MgrFixture::http()) && code == 0;
}

// Adds two plans and 40 records, all dated today: 35 under 方案1 in rooms one and two, and 5 trial
// ones under 试运行方案 in room three. It returns false at the first failed add or store.
bool seed()
{
    PunishmentMap rule;
    PunishmentCfg cfg;
    cfg.open = true;
    rule.insert(OnlyRemove, cfg);
    if (!MgrFixture::addPlan(QStringLiteral("方案1"), {kRoom1, kRoom2}, rule)
        || !MgrFixture::addPlan(QStringLiteral("试运行方案"), {kRoom3}, rule))
        return false;
    const QStringList members{"wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4", "wxid_u5", "wxid_u6", "wxid_bad"};
    const int reasons[] = {3, 6, 1, 8, 4, 9};
    int n = 0;
    // Member i gets 8 - i records because k runs from 0 to 7 - i. So wxid_u1 gets 8 and wxid_bad
    // gets 2, 35 in all. n numbers them across all members.
    for (int i = 0; i < members.size(); ++i) {
        for (int k = 0; k <= members.size() - i; ++k, ++n) {
            // n decides every other field. n % 4 == 3 puts the record in room two, and the reason
            // cycles with n % 6. n % 3 == 1 makes it a warning (0); otherwise n % 7 == 0 gives 2,
            // and anything else is 1. n % 11 == 5 marks the kick failed. For example, n = 5 gives
            // room one, reason 9, is_kick 1 and failed.
            const QString room = n % 4 == 3 ? kRoom2 : kRoom1;
            if (!store(QStringLiteral("方案1"), room, members.at(i), reasons[n % 6], n % 3 == 1 ? 0 : (n % 7 == 0 ? 2 : 1),
                       false, n % 11 == 5))
                return false;
        }
    }
    // Five trial records for wxid_u8 in room three: reason 3 for i = 0, 2 and 4, and reason 6 for
    // i = 1 and 3.
    for (int i = 0; i < 5; ++i) {
        if (!store(QStringLiteral("试运行方案"), kRoom3, QStringLiteral("wxid_u8"), i % 2 ? 6 : 3, 1, true))
            return false;
    }
    return true;
}

} // namespace

class TstShotsStats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Resets before every slot, so each slot seeds its own records.
    void init();

    void statsPage();
    void statsPageEmpty();

private:
    // The advanced page on the statistics page for all plans, its figures in.
    bool open(CAdvanceModeWidget *page);
    bool waitForReport(CStatsPage *stats, const std::function<void()> &action);

    UiMgrEnv::CEnv m_env;
};

void TstShotsStats::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    // Set on the whole application, so the page and every child widget pick up the style sheet.
    qApp->setStyleSheet(styleSheet());
}

void TstShotsStats::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

bool TstShotsStats::waitForReport(CStatsPage *stats, const std::function<void()> &action)
{
    // The spy is made before the action, so a report sent while the action runs is still counted.
    // The wait then allows up to 10 s for a report, followed by a settle.
    QSignalSpy arrived(CStatsPageProbe(stats).Query(), &CStatsQuery::SgnReportArrived);
    action();
    return MgrFixture::waitFor([&] { return arrived.count() >= 1; }, 10000) && MgrFixture::settle();
}

bool TstShotsStats::open(CAdvanceModeWidget *page)
{
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return false;
    // LoadCfg answers with SgnGetPlansFinished, and the stats button is clicked only after the
    // plans have arrived.
    QSignalSpy loaded(mgr(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    page->LoadCfg();
    if (!MgrFixture::waitFor([&] { return loaded.count() >= 1; }) || !MgrFixture::settle())
        return false;
    CStatsPage *stats = CAdvanceModeWidgetProbe(page).Stats();
    // Opening the statistics page sends the first query, and choosing index 0 afterwards sends a
    // second one. Each query is awaited by its own waitForReport.
    if (!waitForReport(stats, [page] { QTest::mouseClick(page->findChild<QPushButton *>("pbtnStats"), Qt::LeftButton); }))
        return false;
    auto *plan = stats->findChild<QComboBox *>("comboStatsPlan");
    return waitForReport(stats, [plan] { plan->setCurrentIndex(0); });
}

void TstShotsStats::statsPage()
{
    QVERIFY(seed());
    CAdvanceModeWidget page;
    // A 1300 px height, so the charts checked below are laid out within the picture.
    page.resize(1280, 1300);
    QVERIFY(open(&page));
    CStatsPage *stats = CAdvanceModeWidgetProbe(&page).Stats();
    QVERIFY(SaveScreenshot(&page, QStringLiteral("stats_page")));
    // The check expects none of the listed names to come back as not shown.
    QCOMPARE(ChildrenNotShown(&page, {"pbtnStatsBack", "comboStatsPlan", "comboStatsRange", "pbtnStatsExport",
                                      "labelStatsValueTotal", "labelStatsValueMistaken", "plotStatsDays",
                                      "plotStatsOutcomes", "plotStatsRooms", "tableStatsMembers", "plotStatsTrialDays",
                                      "plotStatsTrialReasons"}),
             QStringList());
    // Thirty days: the day labels thin out.
    auto *range = stats->findChild<QComboBox *>("comboStatsRange");
    QVERIFY(waitForReport(stats, [range] { range->setCurrentIndex(1); }));
    QVERIFY(SaveScreenshot(&page, QStringLiteral("stats_page_30_days")));
}

void TstShotsStats::statsPageEmpty()
{
    QVERIFY(seed());
    CAdvanceModeWidget page;
    page.resize(1280, 720);
    QVERIFY(open(&page));
    CStatsPage *stats = CAdvanceModeWidgetProbe(&page).Stats();
    auto *range = stats->findChild<QComboBox *>("comboStatsRange");
    // The custom range is found by its text. Choosing it sends a query of its own, and so does
    // each date change below.
    QVERIFY(waitForReport(stats, [range] { range->setCurrentIndex(range->findText(QStringLiteral("自定义"))); }));
    auto *begin = stats->findChild<QDateEdit *>("dateStatsBegin");
    auto *end = stats->findChild<QDateEdit *>("dateStatsEnd");
    // The range runs from 60 days back to six days after that. It ends well before today, when
    // every seeded record was dated.
    const QDate past = QDate::currentDate().addDays(-60);
    QVERIFY(waitForReport(stats, [&] { begin->setDate(past); }));
    QVERIFY(waitForReport(stats, [&] { end->setDate(past.addDays(6)); }));
    QVERIFY(SaveScreenshot(&page, QStringLiteral("stats_page_empty")));
    QCOMPARE(ChildrenNotShown(&page, {"dateStatsBegin", "dateStatsEnd", "labelStatsEmpty", "pbtnStatsExport"}),
             QStringList());
}

QTEST_MAIN(TstShotsStats)
#include "tst_shots_stats.moc"

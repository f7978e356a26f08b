// The main page: its form, the order of start and stop, the lifetime of the hub and the
// manager, and the advanced page's start-up path (settings, then plans, then the list).
#include "pluginenv.h"

#include "advance/advancechatroommgr.h"
#include "db/removemembercfgdb.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"
#include "plugin/formuckickcfg.h"
#include "plugin/mainpage.h"
#include "plugin/usercfgmgr.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/planlistmodel.h"

#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace PluginEnv;

namespace {
// A plan body for Seed; room_wxids is a comma-separated string, here with one room.
QJsonObject plan(const QString &name, const QString &rooms)
{
    return {{"name", name}, {"room_wxids", rooms}};
}

// Global setting with no auto-add plan and empty white lists.
const QJsonObject kSetting{{"is_insert_black", 0}, {"url_white", ""}, {"app_white", ""}, {"AutoAddPlanID", ""},
                           {"publicwxid_list", ""}};

CSimPlatform *platform()
{
    return CSimAccess::Platform();
}
}

class TestMainPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void form();
    void destroyingThePageReleasesHubAndManager();
    void startAndStopWork();
    void restartUnderAnotherAccount();
    void showRoomCfgPageLocatesTheRoom();

private:
    // Starts work and waits until the plan list is filled.
    void startAndLoad(CMainPage *page);

    CEnv m_env;
};

void TestMainPage::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    QHash<QString, QString> ids;
    // Plan B is added before Plan A, yet startAndStopWork expects Plan A first, so the list does
    // not keep insertion order.
    QVERIFY2(m_env.Seed({plan("Plan B", kRoomB), plan("Plan A", kRoomA)}, kSetting, &ids, &error), qPrintable(error));
}

void TestMainPage::init()
{
    // Platform state and the journal are fresh for each test; plans and settings on the server are
    // kept across tests.
    QVERIFY(m_env.ReloadWorld());
}

void TestMainPage::startAndLoad(CMainPage *page)
{
    // The spy exists before StartWork, so a signal emitted during StartWork itself is still
    // caught.
    QSignalSpy plans(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    page->StartWork();
    QVERIFY(plans.wait(20000));
}

void TestMainPage::form()
{
    CMainPage page;
    QCOMPARE(page.objectName(), QStringLiteral("CMainPage"));
    QCOMPARE(page.size(), QSize(721, 547));
    auto *layout = page.findChild<QVBoxLayout *>("verticalLayout");
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    auto *stack = page.findChild<QStackedWidget *>("stackedWidget");
    QVERIFY(stack);
    QCOMPARE(stack->count(), 2);
    QVERIFY(qobject_cast<CFormUCKickCfg *>(stack->widget(0)));
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("widget_kick"));
    QVERIFY(qobject_cast<CAdvanceModeWidget *>(stack->widget(1)));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("advanceModePage"));
    // The advanced page is the one shown at first, not the kick settings page at index 0.
    QCOMPARE(stack->currentIndex(), 1);
    // Before StartWork, no room or user counts as configured.
    QVERIFY(!page.IsRoomCfged(kRoomA));
    QVERIFY(!page.IsUserCfged("wxid_u1"));
}

void TestMainPage::destroyingThePageReleasesHubAndManager()
{
    auto *page = new CMainPage;
    // QPointer becomes null when its object is deleted, so these show that deleting the page
    // deletes both singletons.
    QPointer<CUserCfgMgr> hub = CUserCfgMgr::Instance();
    QPointer<CAdvanceChatRoomMgr> mgr = CAdvanceChatRoomMgr::Instance();
    delete page;
    QVERIFY(hub.isNull());
    QVERIFY(mgr.isNull());

    // A later page works with new ones.
    CMainPage again;
    // Instance() now yields a new manager, which must load both seeded plans.
    startAndLoad(&again);
    QCOMPARE(CAdvanceChatRoomMgr::Instance()->GetAllPlans().size(), 2);
    again.StopWork();
}

void TestMainPage::startAndStopWork()
{
    CMainPage page;
    auto *advance = page.findChild<CAdvanceModeWidget *>("advanceModePage");
    auto *advanceStack = advance->findChild<QStackedWidget *>("stackedWidgetAdvance");
    QCOMPARE(advanceStack->currentWidget()->objectName(), QStringLiteral("noPlanPage"));

    startAndLoad(&page);
    // Hub routing, database and plans are all up.
    QVERIFY(platform()->receivePrivate("wxid_mgr", "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"));
    QCOMPARE(Entries("DelRoomMember").size(), 1);
    QVERIFY(CRemoveMemberCfgDb::Instance()->IsOpen());
    // Kept as a QPointer so that StopWork deleting the database can be checked.
    QPointer<CRemoveMemberCfgDb> db = CRemoveMemberCfgDb::Instance();
    QCOMPARE(advance->PlanListModel()->stringList(), (QStringList{"Plan A", "Plan B"}));
    // With plans loaded, the plan page is shown and the first listed plan and its room are
    // selected.
    QCOMPARE(advanceStack->currentWidget()->objectName(), QStringLiteral("adModepage"));
    QCOMPARE(advance->CurrentPlanName(), QStringLiteral("Plan A"));
    QCOMPARE(advance->CurrentRoomId(), kRoomA);

    // StopWork deletes the database, empties the list and the manager's plans, and stops command
    // handling.
    page.StopWork();
    QVERIFY(db.isNull());
    QVERIFY(advance->PlanListModel()->stringList().isEmpty());
    QCOMPARE(advanceStack->currentWidget()->objectName(), QStringLiteral("noPlanPage"));
    QVERIFY(CAdvanceChatRoomMgr::Instance()->GetAllPlans().isEmpty());
    QVERIFY(platform()->receivePrivate("wxid_mgr", "vr://deleteroommember?uid=wxid_u2&rid=10001@chatroom"));
    QCOMPARE(Entries("DelRoomMember").size(), 1);
}

void TestMainPage::restartUnderAnotherAccount()
{
    CMainPage page;
    startAndLoad(&page);
    // The database file lies under the account's folder in host storage.
    const QString first = CRemoveMemberCfgDb::DatabasePath();
    QVERIFY(first.startsWith(CHostStorage::accountDir(kAccount)));
    page.StopWork();

    // Switching accounts between StopWork and StartWork makes StartWork open the database under
    // the new account's folder.
    platform()->logout();
    platform()->login(QKaUserInfo("wxid_second", "Second"));
    page.StartWork();
    QVERIFY(CRemoveMemberCfgDb::Instance()->IsOpen());
    QVERIFY(CRemoveMemberCfgDb::DatabasePath().startsWith(CHostStorage::accountDir("wxid_second")));
    page.StopWork();

    // Nobody logged in: the database stays closed.
    platform()->logout();
    // With nobody logged in, StartWork opens no database.
    page.StartWork();
    QVERIFY(!CRemoveMemberCfgDb::Instance()->IsOpen());
    page.StopWork();
}

void TestMainPage::showRoomCfgPageLocatesTheRoom()
{
    CMainPage page;
    startAndLoad(&page);
    auto *advance = page.findChild<CAdvanceModeWidget *>("advanceModePage");
    // Finds the plan that holds the room and selects it in the list view as well.
    page.ShowRoomCfgPage(kRoomB);
    QCOMPARE(advance->CurrentPlanName(), QStringLiteral("Plan B"));
    QCOMPARE(advance->CurrentRoomId(), kRoomB);
    auto *plans = advance->findChild<QListView *>("planListView");
    QCOMPARE(plans->currentIndex().data().toString(), QStringLiteral("Plan B"));

    // A room in no plan changes nothing.
    page.ShowRoomCfgPage(QStringLiteral("10099@chatroom"));
    QCOMPARE(advance->CurrentPlanName(), QStringLiteral("Plan B"));
    page.StopWork();
}

// Needs a full QApplication because the page is a widget.
QTEST_MAIN(TestMainPage)
#include "tst_mainpage.moc"

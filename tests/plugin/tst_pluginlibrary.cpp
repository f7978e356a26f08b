// The plug-in library as the host sees it: metadata read without loading the code, the
// plug-in object behind the interface, DoWork answers, style sheets, page lifetime.
#include "pluginenv.h"

#include "host/qkabasic.h"
#include "host/imainpageinterfacepro.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QPointer>
#include <QWidget>
#include <QtTest>

using namespace PluginEnv;

namespace {
// A preprocessor macro that must expand to a string literal, since QStringLiteral needs one; it
// gives the library's path.
const QString kPluginPath = QStringLiteral(QKA_PLUGIN_PATH);

// Reads a file relative to the QKA_SOURCE_DIR environment variable; a file that cannot be opened
// gives an empty string, which styleSheets rejects for rows that name a file.
QString sourceFile(const QString &relative)
{
    QFile file(qEnvironmentVariable("QKA_SOURCE_DIR") + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The DoWork request shape: sender id, request name and parameter string. The plug-in's answer
// uses the same shape.
QJsonObject request(const QString &from, const QString &name, const QString &param)
{
    return {{"from_id", from}, {"request", name}, {"param", param}};
}

const QJsonObject kSetting{{"is_insert_black", 0}, {"url_white", ""}, {"app_white", ""}, {"AutoAddPlanID", ""},
                           {"publicwxid_list", ""}};

// Looks for the page by object name among top-level widgets, which only works if the page has no
// parent; returns null when no page exists.
QWidget *topLevelPage()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->objectName() == QLatin1String("CMainPage"))
            return widget;
    }
    return nullptr;
}
}

class TestPluginLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void startWorkCreatesThePage();
    void roomIsCfged_data();
    void roomIsCfged();
    void otherRequestsAreIgnored();
    void styleSheets_data();
    void styleSheets();
    void releaseTwiceThenNewPage();

private:
    // Runs before the library is loaded by anyone in this process.
    void metadataWithoutLoading();
    // Starts work on a fresh page and waits until the plans of the server are loaded.
    void startWithPlans();

    CEnv m_env;
    QPluginLoader m_loader;
    IMainPageInterfacePro *m_plugin = nullptr;
};

void TestPluginLibrary::metadataWithoutLoading()
{
    QPluginLoader loader(kPluginPath);
    // metaData() reads the JSON embedded in the library without loading its code.
    const QJsonObject meta = loader.metaData();
    QVERIFY(!loader.isLoaded());
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("Veltor.QKaPlugins.IMainPageInterfacePro"));
    QCOMPARE(meta.value("className").toString(), QStringLiteral("CDODadoVuriduDuruve"));
    const QJsonObject user = meta.value("MetaData").toObject();
    const QJsonObject expected{{"des", QStringLiteral("设置踢人条件，群内有人触发条件后自动将其踢出")},
                               {"is_cfg", true},
                               {"keywords", QStringLiteral("群管 广告 垃圾信息 炸群 关键词踢人 骚扰")},
                               {"plugin_name", QStringLiteral("自动踢人")},
                               {"tags", QStringLiteral("运营助手 群聊管理")},
                               {"version", QStringLiteral("2.2.57")}};
    // MetaData is compared as a whole object, so any added, missing or changed key fails.
    QCOMPARE(user, expected);
}

void TestPluginLibrary::initTestCase()
{
    // Called here rather than declared as a slot, so it runs before m_loader.instance() below
    // loads the library.
    metadataWithoutLoading();
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    QHash<QString, QString> ids;
    // P1 also lists 10005@chatroom, which is not in the world; RoomIsCfged uses it for a room that
    // no longer exists.
    QVERIFY2(m_env.Seed({{{"name", "P1"}, {"room_wxids", kRoomA + ",10005@chatroom"}},
                         {{"name", "P2"}, {"room_wxids", kRoomB}}},
                        kSetting, &ids, &error),
             qPrintable(error));
    m_loader.setFileName(kPluginPath);
    // instance() loads the library and creates its root object; qobject_cast gives null if that
    // object does not implement the interface.
    m_plugin = qobject_cast<IMainPageInterfacePro *>(m_loader.instance());
    QVERIFY2(m_plugin, qPrintable(m_loader.errorString()));
    QCOMPARE(m_loader.instance()->metaObject()->className(), "CDODadoVuriduDuruve");
}

void TestPluginLibrary::cleanupTestCase()
{
    // Work is stopped, the page released and posted events delivered before unload, so no object
    // from the library remains when its code is unloaded.
    if (m_plugin) {
        m_plugin->StopWork();
        m_plugin->Release();
    }
    QCoreApplication::sendPostedEvents();
    m_loader.unload();
}

void TestPluginLibrary::startWithPlans()
{
    // Release drops the current page so that mainPage() below creates a fresh one; ReloadWorld
    // then resets the platform and the journal.
    m_plugin->Release();
    QVERIFY(m_env.ReloadWorld());
    auto *plans = m_plugin->mainPage()->findChild<QAbstractItemView *>("planListView");
    QVERIFY(plans);
    m_plugin->StartWork();
    // The plan list fills once both requests are answered.
    QTRY_COMPARE_WITH_TIMEOUT(plans->model()->rowCount(), 2, 20000);
    // Removes start-up entries so each test sees only the entries it caused.
    ClearJournal();
}

void TestPluginLibrary::startWorkCreatesThePage()
{
    // No page exists before the first StartWork; StartWork creates it and records a single
    // UploadKeyPoint.
    QVERIFY(!topLevelPage());
    m_plugin->StartWork();
    QWidget *page = topLevelPage();
    QVERIFY(page);
    QCOMPARE(m_plugin->mainPage(), page);
    const QList<QJsonObject> keyPoints = Entries("UploadKeyPoint");
    QCOMPARE(keyPoints.size(), 1);
    QCOMPARE(keyPoints.first().value("key").toString(), QStringLiteral("KPPageUserCfg.auto_remove_on"));
    m_plugin->StopWork();
}

void TestPluginLibrary::roomIsCfged_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("answer");
    // The answer keeps the first occurrence of each configured id in request order, drops empty
    // ids, matches ids case-sensitively and joins them with ';'.
    QTest::newRow("kept once, in order, empty ids dropped")
        << QStringLiteral("10001@chatroom;;10002@chatroom;10001@chatroom") << QStringLiteral("10001@chatroom;10002@chatroom");
    QTest::newRow("unknown and case-changed ids") << QStringLiteral("10003@chatroom;10001@CHATROOM") << QString();
    QTest::newRow("empty") << QString() << QString();
    // 10005@chatroom belongs to P1 but to none of the world's rooms; it still counts as
    // configured.
    QTest::newRow("a room no longer present still counts") << QStringLiteral("10005@chatroom") << QStringLiteral("10005@chatroom");
}

void TestPluginLibrary::roomIsCfged()
{
    QFETCH(QString, param);
    QFETCH(QString, answer);
    startWithPlans();
    // The answer goes out as one PluginDoWork entry aimed at the sender, with flag false, and with
    // DODadoVuriduDuruve as from_id in the object.
    m_plugin->DoWork(request("KPContactRooms", "RoomIsCfged", param));
    const QList<QJsonObject> sent = Entries("PluginDoWork");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("target").toString(), QStringLiteral("KPContactRooms"));
    QCOMPARE(sent.first().value("flag").toBool(), false);
    QCOMPARE(sent.first().value("object").toObject(),
             request("DODadoVuriduDuruve", "RoomIsCfged", answer));
    m_plugin->StopWork();

    // Stopped: the manager holds no plan, so nothing is configured.
    ClearJournal();
    m_plugin->DoWork(request("KPContactRooms", "RoomIsCfged", param));
    // Even when stopped, a RoomIsCfged request is answered, with an empty param.
    QCOMPARE(Entries("PluginDoWork").first().value("object").toObject().value("param").toString(), QString());
}

void TestPluginLibrary::otherRequestsAreIgnored()
{
    startWithPlans();
    // Ignored requests: an empty object, the wrong sender, an unknown request name and a missing
    // from_id. None of them is answered.
    m_plugin->DoWork(QJsonObject());
    m_plugin->DoWork(request("KPBlackUserManager", "RoomIsCfged", kRoomA));
    m_plugin->DoWork(request("KPContactRooms", "IsUserCfged", kRoomA));
    m_plugin->DoWork({{"request", "RoomIsCfged"}, {"param", kRoomA}});
    QCOMPARE(JournalSize(), 0);

    // Showing a room's configuration sends nothing either; the page selects the room's plan.
    m_plugin->DoWork(request("KPContactRooms", "ShowRoomCfgPage", kRoomB));
    QCOMPARE(JournalSize(), 0);
    auto *plans = m_plugin->mainPage()->findChild<QAbstractItemView *>("planListView");
    QVERIFY(plans);
    // ShowRoomCfgPage selected P2, the plan holding Room B.
    QCOMPARE(plans->currentIndex().data().toString(), QStringLiteral("P2"));
    m_plugin->StopWork();
}

void TestPluginLibrary::styleSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty name") << QString() << QStringLiteral("qss/styles/style.qss");
    QTest::newRow("style") << QStringLiteral("style") << QStringLiteral("qss/styles/style.qss");
    QTest::newRow("blue") << QStringLiteral("blue_style") << QStringLiteral("qss/styles/blue_style.qss");
    QTest::newRow("unknown") << QStringLiteral("no_such_style") << QString();
}

void TestPluginLibrary::styleSheets()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    // Rows with no file expect an empty style sheet; rows that name a file first require that the
    // file was read.
    const QString expected = file.isEmpty() ? QString() : sourceFile(file);
    QVERIFY(file.isEmpty() || !expected.isEmpty());
    QWidget *page = m_plugin->mainPage();
    // An empty name loads the same sheet as "style", and an unknown name leaves the page's sheet
    // empty.
    m_plugin->SetStyleSheet(name);
    QCOMPARE(page->styleSheet(), expected);
}

void TestPluginLibrary::releaseTwiceThenNewPage()
{
    QPointer<QWidget> page = m_plugin->mainPage();
    // Releasing twice in a row leaves the page deleted and no top-level page behind.
    m_plugin->Release();
    m_plugin->Release();
    QVERIFY(page.isNull());
    QVERIFY(!topLevelPage());
    // mainPage() after Release creates a new top-level page.
    QWidget *fresh = m_plugin->mainPage();
    QVERIFY(fresh);
    QCOMPARE(topLevelPage(), fresh);
    // The images are compiled in.
    QVERIFY(QFile::exists(":/DODadoVuriduDuruve/Res/Imgs/background.png"));
    QVERIFY(QFile::exists(":/DODadoVuriduDuruve/Res/Imgs/empty.png"));
}

QTEST_MAIN(TestPluginLibrary)
#include "tst_pluginlibrary.moc"

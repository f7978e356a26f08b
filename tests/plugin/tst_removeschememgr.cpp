// The scheme store: first and later loads, legacy keys, room index, clearing, and the hidden
// settings page that loads it.
#include "host/hoststorage.h"
#include "host/pluginid.h"
#include "host/qkabasic.h"
#include "host/qkausercfg.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"
#include "plugin/formuckickcfg.h"
#include "plugin/removescheme.h"
#include "plugin/removeschememgr.h"
#include "plugin/usercfgmgr.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The store keeps the default scheme as an object under the first key and the other schemes as an
// array under the second.
const QString kDefaultScheme = QStringLiteral("default_scheme");
const QString kOtherSchemes = QStringLiteral("other_schemes");

// A world with only the logged-in account and no rooms; account_settings holds the legacy keys
// copied on first load.
QJsonObject world(const QJsonObject &accountSettings)
{
    return {{"account", QJsonObject{{"wxid", "wxid_admin"}, {"nickname", "Admin"}}},
            {"rooms", QJsonArray()},
            {"account_settings", accountSettings}};
}

// What the store holds on disk, read by a store of its own.
QJsonValue stored(const QString &key)
{
    // A separate store for the plug-in id, loaded fresh, so it shows what was saved rather than
    // what a manager holds in memory.
    QKaUserCfg cfg(CPluginId::DODadoVuriduDuruve());
    cfg.Load();
    return cfg.GetUserValue(key);
}

void store(const QString &key, const QJsonValue &value)
{
    QKaUserCfg cfg(CPluginId::DODadoVuriduDuruve());
    cfg.Load();
    // QVERIFY inside a helper returns only from the helper; the failure is still recorded for the
    // test.
    QVERIFY(cfg.SetUserValue(key, value));
}

// Four scheme keys plus one key that the copy must skip.
const QJsonObject kLegacy{{"KPPageUserCfg.is_video", true},
                          {"KPPageUserCfg.bomb_row_count", 12},
                          {"KPPageUserCfg.key_value", "广告\n加微信"},
                          {"KPPageUserCfg.is_file", false},
                          {"KPPageUserCfg.not_a_scheme_key", 1}};
}

class TestRemoveSchemeMgr : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunWithoutLegacyKeys();
    void firstRunCopiesLegacyKeys();
    void laterRunKeepsStoredSchemes();
    void emptyStoredDefaultCountsAsMissing();
    void clearForgetsEverything();
    void settingsPageLoadsOnlyWhileLoggedIn();

private:
    void login(const QJsonObject &accountSettings = QJsonObject());

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRemoveSchemeMgr::init()
{
    // Each test gets its own data root, so stored values do not carry over between tests.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CHostStorage::setDataRoot(m_dir->path());
}

void TestRemoveSchemeMgr::cleanup()
{
    // The hub singleton is released and the account logged out before the folder is removed.
    CUserCfgMgr::Release();
    CSimAccess::Platform()->logout();
    CHostStorage::setDataRoot(QString());
    m_dir.reset();
}

void TestRemoveSchemeMgr::login(const QJsonObject &accountSettings)
{
    QString error;
    // Loading a world that has an account is how these tests log in.
    QVERIFY2(CSimAccess::Platform()->loadWorld(world(accountSettings), &error), qPrintable(error));
}

void TestRemoveSchemeMgr::firstRunWithoutLegacyKeys()
{
    login();
    CRemoveSchemeMgr mgr;
    mgr.Load();
    // Even with no legacy keys, the first load writes an empty default object and an empty array,
    // and names the default scheme in memory.
    QCOMPARE(stored(kDefaultScheme), QJsonValue(QJsonObject()));
    QCOMPARE(stored(kOtherSchemes), QJsonValue(QJsonArray()));
    QVERIFY(mgr.DefaultScheme());
    QCOMPARE(mgr.DefaultScheme()->Name(), QStringLiteral("默认方案"));
    QCOMPARE(mgr.OtherSchemeCount(), 0);
}

void TestRemoveSchemeMgr::firstRunCopiesLegacyKeys()
{
    login(kLegacy);
    CRemoveSchemeMgr mgr;
    mgr.Load();

    QJsonObject expected = kLegacy;
    expected.remove("KPPageUserCfg.not_a_scheme_key");
    // Only scheme keys are copied into the stored default; not_a_scheme_key is left out.
    QCOMPARE(stored(kDefaultScheme).toObject(), expected);
    const CRemoveScheme *scheme = mgr.DefaultScheme();
    QVERIFY(scheme);
    QCOMPARE(scheme->Name(), QStringLiteral("默认方案"));
    QCOMPARE(scheme->Value("KPPageUserCfg.bomb_row_count"), QJsonValue(12));
    QCOMPARE(scheme->Value("KPPageUserCfg.is_video"), QJsonValue(true));
    // Keys missing from the legacy settings stay missing from the scheme; nothing is filled in.
    QVERIFY(!scheme->Contains("KPPageUserCfg.is_barcode"));
}

void TestRemoveSchemeMgr::laterRunKeepsStoredSchemes()
{
    login(kLegacy);
    // A stored default takes precedence over legacy keys, so bomb_row_count is not copied.
    store(kDefaultScheme, QJsonObject{{"scheme_name", "Old name"}, {"KPPageUserCfg.is_video", false}});
    store(kOtherSchemes, QJsonArray{QJsonObject{{"scheme_name", "S2"}, {"room_list", ",r1,,r2,"}},
                                    QJsonObject{{"scheme_name", "S3"}, {"room_list", "r2"}}});
    CRemoveSchemeMgr mgr;
    mgr.Load();

    const CRemoveScheme *def = mgr.DefaultScheme();
    QCOMPARE(def->Name(), QStringLiteral("默认方案"));
    QCOMPARE(def->Value("KPPageUserCfg.is_video"), QJsonValue(false));
    QVERIFY(!def->Contains("KPPageUserCfg.bomb_row_count"));
    // Named in memory only.
    QCOMPARE(stored(kDefaultScheme).toObject().value("scheme_name").toString(), QStringLiteral("Old name"));

    QCOMPARE(mgr.OtherSchemeCount(), 2);
    // room_list is comma-separated with empty entries dropped, so ",r1,,r2," gives r1 and r2.
    QCOMPARE(mgr.OtherScheme(0)->RoomList(), (QStringList{"r1", "r2"}));
    QCOMPARE(mgr.SchemeOfRoom("r1"), mgr.OtherScheme(0));
    // r2 appears in both S2 and S3 and maps to S3, the later record.
    QCOMPARE(mgr.SchemeOfRoom("r2"), mgr.OtherScheme(1));
    // An empty room id and an index past the end both give null.
    QCOMPARE(mgr.SchemeOfRoom(QString()), nullptr);
    QCOMPARE(mgr.OtherScheme(2), nullptr);

    // Saving writes the records back in order.
    mgr.Save();
    const QJsonArray others = stored(kOtherSchemes).toArray();
    QCOMPARE(others.size(), 2);
    QCOMPARE(others.at(1).toObject().value("scheme_name").toString(), QStringLiteral("S3"));
}

void TestRemoveSchemeMgr::emptyStoredDefaultCountsAsMissing()
{
    login(kLegacy);
    // An empty stored default counts as no default, so the legacy keys are copied and saved.
    store(kDefaultScheme, QJsonObject());
    CRemoveSchemeMgr mgr;
    mgr.Load();
    QCOMPARE(stored(kDefaultScheme).toObject().value("KPPageUserCfg.bomb_row_count"), QJsonValue(12));
    QCOMPARE(mgr.DefaultScheme()->Value("KPPageUserCfg.key_value").toString(), QStringLiteral("广告\n加微信"));
}

void TestRemoveSchemeMgr::clearForgetsEverything()
{
    login();
    store(kOtherSchemes, QJsonArray{QJsonObject{{"scheme_name", "S2"}, {"room_list", "r1"}}});
    // The manager owned by the hub, so that StopWork on the hub reaches it.
    CRemoveSchemeMgr *mgr = CUserCfgMgr::Instance()->RemoveSchemeMgr();
    mgr->Load();
    QVERIFY(mgr->SchemeOfRoom("r1"));

    // Stopping work clears the store; its file stays.
    CUserCfgMgr::Instance()->StopWork();
    // StopWork clears only memory; the stored array keeps its record.
    QCOMPARE(mgr->DefaultScheme(), nullptr);
    QCOMPARE(mgr->OtherSchemeCount(), 0);
    QCOMPARE(mgr->SchemeOfRoom("r1"), nullptr);
    QCOMPARE(stored(kOtherSchemes).toArray().size(), 1);
}

void TestRemoveSchemeMgr::settingsPageLoadsOnlyWhileLoggedIn()
{
    {
        // Before login, creating the page leaves the store unloaded.
        CFormUCKickCfg page;
        QCOMPARE(CUserCfgMgr::Instance()->RemoveSchemeMgr()->DefaultScheme(), nullptr);
    }
    login();
    // add_to_black stored as false makes IsAddToBlack false.
    store(QStringLiteral("add_to_black"), false);
    {
        CFormUCKickCfg page;
        QVERIFY(CUserCfgMgr::Instance()->RemoveSchemeMgr()->DefaultScheme());
        QVERIFY(!page.IsAddToBlack());
    }
    {
        QKaUserCfg cfg(CPluginId::DODadoVuriduDuruve());
        cfg.Load();
        cfg.RemoveUserValue(QStringLiteral("add_to_black"));
    }
    // Clear empties the store so the next page must load it again; with add_to_black removed,
    // IsAddToBlack reads true.
    CUserCfgMgr::Instance()->RemoveSchemeMgr()->Clear();
    CFormUCKickCfg page;
    QVERIFY(page.IsAddToBlack());
}

QTEST_MAIN(TestRemoveSchemeMgr)
#include "tst_removeschememgr.moc"

/*
 * Checks what the host keeps on disk under the data root: black and white lists and named user
 * stores that outlive a facade Release and a fresh login, the world's seeded lists and settings, a
 * torn list file moved aside, bounded file names from CHostStorage::encodeName, the log files, the
 * data root taken from the environment, and the text and JSON file helpers. Before each test, init
 * wipes the temporary root and reruns the fixture's reset(), and cleanup releases the facade, so
 * no test sees files or caches left by another. m_accountDir is the folder the tests expect for
 * the logged-in account wxid_admin.
 */
#include "hostfixture.h"

#include "host/hostlog.h"
#include "host/hoststorage.h"
#include "host/jsonfile.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"
#include "host/qkausercfg.h"
#include "host/textfile.h"
#include "host/sim/simaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace HostFixture;

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands for a restart: the facade is dropped and the same account logs in again, so what the test
// then reads has to come from the files written before.
void restartAndLogin()
{
    QKaBasic::Release();
    CSimAccess::Platform()->login(QKaUserInfo("wxid_admin", "Admin"));
}
}

class TstHostPersistence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsAndStoresSurviveRestart();
    void worldSeedsListsAndAccountSettings();
    void unreadableListIsKeptAside();
    void userStoreWithoutLogin();
    void userStoreNamesStayInsideTheAccount();
    void longNamesAreBoundedAndDistinct_data();
    void longNamesAreBoundedAndDistinct();
    void userDbPathAndLogs();
    void dataRootFromEnvironment();
    void textAndJsonFiles();

private:
    QTemporaryDir m_root;
    QString m_accountDir;
};

void TstHostPersistence::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
    m_accountDir = m_root.path() + QStringLiteral("/accounts/wxid_admin");
}

void TstHostPersistence::init()
{
    QDir(m_root.path()).removeRecursively();
    QString error;
    QVERIFY2(reset(&error), qPrintable(error));
}

void TstHostPersistence::cleanup()
{
    QKaBasic::Release();
}

void TstHostPersistence::listsAndStoresSurviveRestart()
{
    QKaCfg::AddBlackData({"wxid_b1", "wxid_b2"}, true);
    // wxid_bad is seeded black by the world; removing it here is why it is no longer black after
    // the restart.
    QKaCfg::DeleteBlackData({"wxid_bad"}, true);
    QKaCfg::AddWhiteData({"wxid_w1"}, true);
    // Passing true for black adds wxid_u2 to the blacklist, the third entry expected after the
    // restart.
    QKaBasicPrivate::DelAllRoomMember("wxid_u2", "x", kRoomA, QString(), true, true);
    {
        // The store lives in its own scope so it is gone before the restart.
        QKaUserCfg store(QStringLiteral("DODadoVuriduDuruve"));
        QVERIFY(store.Load());
        QVERIFY(store.SetUserValue("default_scheme", QJsonObject{{"scheme_name", "默认方案"}}));
        QVERIFY(store.SetUserValue("add_to_black", false));
    }
    QVERIFY(QFile::exists(m_accountDir + "/blacklist.json"));

    restartAndLogin();
    QCOMPARE(QKaCfg::BlackList(), (QStringList{"wxid_b1", "wxid_b2", "wxid_u2"}));
    // wxid_good comes from the world's seed and wxid_w1 from the call above.
    QCOMPARE(QKaCfg::WhiteList(), (QStringList{"wxid_good", "wxid_w1"}));
    QVERIFY(QKaCfg::Instance()->IsBlackUser("wxid_u2"));
    QVERIFY(!QKaCfg::IsBlackUser("wxid_bad"));

    QKaUserCfg store(QStringLiteral("DODadoVuriduDuruve"));
    QVERIFY(store.Load());
    QCOMPARE(store.GetUserValue("default_scheme").toObject().value("scheme_name").toString(), QStringLiteral("默认方案"));
    QCOMPARE(store.GetUserValue("add_to_black", true).toBool(), false);
    // A key that was never written reads back as an empty array.
    QCOMPARE(store.GetUserValue("other_schemes").toArray(), QJsonArray());
    QVERIFY(store.GetUserValue("missing", 7).toInt() == 7);

    // ClearCache forgets memory only; the next read sees what another writer stored.
    QKaUserCfg other(QStringLiteral("DODadoVuriduDuruve"));
    QVERIFY(other.SetUserValue("add_to_black", true));
    // store still answers from its memory, not from the file that other just rewrote.
    QCOMPARE(store.GetUserValue("add_to_black").toBool(), false);
    store.ClearCache();
    QCOMPARE(store.GetUserValue("add_to_black").toBool(), true);
}

void TstHostPersistence::worldSeedsListsAndAccountSettings()
{
    QVERIFY(QKaCfg::IsBlackUser("wxid_bad"));
    QVERIFY(QKaCfg::IsWhiteUser("wxid_good"));
    // Distinguishes a key the world seeds from one it does not, whatever their values.
    QVERIFY(QKaCfg::ContainsUserKey("KPPageUserCfg.is_video"));
    QVERIFY(!QKaCfg::ContainsUserKey("KPPageUserCfg.is_file"));
    QCOMPARE(QKaCfg::GetUserValue("KPPageUserCfg.is_video").toBool(), true);
    QCOMPARE(QKaCfg::GetUserValue("KPPageUserCfg.bomb_row_count").toInt(), 10);

    restartAndLogin();
    // The seeded value of 10 is still there after the restart.
    QCOMPARE(QKaCfg::GetUserValue("KPPageUserCfg.bomb_row_count").toInt(), 10);

    // A world without list keys keeps the persisted lists.
    QJsonObject scenario = world();
    scenario.remove("blacklist");
    // Added before the world is loaded again, then checked after it.
    QKaCfg::AddBlackData({"wxid_kept"});
    QVERIFY(CSimAccess::Platform()->loadWorld(scenario));
    QVERIFY(QKaCfg::IsBlackUser("wxid_kept"));
}

void TstHostPersistence::unreadableListIsKeptAside()
{
    // Logging out first means no loaded account holds the list while the file is overwritten.
    CSimAccess::Platform()->logout();
    const QByteArray garbage = "[\"wxid_a\", \"wxid_b\""; // cut short, as after a torn write
    QFile file(m_accountDir + "/blacklist.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    CSimAccess::Platform()->login(QKaUserInfo("wxid_admin", "Admin"));
    // The torn file yields an empty list and a non-empty lastError, and the login still goes
    // through.
    QVERIFY(QKaCfg::BlackList().isEmpty());
    QVERIFY(!CSimAccess::Platform()->lists().lastError().isEmpty());
    // The bad file is renamed with a "corrupt-" suffix; exactly one such copy must exist.
    const QStringList aside = QDir(m_accountDir).entryList({"blacklist.json.corrupt-*"});
    QCOMPARE(aside.size(), 1);

    QKaCfg::AddBlackData({"wxid_new"});
    // Writing a new list leaves the set-aside copy byte for byte as it was.
    QCOMPARE(readAll(m_accountDir + "/" + aside.first()), garbage);
    QCOMPARE(CJsonFile::ReadStringList(m_accountDir + "/blacklist.json"), QStringList{"wxid_new"});
}

void TstHostPersistence::userStoreWithoutLogin()
{
    CSimAccess::Platform()->logout();
    QKaUserCfg store(QStringLiteral("DODadoVuriduDuruve"));
    // With nobody logged in there is no account folder, so the store has no path and both Load and
    // SetUserValue return false.
    QVERIFY(store.FilePath().isEmpty());
    QVERIFY(!store.Load());
    QVERIFY(!store.SetUserValue("k", 1));
    // The value from the failed SetUserValue is still answered from memory.
    QCOMPARE(store.GetUserValue("k").toInt(), 1);
    QVERIFY(QKaCfg::UserDBPath().isEmpty());
    // The world's seeded lists are not visible without a login either.
    QVERIFY(!QKaCfg::IsBlackUser("wxid_bad"));
}

void TstHostPersistence::userStoreNamesStayInsideTheAccount()
{
    QKaUserCfg hostile(QStringLiteral("../../escape"));
    QVERIFY(hostile.SetUserValue("k", "v"));
    // The "../" parts are encoded into the file name, so the file lands inside the account's
    // usercfg folder and that folder holds exactly one file.
    QVERIFY(hostile.FilePath().startsWith(m_accountDir + "/usercfg/"));
    QVERIFY(QFile::exists(hostile.FilePath()));
    QVERIFY(!QFile::exists(m_root.path() + "/escape.json"));
    QCOMPARE(QDir(m_accountDir + "/usercfg").entryList(QDir::Files).size(), 1);
}

void TstHostPersistence::longNamesAreBoundedAndDistinct_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sibling"); // shares the head, differs at the end
    // Same length, differing only in the last character.
    QTest::newRow("ascii") << QString(300, QLatin1Char('a')) << QString(299, QLatin1Char('a')) + QLatin1Char('b');
    // 200 copies of one non-ASCII character against the same string with an extra "x".
    QTest::newRow("chinese") << QString(200, QChar(0x7fa4)) << QString(200, QChar(0x7fa4)) + QLatin1Char('x');
    // Each slash has to be escaped, so the encoded form grows well past the raw length and the
    // point where a long name is cut falls among escapes.
    QTest::newRow("escapes across the cut") << QStringLiteral("a/") + QString(100, QLatin1Char('/'))
                                            << QStringLiteral("a/") + QString(101, QLatin1Char('/'));
}

void TstHostPersistence::longNamesAreBoundedAndDistinct()
{
    QFETCH(QString, name);
    QFETCH(QString, sibling);
    const QString encoded = CHostStorage::encodeName(name);
    // Bounded to 145 characters and free of slashes, so it is a single path component.
    QVERIFY2(encoded.size() <= 145, qPrintable(encoded));
    QVERIFY(!encoded.contains(QLatin1Char('/')));
    QVERIFY(CHostStorage::encodeName(sibling) != encoded);
    // Encoding is repeatable: the same input gives the same output.
    QCOMPARE(CHostStorage::encodeName(name), encoded);
    // A short name keeps its plain form, which no long name can take.
    QCOMPARE(CHostStorage::encodeName(QStringLiteral("wxid_a.b")), QStringLiteral("wxid_a%2Eb"));
    // The account folder and a store inside it can be made.
    QVERIFY(QFileInfo(CHostStorage::accountDir(name)).isDir());
    // The bounded name works as a real file name inside the account folder created for the long
    // name.
    QVERIFY(CHostStorage::writeFile(CHostStorage::accountDir(name) + QLatin1Char('/') + encoded + ".json", "{}"));
}

void TstHostPersistence::userDbPathAndLogs()
{
    const QString dbPath = QKaCfg::UserDBPath();
    QCOMPARE(dbPath, m_accountDir + "/db");
    // UserDBPath leaves the db folder in place as a directory.
    QVERIFY(QFileInfo(dbPath).isDir());

    QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoomMgr::BatchKickRoom:roomId = r, member=m"));
    QKaBasic::LogError(QStringLiteral("an error line"));
    QKaBasic::LogDebug(QStringLiteral("a debug line"));
    QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] 操作"));
    // Each level lands in the account's log file with its own tag, and AddOPLog goes to a separate
    // operation log prefixed with "[OP 1]".
    QVERIFY(CHostLog::logFile().startsWith(m_accountDir));
    const QString log = QString::fromUtf8(readAll(CHostLog::logFile()));
    QVERIFY(log.contains("[INFO]") && log.contains("BatchKickRoom:roomId = r, member=m"));
    QVERIFY(log.contains("[ERROR]") && log.contains("an error line"));
    QVERIFY(log.contains("[DEBUG]") && log.contains("a debug line"));
    QVERIFY(QString::fromUtf8(readAll(CHostLog::operationLogFile())).contains(QStringLiteral("[OP 1] [自动踢人] 操作")));

    // The log folder removed behind the host's back is made again for the next line.
    QVERIFY(QDir(QFileInfo(CHostLog::logFile()).absolutePath()).removeRecursively());
    QKaBasic::LogInfo(QStringLiteral("after the folder went away"));
    QVERIFY(QString::fromUtf8(readAll(CHostLog::logFile())).contains("after the folder went away"));
}

void TstHostPersistence::dataRootFromEnvironment()
{
    QTemporaryDir other;
    // Clearing the explicit root lets the environment variable decide.
    CHostStorage::setDataRoot(QString());
    qputenv("QKA_DATA_ROOT", other.path().toUtf8());
    // The result is the cleaned form of the variable's path.
    QCOMPARE(CHostStorage::dataRoot(), QDir::cleanPath(other.path()));
    qunsetenv("QKA_DATA_ROOT");
    // With neither set, the default folder ends in "/qka-host".
    QVERIFY(CHostStorage::dataRoot().endsWith("/qka-host"));
    // Restores the root for the remaining tests, since the whole case shares one setting.
    CHostStorage::setDataRoot(m_root.path());
    QCOMPARE(CHostStorage::dataRoot(), m_root.path());
}

void TstHostPersistence::textAndJsonFiles()
{
    QTemporaryDir dir;
    // The quoted entry checks that quotes survive both the text and the JSON round trip.
    const QStringList keywords{QStringLiteral("加微信"), QStringLiteral("free money"), QStringLiteral("\"quoted\"")};

    // The "sub" folder does not exist yet in the new temporary dir; the write below still
    // succeeds.
    const QString text = dir.filePath("sub/踢人消息关键词.txt");
    QVERIFY(CTextFile::WriteListData(text, keywords));
    bool ok = false;
    QCOMPARE(CTextFile::ReadListData(text, &ok), keywords);
    QVERIFY(ok);
    // CRLF line ends read back as two plain entries with no empty trailing one.
    QVERIFY(CTextFile::WriteText(text, QStringLiteral("a\r\nb\r\n")));
    QCOMPARE(CTextFile::ReadListData(text), (QStringList{"a", "b"}));
    // A missing file sets ok to false.
    CTextFile::ReadListData(dir.filePath("none.txt"), &ok);
    QVERIFY(!ok);

    const QString json = dir.filePath("踢人消息关键词.json");
    QVERIFY(CJsonFile::WriteJsonArray(json, keywords));
    QCOMPARE(CJsonFile::ReadStringList(json, &ok), keywords);
    QVERIFY(ok);

    QVERIFY(CTextFile::WriteText(json, QStringLiteral("[\"unterminated")));
    QString error;
    // Truncated JSON gives an empty list, ok false and an error naming the file.
    QVERIFY(CJsonFile::ReadJsonArray(json, &ok, &error).isEmpty());
    QVERIFY(!ok);
    QVERIFY(error.contains(json));
    QVERIFY(CJsonFile::WriteJsonObject(json, QJsonObject{{"a", 1}}));
    // A file holding an object does not read as an array either, yet it reads fine as an object.
    CJsonFile::ReadJsonArray(json, &ok, &error);
    QVERIFY(!ok);
    QCOMPARE(CJsonFile::ReadJsonObject(json, &ok).value("a").toInt(), 1);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TstHostPersistence)
#include "tst_hostpersistence.moc"

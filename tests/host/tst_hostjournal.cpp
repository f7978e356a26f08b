/*
 * Checks the host's operation journal, which the simulated platform behind CSimAccess fills with
 * one JSON object per state-changing facade call. The data root is set once for the whole case and
 * the fixture's reset() runs before each test, so linesAreExact can compare the complete journal
 * byte for byte. One test fixes the exact serialised form of each kind of entry. The other drives
 * the facade from eight threads while a ninth prints the journal, then checks that no entry was
 * lost and that each thread's calls kept their order.
 */
#include "hostfixture.h"

#include "host/pluginid.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"
#include "host/sim/simaccess.h"

#include <QHash>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace HostFixture;

class TstHostJournal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void linesAreExact();
    void concurrentCallsKeepEveryEntryInOrder();

private:
    // Kept alive for the whole case because it is the storage data root set in initTestCase.
    QTemporaryDir m_root;
};

void TstHostJournal::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
}

void TstHostJournal::init()
{
    QString error;
    // The error text from reset() becomes the failure message, so a broken fixture reports why.
    QVERIFY2(reset(&error), qPrintable(error));
}

void TstHostJournal::cleanupTestCase()
{
    QKaBasic::Release();
}

void TstHostJournal::linesAreExact()
{
    QKaBasic::SendRoomMsg(kRoomA, QStringLiteral("{$@} 因【发链接】被警告"), {"wxid_u1"});
    QKaBasicPrivate::DelRoomMember(kRoomA, "wxid_u2", true);
    // Neither this log line nor the blacklist query below produces an entry; expected has no line
    // for them.
    QKaBasic::LogInfo("queries and diagnostics are not journalled");
    // Holds because the removal above passed true, and its journal line records "black":true.
    QVERIFY(QKaCfg::IsBlackUser("wxid_u2"));
    // Journalled with "ok":false, so a failed removal still leaves an entry.
    QKaBasicPrivate::DelRoomMemberList(kRoomC, {"wxid_u1"});
    // The null QString is written as "text":"", and the entry ends with the rooms the member was
    // removed from, here kRoomA and kRoomB.
    QKaBasicPrivate::DelAllRoomMember("wxid_u1", QStringLiteral("是黑名单用户"), kRoomB, QString(), true, true);
    QKaCfg::AddBlackData({"wxid_x", "wxid_y"}, true);
    QKaCfg::DeleteBlackData({"wxid_x"}, true);
    QKaCfg::Instance()->AddWhiteData({"wxid_z"}, true);
    QKaCfg::DeleteWhiteData({"wxid_z"}, true);
    QKaBasicPrivate::AddOPLog(1, QStringLiteral("[自动踢人] U1(wxid_u1) 因【发链接】被移出群聊：Room A"));
    // Only the text reaches the entry; the type and widget do not, and the embedded quotes come
    // out as \" in the JSON.
    QKaBasic::ShowTipMsg(QStringLiteral("上传配置信息失败，\"x\""), 1, nullptr);
    QKaBasic::PluginDoWork(CPluginId::KPBlackUserManager(), QJsonObject(), true);
    QKaBasic::Instance()->UploadKeyPoint(QStringLiteral("KPPageUserCfg.auto_remove_on"));

    const QByteArray expected = QStringLiteral(
        "{\"op\":\"SendRoomMsg\",\"room\":\"10001@chatroom\",\"text\":\"{$@} 因【发链接】被警告\",\"at\":[\"wxid_u1\"]}\n"
        "{\"op\":\"DelRoomMember\",\"room\":\"10001@chatroom\",\"member\":\"wxid_u2\",\"black\":true,\"ok\":true}\n"
        "{\"op\":\"DelRoomMemberList\",\"room\":\"10003@chatroom\",\"members\":[\"wxid_u1\"],\"ok\":false}\n"
        "{\"op\":\"DelAllRoomMember\",\"member\":\"wxid_u1\",\"reason\":\"是黑名单用户\",\"room\":\"10002@chatroom\","
        "\"text\":\"\",\"black\":true,\"flag\":true,\"rooms\":[\"10001@chatroom\",\"10002@chatroom\"]}\n"
        "{\"op\":\"AddBlackData\",\"members\":[\"wxid_x\",\"wxid_y\"]}\n"
        "{\"op\":\"DeleteBlackData\",\"members\":[\"wxid_x\"]}\n"
        "{\"op\":\"AddWhiteData\",\"members\":[\"wxid_z\"]}\n"
        "{\"op\":\"DeleteWhiteData\",\"members\":[\"wxid_z\"]}\n"
        "{\"op\":\"AddOPLog\",\"type\":1,\"text\":\"[自动踢人] U1(wxid_u1) 因【发链接】被移出群聊：Room A\"}\n"
        "{\"op\":\"ShowTipMsg\",\"text\":\"上传配置信息失败，\\\"x\\\"\"}\n"
        "{\"op\":\"PluginDoWork\",\"target\":\"KPBlackUserManager\",\"object\":{},\"flag\":true}\n"
        "{\"op\":\"UploadKeyPoint\",\"key\":\"KPPageUserCfg.auto_remove_on\"}\n").toUtf8();
    QCOMPARE(CSimAccess::Journal()->toJsonLines(), expected);

    // The object form holds the same entry.
    const QJsonObject first = CSimAccess::Journal()->entries().first();
    QCOMPARE(first.value("op").toString(), QStringLiteral("SendRoomMsg"));
    QCOMPARE(first.value("at").toArray(), QJsonArray{"wxid_u1"});
}

void TstHostJournal::concurrentCallsKeepEveryEntryInOrder()
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 50;
    QThreadPool pool;
    // Room for the eight writers and the reader, so all nine run at the same time.
    pool.setMaxThreadCount(kThreads + 1);
    for (int t = 0; t < kThreads; ++t) {
        pool.start(QRunnable::create([t] {
            for (int i = 0; i < kCalls; ++i) {
                QKaBasic::SendRoomMsg(kRoomA, QStringLiteral("%1-%2").arg(t).arg(i), {});
                QKaBasicPrivate::AddOPLog(1, QStringLiteral("%1-%2").arg(t).arg(i));
                // A query, so it adds no entry; each iteration journals exactly two lines.
                QKaBasic::IsRoomOwnerOrRoomManager(QKaBasic::LoginUserID(), kRoomA);
            }
        }));
    }
    // A reader printing the journal meanwhile.
    pool.start(QRunnable::create([] {
        for (int i = 0; i < 20; ++i)
            CSimAccess::Journal()->toJsonLines();
    }));
    pool.waitForDone();

    const QByteArray lines = CSimAccess::Journal()->toJsonLines();
    // trimmed() drops the final newline so split() yields no empty last element.
    const QList<QByteArray> split = lines.trimmed().split('\n');
    // 8 threads × 50 iterations × 2 journalled calls = 800 lines.
    QCOMPARE(split.size(), kThreads * kCalls * 2);
    QHash<QString, int> nextOf; // per thread and op: the next call number expected
    for (const QByteArray &line : split) {
        QJsonParseError error;
        const QJsonObject entry = QJsonDocument::fromJson(line, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QString op = entry.value("op").toString();
        // A text such as "3-17" splits into the thread "3" and the call number "17".
        const QStringList parts = entry.value("text").toString().split('-');
        QCOMPARE(parts.size(), 2);
        // The key joins op and thread, e.g. "AddOPLog3"; operator[] starts it at 0, so each
        // thread's calls of one op must appear as 0, 1, 2 … while threads may interleave freely.
        int &next = nextOf[op + parts.at(0)];
        QCOMPARE(parts.at(1).toInt(), next);
        ++next;
    }
    // Each SendRoomMsg reaches room A's transcript once: 8 × 50 = 400 messages.
    QCOMPARE(CSimAccess::Platform()->transcript(kRoomA).size(), kThreads * kCalls);
}

QTEST_GUILESS_MAIN(TstHostJournal)
#include "tst_hostjournal.moc"

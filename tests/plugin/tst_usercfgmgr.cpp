// The event hub: routing of the host's events, the removal command and its safe form, and the
// automatic plan for new rooms. Real host library, real server, real manager.
#include "pluginenv.h"

#include "advance/advancechatroommgr.h"
#include "host/hostlog.h"
#include "host/httpmgr.h"
#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/qkachatroominfo.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"
#include "plugin/usercfgmgr.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace PluginEnv;

namespace {
// A room that no seeded plan lists at first; newRoomJoinsAutoPlan adds it to the host and expects
// the automatic plan to take it in.
const QString kRoomC = QStringLiteral("10003@chatroom");
// The keyword that plan P1's rule checks, so any text containing it in a room of P1 counts as a
// violation and leads to a removal, as with "buy spamword" in startTwiceDeliversOnce.
const QString kSpam = QStringLiteral("spamword");

// Builds a plan body for Seed: the name, the rooms as one string, and an enabled only_move rule
// whose keyword check is on and holds kSpam.
QJsonObject plan(const QString &name, const QString &rooms)
{
    return {{"name", name},
            {"room_wxids", rooms},
            {"only_move", QJsonObject{{"open", true}, {"keyword_open", true}, {"keywords", kSpam}}}};
}

// The server's global setting; the rule model reads it only with "is_insert_black" present.
QJsonObject setting(const QString &autoAddPlanId)
{
    // With "@P1" (initTestCase), newRoomJoinsAutoPlan expects AutoAddPlanID to come back as the id
    // Seed gave P1, so Seed has to resolve the name; the other values are passed through
    // unchanged.
    return {{"is_insert_black", 0}, {"url_white", ""}, {"app_white", ""}, {"AutoAddPlanID", autoAddPlanId},
            {"publicwxid_list", ""}};
}

// Collects the member of every DelRoomMember journal entry in journal order, keeping duplicates so
// the tests can count repeated removals of one member.
QStringList removedMembers()
{
    QStringList ids;
    const QList<QJsonObject> entries = Entries(QStringLiteral("DelRoomMember"));
    for (const QJsonObject &entry : entries)
        ids.append(entry.value("member").toString());
    return ids;
}

CSimPlatform *platform()
{
    return CSimAccess::Platform();
}
}

// Each case starts from init: hub stopped, analyses idle and the world reloaded, so the journal is
// empty and the hub must be started by the case itself.
class TestUserCfgMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startTwiceDeliversOnce();
    void stoppedHubDeliversNothing();
    void commandTextInRoomIsRoomMessage();
    void leaveMissedWhileStoppedIsForgotten();
    void removalCommand_data();
    void removalCommand();
    void refusedCommandIsLogged();
    void newRoomJoinsAutoPlan();
    void newRoomWithoutUsableAutoPlan_data();
    void newRoomWithoutUsableAutoPlan();

private:
    // Waits for the configuration first, then the plans, giving each up to 20 s; the spy exists
    // before each call so a signal emitted during the call is still caught; returns false on
    // either timeout.
    bool loadManager();
    // A violating room message from a marker member; once its removal shows, the messages sent
    // before it were handed to the analysis, and once that is idle they were handled too.
    void sendMarkerAndWait(const QString &memberId);

    CEnv m_env;
    // Maps each seeded plan name to the id the server assigned, as filled by Seed in initTestCase.
    QHash<QString, QString> m_planIds;
};

// Seeds the server with plan P1 over kRoomA and a global setting that names P1 as the automatic
// plan, then loads the manager once for all cases.
void TestUserCfgMgr::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    QVERIFY2(m_env.Seed({plan("P1", kRoomA)}, setting("@P1"), &m_planIds, &error), qPrintable(error));
    QVERIFY(loadManager());
}

void TestUserCfgMgr::init()
{
    // Stopping the hub first means no new event can start an analysis while the next line waits
    // for the running ones to finish.
    CUserCfgMgr::Instance()->StopWork();
    // Nothing of the previous case may land in this one's fresh world.
    QVERIFY(CAdvanceChatRoomMgr::Instance()->WaitUntilIdle(20000));
    QVERIFY(m_env.ReloadWorld());
}

void TestUserCfgMgr::cleanupTestCase()
{
    // The hub is released before the manager that it hands room messages to.
    CUserCfgMgr::Release();
    CAdvanceChatRoomMgr::Release();
}

bool TestUserCfgMgr::loadManager()
{
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    QSignalSpy cfg(mgr, &CAdvanceChatRoomMgr::SgnGetCfgFinished);
    mgr->InitCfg();
    if (!cfg.wait(20000))
        return false;
    QSignalSpy plans(mgr, &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    mgr->InitPlans();
    return plans.wait(20000);
}

void TestUserCfgMgr::sendMarkerAndWait(const QString &memberId)
{
    // The marker goes to kRoomA, which P1 watches, so its removal is polled for up to 20 s.
    QVERIFY(platform()->receiveText(kRoomA, memberId, kSpam));
    QTRY_VERIFY_WITH_TIMEOUT(removedMembers().contains(memberId), 20000);
    // Analyses run in parallel: an earlier message may still be judged after the marker.
    QVERIFY(CAdvanceChatRoomMgr::Instance()->WaitUntilIdle(20000));
}

void TestUserCfgMgr::startTwiceDeliversOnce()
{
    CUserCfgMgr *hub = CUserCfgMgr::Instance();
    // The second start must not register a second delivery path; the counts below would double if
    // it did.
    hub->StartWork();
    hub->StartWork();

    // One-to-one: the hub itself acts, at once.
    QVERIFY(platform()->receivePrivate("wxid_mgr", "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"));
    QCOMPARE(removedMembers(), QStringList{"wxid_u1"});
    QCOMPARE(Entries("AddOPLog").size(), 1);

    // Room message: handed to the manager once, so one analysis and one removal.
    QVERIFY(platform()->receiveText(kRoomA, "wxid_u2", "buy " + kSpam));
    // The marker is used because the earlier message may still be analysed; waiting on it makes
    // the count below final.
    sendMarkerAndWait("wxid_friend");
    QCOMPARE(removedMembers().count("wxid_u2"), 1);
}

void TestUserCfgMgr::stoppedHubDeliversNothing()
{
    CUserCfgMgr *hub = CUserCfgMgr::Instance();
    hub->StartWork();
    // Starting then stopping leaves the hub deaf; none of the three events below may write a
    // removal, a log or anything else to the journal.
    hub->StopWork();

    QVERIFY(platform()->receivePrivate("wxid_mgr", "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"));
    QVERIFY(platform()->receiveText(kRoomA, "wxid_u2", kSpam));
    QVERIFY(platform()->join(kRoomA, {QKaRoomMemInfo("wxid_new", "New")}));
    QCOMPARE(JournalSize(), 0);

    // Work again: only what arrives from now on counts.
    hub->StartWork();
    // Only the marker is removed, which shows that the room message received while stopped was
    // dropped rather than replayed.
    sendMarkerAndWait("wxid_friend");
    QCOMPARE(removedMembers(), QStringList{"wxid_friend"});
}

void TestUserCfgMgr::commandTextInRoomIsRoomMessage()
{
    CUserCfgMgr::Instance()->StartWork();
    // Command text posted in a room is not treated as a command; the hub passes it to the manager
    // like any other room message.
    QVERIFY(platform()->receiveText(kRoomA, "wxid_mgr", "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"));
    sendMarkerAndWait("wxid_u2");
    QCOMPARE(removedMembers(), QStringList{"wxid_u2"});
    // At most the marker's removal may be logged, and no log may use the wording that command
    // removals use in removalCommand.
    QVERIFY(Entries("AddOPLog").size() <= 1);
    for (const QJsonObject &entry : Entries("AddOPLog"))
        QVERIFY(!entry.value("text").toString().contains(QStringLiteral("通过指令")));
}

void TestUserCfgMgr::leaveMissedWhileStoppedIsForgotten()
{
    CUserCfgMgr *hub = CUserCfgMgr::Instance();
    hub->StartWork();
    QVERIFY(platform()->receiveText(kRoomA, "wxid_u2", kSpam));
    // Waiting for idle instead of polling the journal works because the first removal is already
    // recorded once the analysis is done.
    QVERIFY(CAdvanceChatRoomMgr::Instance()->WaitUntilIdle(20000));
    QCOMPARE(removedMembers(), QStringList{"wxid_u2"});

    // The host's word that the member left arrives while nobody listens; they come back.
    hub->StopWork();
    // Delivers the queued host events while the hub is stopped, so the leave notice for wxid_u2 is
    // consumed and never seen by the hub.
    QCoreApplication::sendPostedEvents();
    QVERIFY(platform()->join(kRoomA, {QKaRoomMemInfo("wxid_u2", "U2")}));
    QCoreApplication::sendPostedEvents();

    hub->StartWork();
    QVERIFY(platform()->receiveText(kRoomA, "wxid_u2", kSpam));
    // A second removal is expected: missing the leave notice must not leave stale state that
    // blocks a new violation by the returning member.
    QTRY_COMPARE_WITH_TIMEOUT(removedMembers().count("wxid_u2"), 2, 20000);
}

// An empty removedRoom means the command must be refused; black is the expected blacklist state of
// removedMember afterwards.
void TestUserCfgMgr::removalCommand_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("removedRoom"); // empty: nothing happens
    QTest::addColumn<QString>("removedMember");
    QTest::addColumn<bool>("black");

    const QString a = kRoomA;
    const QString b = kRoomB;
    // The uid "%20wxid_u1%20" decodes to padded text that is trimmed to wxid_u1; addtobalck=1 is
    // the only value that blacklists, as the next four rows with 0, absent, "true" and "01" show.
    QTest::newRow("manager of the room, blacklist, uid trimmed")
        << "wxid_mgr" << 1 << "vr://deleteroommember?uid=%20wxid_u1%20&rid=10001@chatroom&addtobalck=1" << a
        << "wxid_u1" << true;
    QTest::newRow("addtobalck 0") << "wxid_mgr" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom&addtobalck=0"
                                  << a << "wxid_u1" << false;
    QTest::newRow("addtobalck absent") << "wxid_mgr" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom" << a
                                       << "wxid_u1" << false;
    QTest::newRow("addtobalck true") << "wxid_mgr" << 1
                                     << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom&addtobalck=true" << a
                                     << "wxid_u1" << false;
    QTest::newRow("addtobalck 01") << "wxid_mgr" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom&addtobalck=01"
                                   << a << "wxid_u1" << false;
    QTest::newRow("owner of the room") << "wxid_owner" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10002@chatroom" << b
                                       << "wxid_u1" << false;
    QTest::newRow("white-listed friend") << "wxid_good" << 1
                                         << "vr://deleteroommember?uid=wxid_u2&rid=10001@chatroom&addtobalck=1" << a
                                         << "wxid_u2" << true;
    // Only the first line is read, so the second line's blacklisting removal of wxid_u2 never
    // happens.
    QTest::newRow("second line ignored")
        << "wxid_mgr" << 1
        << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom\nvr://deleteroommember?uid=wxid_u2&rid=10001@chatroom&addtobalck=1"
        << a << "wxid_u1" << false;

    // From here on every row is refused: wrong sender or room, scheme with different case, leading
    // text, other command, non-text type 49, or a protected target.
    QTest::newRow("unauthorised friend") << "wxid_friend" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"
                                         << QString() << QString() << false;
    QTest::newRow("manager of another room") << "wxid_mgr" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10002@chatroom"
                                             << QString() << QString() << false;
    QTest::newRow("not a friend") << "wxid_u2" << 1 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"
                                  << QString() << QString() << false;
    QTest::newRow("capital scheme") << "wxid_mgr" << 1 << "VR://deleteroommember?uid=wxid_u1&rid=10001@chatroom"
                                    << QString() << QString() << false;
    QTest::newRow("text before the link") << "wxid_mgr" << 1 << " vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"
                                          << QString() << QString() << false;
    QTest::newRow("other command") << "wxid_mgr" << 1 << "vr://addroommember?uid=wxid_u1&rid=10001@chatroom"
                                   << QString() << QString() << false;
    QTest::newRow("not a text") << "wxid_mgr" << 49 << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"
                                << QString() << QString() << false;
    QTest::newRow("against the account") << "wxid_owner" << 1 << "vr://deleteroommember?uid=wxid_admin&rid=10002@chatroom"
                                         << QString() << QString() << false;
    QTest::newRow("against the owner") << "wxid_good" << 1 << "vr://deleteroommember?uid=wxid_owner&rid=10002@chatroom"
                                       << QString() << QString() << false;
    QTest::newRow("against a white-listed member")
        << "wxid_mgr" << 1 << "vr://deleteroommember?uid=wxid_u3&rid=10001@chatroom&addtobalck=1" << QString()
        << QString() << false;
}

// The message is sent as a private message (empty room), with the sender, type and text taken from
// the row.
void TestUserCfgMgr::removalCommand()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, removedRoom);
    QFETCH(QString, removedMember);
    QFETCH(bool, black);

    CUserCfgMgr::Instance()->StartWork();
    QVERIFY(platform()->receiveRaw(QString(), sender, type, text));

    if (removedRoom.isEmpty()) {
        // A refusal writes neither a removal nor a log entry to the journal.
        QCOMPARE(JournalSize(), 0);
        return;
    }
    const QList<QJsonObject> removals = Entries("DelRoomMember");
    QCOMPARE(removals.size(), 1);
    QCOMPARE(removals.first().value("room").toString(), removedRoom);
    QCOMPARE(removals.first().value("member").toString(), removedMember);
    QCOMPARE(removals.first().value("black").toBool(), black);
    QVERIFY(removals.first().value("ok").toBool());
    // The host configuration's blacklist has to agree with the flag the removal was recorded with.
    QCOMPARE(QKaCfg::IsBlackUser(removedMember), black);

    const QList<QJsonObject> logs = Entries("AddOPLog");
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().value("type").toInt(), 1);
    // The log names the removed member and the sender by nickname and user name, and the room by
    // nickname.
    const QString expected = QStringLiteral("%1(%2) 被好友 %3(%4)通过指令移除群聊： %5")
                                 .arg(QKaBasic::NickName(removedMember), QKaBasic::UserName(removedMember),
                                      QKaBasic::NickName(sender), QKaBasic::UserName(sender),
                                      QKaBasic::NickName(removedRoom));
    QCOMPARE(logs.first().value("text").toString(), expected);
}

// A refusal leaves the journal empty but writes a line to the host log; the test reads the latest
// such line.
void TestUserCfgMgr::refusedCommandIsLogged()
{
    CUserCfgMgr::Instance()->StartWork();
    QVERIFY(platform()->receivePrivate("wxid_friend", "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom"));
    QCOMPARE(JournalSize(), 0);
    QFile log(CHostLog::logFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const int at = text.lastIndexOf(QStringLiteral("refused removal command"));
    QVERIFY(at >= 0);
    // Only the text from the last match up to the next newline is checked, so older lines in the
    // same file cannot satisfy the checks.
    const QString line = text.mid(at).section(QLatin1Char('\n'), 0, 0);
    QVERIFY(line.contains("wxid_friend"));
    QVERIFY(line.contains(kRoomA));
    // The refused line names the sender and room but must not contain the target's id.
    QVERIFY(!line.contains("wxid_u1"));
}

void TestUserCfgMgr::newRoomJoinsAutoPlan()
{
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    CUserCfgMgr::Instance()->StartWork();
    // Precondition: the automatic plan is P1 and it lists only kRoomA.
    QCOMPARE(mgr->GetGlobalSetting().AutoAddPlanID, m_planIds.value("P1"));
    QCOMPARE(mgr->GetRoomListByPlanName("P1"), QStringList{kRoomA});

    QKaChatRoomInfo room(kRoomC, "Room C", "wxid_admin");
    room.AddMember(QKaRoomMemInfo("wxid_admin", "Admin"));
    QVERIFY(platform()->addRoom(room));
    // The plan update runs in the background, so the room list is polled; the next line waits
    // until the HTTP requests it queued are done so the zero checks below mean something.
    QTRY_COMPARE_WITH_TIMEOUT(mgr->GetRoomListByPlanName("P1"), (QStringList{kRoomA, kRoomC}), 20000);
    QTRY_COMPARE(CHttpMgr::PendingTaskCountAll(), 0);

    // A room already in the plan sends nothing and stays once.
    CUserCfgMgr::Instance()->OnNewRoom(kRoomC);
    QCOMPARE(CHttpMgr::PendingTaskCountAll(), 0);
    CUserCfgMgr::Instance()->OnNewRoom(QString());
    QCOMPARE(CHttpMgr::PendingTaskCountAll(), 0);
    QCOMPARE(mgr->GetRoomListByPlanName("P1"), (QStringList{kRoomA, kRoomC}));

    // The plan holds it on the server too: a fresh load sees it.
    QVERIFY(loadManager());
    QCOMPARE(mgr->GetRoomListByPlanName("P1"), (QStringList{kRoomA, kRoomC}));
}

// Three AutoAddPlanID values that cannot be used: empty, a number with no plan behind it, and a
// non-number.
void TestUserCfgMgr::newRoomWithoutUsableAutoPlan_data()
{
    QTest::addColumn<QString>("autoAddPlanId");
    QTest::newRow("none") << QString();
    QTest::newRow("unknown plan") << QStringLiteral("987654");
    QTest::newRow("not a number") << QStringLiteral("P1");
}

void TestUserCfgMgr::newRoomWithoutUsableAutoPlan()
{
    QFETCH(QString, autoAddPlanId);
    QHash<QString, QString> ids;
    QString error;
    // Reseeds the server with no plans and this setting, which changes the state that later cases
    // would see; this case is declared last, so Qt runs it after all the others.
    QVERIFY2(m_env.Seed({}, setting(autoAddPlanId), &ids, &error), qPrintable(error));
    QVERIFY(loadManager());
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    QCOMPARE(mgr->GetGlobalSetting().AutoAddPlanID, autoAddPlanId);
    const QStringList before = mgr->GetRoomListByPlanName("P1");

    CUserCfgMgr::Instance()->StartWork();
    QKaChatRoomInfo room(QStringLiteral("10099@chatroom"), "Room Z", "wxid_admin");
    room.AddMember(QKaRoomMemInfo("wxid_admin", "Admin"));
    QVERIFY(platform()->addRoom(room));
    // Checked at once rather than polled: adding the room must not queue any request, and P1's
    // list stays as it was.
    QCOMPARE(CHttpMgr::PendingTaskCountAll(), 0);
    QCOMPARE(mgr->GetRoomListByPlanName("P1"), before);
}

QTEST_MAIN(TestUserCfgMgr)
#include "tst_usercfgmgr.moc"

// The manager's events, enforcers, removal queue, warnings and violation records.
#include "mgrfixture.h"

#include "http/addviolationrecord.h"
#include "testpictures.h"

#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>

using namespace MgrFixture;

namespace {

// Writes a PNG holding a QR code of the fixed invite link to `file` and returns false if that
// fails, so callers wrap it in QVERIFY. newcomersPictureIsReadWithQrRuleOff compares this same
// link with the `qr_text` evidence, so the two strings must change together.
bool writeQrPicture(const QString &file)
{
    return TestPictures::WriteQrPng(file, QStringLiteral("https://u.wechat.com/invite"));
}

// Builds a punishment map with only the OnlyRemove mode, switched on and matching the given
// keywords, one per line. With empty keywords, keyword_open is false, so only the message checks
// themselves can lead to that removal.
PunishmentMap removeOn(const QString &keywords)
{
    return PunishmentMap{{OnlyRemove, keywordPunishment(keywords)}};
}

// Builds a rule that differs from the default only in its QR-code setting. The tests pass
// OnlyRemove to make a QR picture lead to removal, and 0 where the QR check is meant to be off.
ViolationRuleCfg qrRule(int mode)
{
    ViolationRuleCfg rule;
    rule.qr_code_config = mode;
    return rule;
}

// Members of each DelRoomMember journal entry, in the order the simulated host recorded them.
// Batch removals are journaled as DelRoomMemberList, so they do not appear here.
QStringList removedMembers()
{
    return journalTexts(QStringLiteral("DelRoomMember"), QStringLiteral("member"));
}

// Counts the rows of warning_times for `wxid` through the separate "tst_warnings" connection,
// which only warningSlotKeepsListAndDatabase opens. If that connection is missing, the query fails
// and 0 is returned. When `count` is given, it receives warning_time of the last row read, so it
// means something only when exactly one row matches.
int warningRows(const QString &wxid, int *count = nullptr)
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("tst_warnings"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select warning_time from warning_times where wxid = ?"));
    query.addBindValue(wxid);
    int rows = 0;
    if (query.exec()) {
        while (query.next()) {
            ++rows;
            if (count)
                *count = query.value(0).toInt();
        }
    }
    return rows;
}

} // namespace

// Each private slot is one test. init runs before every test and resets the manager, the simulated
// world, the journal and the account's plans on the server, so no test sees another's plans or
// journal entries.
class TstAdvanceChatRoomMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void messageOfRoomInNoPlanIsIgnored();
    void systemMessageCreatesTheRoomOnly();
    void pictureWithQrRuleOffStartsNoTask();
    void pictureWaitsForItsFile();
    void roomInTwoPlansFollowsTheFirst();
    void joinsInRoomWithoutPlanReachTheDefaultRoom();
    void memberEventsWithoutRoomOrModeDoNothing();
    void roomsFollowRenameDeleteAndClear();
    void trialSwitchedOffEnforcesFromThenOn();
    void joinsSurviveARestart();
    void newcomersPictureIsReadWithQrRuleOff();
    void messageABurstActedOnCountsAcrossRooms();

    void removalQueueOneRoomPerTickInOrder();
    void removalQueueReplacesARoomsList();
    void removalQueueSurvivesClear();

    void warningSlotKeepsListAndDatabase();
    void recordFromPoolThreadIsSentFromGuiThread();
    void invalidRecordIsNotSent();
    void recordFailureShowsTip();

private:
    // Holds the picture files the simulated platform reads; the directory lives for the whole run.
    QTemporaryDir m_dir;
    // Server and manager environment shared by all tests; it is set up once in initTestCase.
    CMgrEnv m_env;
};

// Starts the in-process server and logs the account in; on failure the run stops and shows the
// error text.
void TstAdvanceChatRoomMgr::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstAdvanceChatRoomMgr::init()
{
    // Restores the real server address before Reset, because DeleteServerPlans inside Reset needs
    // working transport and an earlier test may have broken it.
    QVERIFY(m_env.Mend());
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

// Lets outstanding requests finish before the singletons are released. The deferred-delete flush
// then processes deleteLater calls still pending before the application exits.
void TstAdvanceChatRoomMgr::cleanupTestCase()
{
    settle();
    CAdvanceChatRoomMgr::Release();
    CRemoveMemberCfgDb::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstAdvanceChatRoomMgr::messageOfRoomInNoPlanIsIgnored()
{
    // The plan covers only kRoom1, so kRoom2 below is outside every plan.
    QVERIFY(addPlan("P-none", {kRoom1}, removeOn("广告")));
    mgr()->OnRecvRoomMsg(text(kRoom2, "wxid_u1", "广告"));
    QVERIFY(settle());
    QVERIFY(!probe().HasRoom(kRoom2));
    QVERIFY(removedMembers().isEmpty());

    // The same words in the plan's room are punished: the plan is in force.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "广告"));
    // Same keyword, but in the plan's room: the enforcer is created on this first message and
    // removes the sender.
    QVERIFY(settle());
    QVERIFY(probe().HasRoom(kRoom1));
    QCOMPARE(removedMembers(), QStringList{"wxid_u1"});
}

// A join notice whose text contains the plan's keyword is still not punished, with or without a
// sender. The system message only makes the room's enforcer exist.
void TstAdvanceChatRoomMgr::systemMessageCreatesTheRoomOnly()
{
    QVERIFY(addPlan("P-sys", {kRoom1}, removeOn("加入")));
    const QKaRecvMsg msg = receive([](CSimPlatform *p) { return p->receiveSystem(kRoom1, "\"U1\"加入了群聊"); });
    QVERIFY(msg.IsSysMsg());
    // A copy with a sender set shows that a sender id alone does not turn a system message into a
    // member message.
    QKaRecvMsg withSender = msg;
    withSender.SetSendUserId("wxid_u1");
    mgr()->OnRecvRoomMsg(msg);
    mgr()->OnRecvRoomMsg(withSender);
    QVERIFY(settle());
    QVERIFY(probe().HasRoom(kRoom1));
    QVERIFY(removedMembers().isEmpty());
    QVERIFY(m_env.Violations().isEmpty());
}

// With the default rule, neither picture queues an image task, and nothing at all reaches the
// journal.
void TstAdvanceChatRoomMgr::pictureWithQrRuleOffStartsNoTask()
{
    const QString file = m_dir.filePath("qr-off.png");
    QVERIFY(writeQrPicture(file));
    QVERIFY(addPlan("P-qroff", {kRoom1}, removeOn("x")));
    // The last argument is the delay before the picture is saved; pictureWaitsForItsFile passes a
    // day there instead, so its file is saved only when the test does it.
    const QKaRecvMsg msg = receive([&](CSimPlatform *p) { return !p->receiveImage(kRoom1, "wxid_u1", file, 0).isEmpty(); });
    QCOMPARE(msg.type, 3);
    // The blacklisted sender would be removed by any analysis that ran.
    QKaRecvMsg fromBlacklisted = msg;
    fromBlacklisted.SetSendUserId("wxid_bad");
    mgr()->OnRecvRoomMsg(msg);
    mgr()->OnRecvRoomMsg(fromBlacklisted);
    QVERIFY(settle());
    QCOMPARE(probe().PendingImageTaskCount(), 0);
    QCOMPARE(journal()->size(), 0);
}

// Two messages share one image key and wait until that key is saved. The save of an unrelated key
// changes nothing, and saving the real key releases both tasks.
void TstAdvanceChatRoomMgr::pictureWaitsForItsFile()
{
    const QString file = m_dir.filePath("qr.png");
    QVERIFY(writeQrPicture(file));
    QVERIFY(addPlan("P-qr", {kRoom1}, removeOn("x"), qrRule(OnlyRemove)));
    // Saved only when the test says so.
    QString key;
    const QKaRecvMsg msg = receive([&](CSimPlatform *p) {
        key = p->receiveImage(kRoom1, "wxid_u1", file, 24 * 60 * 60 * 1000);
        return !key.isEmpty();
    });
    QCOMPARE(msg.image(), key);
    QKaRecvMsg sameKey = msg;
    sameKey.SetSendUserId("wxid_u2");
    mgr()->OnRecvRoomMsg(msg);
    mgr()->OnRecvRoomMsg(sameKey);
    QVERIFY(settle());
    // Both tasks are queued under one key: the second message adds a task rather than replacing
    // the first.
    QCOMPARE(probe().PendingImageTaskCount(), 2);
    QVERIFY(removedMembers().isEmpty());

    mgr()->OnImageSaved(QStringLiteral("another-key"));
    QCOMPARE(probe().PendingImageTaskCount(), 2);

    QString error;
    // The file is written before OnImageSaved is called, so the released analyses find it on disk.
    QVERIFY2(platform()->images().save(key, &error), qPrintable(error));
    mgr()->OnImageSaved(key);
    // The tasks are released inside OnImageSaved itself: the count is already 0 before any event
    // processing.
    QCOMPARE(probe().PendingImageTaskCount(), 0);
    QVERIFY(settle());
    // Both found the QR code: the file was there when they ran.
    QStringList removed = removedMembers();
    removed.sort();
    QCOMPARE(removed, (QStringList{"wxid_u1", "wxid_u2"}));
    QCOMPARE(m_env.Violations().size(), 2);
}

// kRoom1 is in both plans. The manager answers with the first plan in GetAllPlans iteration order
// that lists the room, so the test computes `expected` the same way instead of naming a plan.
void TstAdvanceChatRoomMgr::roomInTwoPlansFollowsTheFirst()
{
    QVERIFY(addPlan("P-first", {kRoom1, kRoom2}, removeOn("甲")));
    QVERIFY(addPlan("P-second", {kRoom1}, removeOn("乙")));
    CPlanViolationCfg found;
    QVERIFY(mgr()->GetPlanViolationCfgByRoomID(kRoom1, &found));
    QString expected;
    const QHash<QString, CPlanViolationCfg> plans = mgr()->GetAllPlans();
    // The loop stops at the first plan whose room list contains kRoom1.
    for (auto it = plans.cbegin(); it != plans.cend() && expected.isEmpty(); ++it) {
        if (it.value().GetRoomList().contains(kRoom1))
            expected = it.key();
    }
    QCOMPARE(found.GetPlanName(), expected);
    QCOMPARE(mgr()->GetPlanNameByRoomId(kRoom1), expected);

    // Each plan's own word: the other plan's word must not trigger anything in kRoom1.
    const QString ownWord = expected == "P-first" ? "甲" : "乙";
    const QString otherWord = expected == "P-first" ? "乙" : "甲";
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", otherWord));
    QVERIFY(settle());
    QVERIFY(removedMembers().isEmpty());
    // The enforcer created by that first message holds the winning plan.
    QCOMPARE(probe().RoomPlan(kRoom1)->PlanName(), expected);
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u2", ownWord));
    QVERIFY(settle());
    QCOMPARE(removedMembers(), QStringList{"wxid_u2"});
    const QJsonArray records = m_env.Violations();
    QCOMPARE(records.size(), 1);
    // The server's record names the winning plan as well.
    QCOMPARE(records.at(0).toObject().value("plan_name").toString(), expected);
}

// kRoom2 is in no plan. A blacklisted joiner is still removed, by the default-room enforcer, which
// has no plan.
void TstAdvanceChatRoomMgr::joinsInRoomWithoutPlanReachTheDefaultRoom()
{
    QVERIFY(addPlan("P-join", {kRoom1}));
    QString error;
    const QKaRoomMemInfo joiner("wxid_bad", "Bad");
    // Leaving and joining on the platform makes the simulated room match the event.
    // sendPostedEvents delivers the platform's queued notifications before the journal is cleared,
    // so only the manager's actions remain.
    QVERIFY2(platform()->leave(kRoom2, {"wxid_bad"}, &error), qPrintable(error));
    QVERIFY2(platform()->join(kRoom2, {joiner}, &error), qPrintable(error));
    QCoreApplication::sendPostedEvents();
    journal()->clear();

    // The event is handled synchronously: the removal is journaled without any settle.
    mgr()->OnRoomMemChange({"wxid_bad"}, kRoom2, 1);
    QVERIFY(!probe().HasRoom(kRoom2));
    QVERIFY(probe().DefaultRoom());
    QCOMPARE(probe().DefaultRoom()->RoomId(), kRoom2);
    QVERIFY(!probe().DefaultRoom()->Plan());
    QCOMPARE(removedMembers(), QStringList{"wxid_bad"});
    QCOMPARE(journalTexts("DelRoomMember", "room"), QStringList{kRoom2});
}

void TstAdvanceChatRoomMgr::memberEventsWithoutRoomOrModeDoNothing()
{
    QVERIFY(addPlan("P-mem", {kRoom1}));
    // An empty room id and a mode of 0 are both ignored; neither creates an enforcer or a journal
    // entry.
    mgr()->OnRoomMemChange({"wxid_bad"}, QString(), 1);
    mgr()->OnRoomMemChange({"wxid_bad"}, kRoom1, 0);
    QVERIFY(!probe().HasRoom(kRoom1));
    QCOMPARE(journal()->size(), 0);
    // Member information of a room in no plan is not looked at.
    mgr()->OnRoomMemInfo(kRoom2, {});
    QVERIFY(!probe().HasRoom(kRoom2));
    // Even an empty member list creates the enforcer, because kRoom1 is in a plan.
    mgr()->OnRoomMemInfo(kRoom1, {});
    QVERIFY(probe().HasRoom(kRoom1));
}

void TstAdvanceChatRoomMgr::roomsFollowRenameDeleteAndClear()
{
    QVERIFY(addPlan("P-old", {kRoom1}, removeOn("旧词")));
    // A harmless message, only to create kRoom1's enforcer under P-old.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u3", "hello"));
    QVERIFY(settle());
    QCOMPARE(probe().RoomPlan(kRoom1)->PlanName(), QStringLiteral("P-old"));

    QVERIFY(mgr()->UpdatePlanName("P-old", "P-new"));
    QVERIFY(settle());
    // The rename reaches the existing enforcer without a new message.
    QCOMPARE(probe().RoomPlan(kRoom1)->PlanName(), QStringLiteral("P-new"));
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "旧词"));
    QVERIFY(settle());
    const QJsonArray records = m_env.Violations();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).toObject().value("plan_name").toString(), QStringLiteral("P-new"));

    mgr()->DeletePlanByPlanName("P-new");
    QVERIFY(settle());
    // After the deletion the enforcer is kept but has no plan.
    QVERIFY(!probe().RoomPlan(kRoom1));
    QVERIFY(!mgr()->IsRoomInPlan(kRoom1));
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u2", "旧词"));
    QVERIFY(settle());
    // Only the removal from before the deletion: wxid_u2's keyword after it went unpunished.
    QCOMPARE(removedMembers(), QStringList{"wxid_u1"});

    // Back in a plan: the same enforcer takes the new plan.
    QVERIFY(addPlan("P-again", {kRoom1}, removeOn("新词")));
    QCOMPARE(probe().RoomPlan(kRoom1)->PlanName(), QStringLiteral("P-again"));
    // Clear drops every enforcer and every plan the manager holds.
    mgr()->Clear();
    QCOMPARE(probe().RoomCount(), 0);
    QVERIFY(mgr()->GetAllPlans().isEmpty());
}

// A plan on trial only records; once its trial is switched off the same rule removes, from the
// next message on, without reloading anything.
void TstAdvanceChatRoomMgr::trialSwitchedOffEnforcesFromThenOn()
{
    QVERIFY(addPlan("P-trial", {kRoom1}, removeOn("广告")));
    // Copies the plan's current options, changes only trial and warning_days, and saves them with
    // the same punishments and a default rule.
    const auto saveTrial = [](int trial) {
        PlanOptions options = mgr()->GetPlanByName(QStringLiteral("P-trial")).GetOptions();
        options.trial = trial;
        options.warning_days = 7;
        QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
        mgr()->SaveViolationRuleCfgByPlanName(QStringLiteral("P-trial"), removeOn("广告"), ViolationRuleCfg(), &options);
        return settle() && saved.count() == 1;
    };
    // One spy across both phases, so counts and `last()` cover the trial record and then the
    // enforced one.
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    QVERIFY(saveTrial(1));
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "广告"));
    QVERIFY(settle());
    QVERIFY(removedMembers().isEmpty());
    QVERIFY(journalTexts(QStringLiteral("SendRoomMsg")).isEmpty());
    // On trial the record is still stored; would_punish tells which mode would have acted.
    QCOMPARE(stored.count(), 1);
    QCOMPARE(stored.last().first().value<ViolationRecord>().is_trial, 1);
    QCOMPARE(stored.last().first().value<ViolationRecord>().would_punish, int(OnlyRemove));

    QVERIFY(saveTrial(0));
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u2", "广告"));
    QVERIFY(settle());
    QCOMPARE(removedMembers(), QStringList{"wxid_u2"});
    QCOMPARE(stored.count(), 2);
    QCOMPARE(stored.last().first().value<ViolationRecord>().is_trial, 0);
    // The plan's warning window travels with each record.
    QCOMPARE(stored.last().first().value<ViolationRecord>().warning_days, 7);
    // Body is the JSON sent to the server, so the window is checked on the wire and not only in
    // the struct.
    QCOMPARE(CAddViolationRecord::Body(stored.last().first().value<ViolationRecord>()).value("warning_days").toInt(), 7);
}

// The joins are in the rule database: after a restart a newcomer's link is still punished,
// an older member's is not.
void TstAdvanceChatRoomMgr::joinsSurviveARestart()
{
    // The joins are kept in the rule database, so it must be open before the join below.
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    // Empty keywords leave the keyword check off; any removal here comes from the newcomer rule.
    const PunishmentMap removeMode{{OnlyRemove, keywordPunishment(QString())}};
    QVERIFY(addPlan("P-newcomers", {kRoom1}, removeMode));
    PlanOptions options = mgr()->GetPlanByName(QStringLiteral("P-newcomers")).GetOptions();
    options.newcomer_hours = 24;
    options.newcomer_mode = OnlyRemove;
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    mgr()->SaveViolationRuleCfgByPlanName(QStringLiteral("P-newcomers"), removeMode, ViolationRuleCfg(), &options);
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);

    // The member joins on the platform and the manager is told, which stores the join time.
    QVERIFY(platform()->join(kRoom1, {QKaRoomMemInfo("wxid_new", "New")}));
    mgr()->OnRoomMemChange({"wxid_new"}, kRoom1, 1);
    QVERIFY(settle());

    // A simulated restart: the manager state is cleared, the database closed and reopened, and the
    // settings and plans are loaded again.
    mgr()->Clear();
    CRemoveMemberCfgDb::Release();
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    mgr()->InitCfg();
    mgr()->InitPlans();
    QVERIFY(settle());
    // The reloaded plan still carries its newcomer window.
    QCOMPARE(mgr()->GetPlanByName(QStringLiteral("P-newcomers")).GetOptions().newcomer_hours, 24);

    const QString link = QStringLiteral("<msg><appmsg><title>t</title><type>5</type><url>http://ads.example.net/x</url>"
                                        "</appmsg></msg>");
    // The older member sends the same link first, then the newcomer; only the newcomer is
    // punished.
    for (const QString &from : {QStringLiteral("wxid_u1"), QStringLiteral("wxid_new")})
        mgr()->OnRecvRoomMsg(receive([&](CSimPlatform *p) { return p->receiveRaw(kRoom1, from, 49, link); }));
    QVERIFY(settle());
    QCOMPARE(removedMembers(), QStringList{"wxid_new"});
    QJsonArray ours;
    for (const QJsonValue &violation : m_env.Violations()) {
        if (violation.toObject().value("plan_name").toString() == QLatin1String("P-newcomers"))
            ours.append(violation);
    }
    QCOMPARE(ours.size(), 1);
    QCOMPARE(ours.first().toObject().value("violation_wxid").toString(), QStringLiteral("wxid_new"));
    const QJsonObject evidence = ours.first().toObject().value("evidence").toObject();
    QCOMPARE(evidence.value("host").toString(), QStringLiteral("ads.example.net"));
    // The evidence holds the newcomer's age in seconds, which is never negative.
    QVERIFY(evidence.value("newcomer_s").toInt(-1) >= 0);
}

// The kind may be off for a newcomer: the newcomer's QR picture is read and punished, the same
// picture from an older member is not read at all.
void TstAdvanceChatRoomMgr::newcomersPictureIsReadWithQrRuleOff()
{
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    const QString file = m_dir.filePath("qr-newcomer.png");
    QVERIFY(writeQrPicture(file));
    const PunishmentMap removeMode{{OnlyRemove, keywordPunishment(QString())}};
    QVERIFY(addPlan("P-newpic", {kRoom1}, removeMode));
    PlanOptions options = mgr()->GetPlanByName(QStringLiteral("P-newpic")).GetOptions();
    options.newcomer_hours = 24;
    options.newcomer_mode = OnlyRemove;
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    // qrRule(0) keeps the QR check off for everyone; only the newcomer mode makes the newcomer's
    // picture be read.
    mgr()->SaveViolationRuleCfgByPlanName(QStringLiteral("P-newpic"), removeMode, qrRule(0), &options);
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);
    QVERIFY(platform()->join(kRoom1, {QKaRoomMemInfo("wxid_newpic", "New")}));
    mgr()->OnRoomMemChange({"wxid_newpic"}, kRoom1, 1);
    QVERIFY(settle());

    for (const QString &from : {QStringLiteral("wxid_u1"), QStringLiteral("wxid_newpic")})
        mgr()->OnRecvRoomMsg(receive([&](CSimPlatform *p) { return !p->receiveImage(kRoom1, from, file, 0).isEmpty(); }));
    QVERIFY(settle());
    QCOMPARE(removedMembers(), QStringList{"wxid_newpic"});
    QJsonArray ours;
    for (const QJsonValue &violation : m_env.Violations()) {
        if (violation.toObject().value("plan_name").toString() == QLatin1String("P-newpic"))
            ours.append(violation);
    }
    QCOMPARE(ours.size(), 1);
    const QJsonObject evidence = ours.first().toObject().value("evidence").toObject();
    // The decoded QR text equals the link that writeQrPicture encoded.
    QCOMPARE(evidence.value("qr_text").toString(), QStringLiteral("https://u.wechat.com/invite"));
    QVERIFY(evidence.value("newcomer_s").toInt(-1) >= 0);
}

// The burst warns on the second message and no other check reads it; the same text in a second
// room still makes two rooms.
void TstAdvanceChatRoomMgr::messageABurstActedOnCountsAcrossRooms()
{
    // The burst answers with a notice carrying the warning text, and the cross-room count answers
    // with removal.
    const PunishmentMap modes{{OnlyRemove, keywordPunishment(QString())},
                              {OnlyNotice, keywordPunishment(QString(), QStringLiteral("请勿刷屏"))}};
    ViolationRuleCfg rule;
    // Two messages within 10 seconds make a burst, answered with OnlyNotice.
    rule.continue_config = OnlyNotice;
    rule.sendSec = 10;
    rule.msgCount = 2;
    QVERIFY(addPlan("P-burstcross", {kRoom1, kRoom2}, modes));
    PlanOptions options = mgr()->GetPlanByName(QStringLiteral("P-burstcross")).GetOptions();
    // The same text in 2 rooms within 600 seconds leads to OnlyRemove.
    options.cross_room_count = 2;
    options.cross_room_s = 600;
    options.cross_room_mode = OnlyRemove;
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    mgr()->SaveViolationRuleCfgByPlanName(QStringLiteral("P-burstcross"), modes, rule, &options);
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);

    const QString ad = QStringLiteral("加我微信abc123领取优惠");
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", QStringLiteral("大家好")));
    // The second message inside the 10-second window triggers the burst, so the ad text is not
    // checked by anything else there.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", ad));
    QVERIFY(settle());
    // One room message was sent: the burst's warning.
    QCOMPARE(journalTexts(QStringLiteral("SendRoomMsg")).size(), 1); // the burst's warning
    QVERIFY(removedMembers().isEmpty());
    mgr()->OnRecvRoomMsg(text(kRoom2, "wxid_u1", ad));
    QVERIFY(settle());
    // Two DelRoomMember entries for wxid_u1 once the text reaches kRoom2: the burst message in
    // kRoom1 still counts toward the cross-room total.
    QCOMPARE(removedMembers(), (QStringList{"wxid_u1", "wxid_u1"}));
}

void TstAdvanceChatRoomMgr::removalQueueOneRoomPerTickInOrder()
{
    // BatchKickRoom only queues the removals; the success signal fires once for the whole batch.
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    QHash<QString, QStringList> batch{{kRoom2, {"wxid_u1", "wxid_u2", "wxid_u3"}}, {kRoom1, {"wxid_u4", "wxid_u1"}}};
    mgr()->BatchKickRoom(batch, false);
    QVERIFY(settle());
    QCOMPARE(done.count(), 1);
    // The keys come back sorted, with kRoom1 first, though kRoom2 was listed first in the batch.
    QCOMPARE(probe().RemovalQueue().keys(), (QStringList{kRoom1, kRoom2}));
    // Nothing is removed until a tick.
    QVERIFY(journalTexts("DelRoomMemberList").isEmpty());

    // One tick sends one room's whole list as a single DelRoomMemberList and writes one operation
    // log line.
    mgr()->OnDealDelRoomTimeOut();
    QCOMPARE(journalTexts("DelRoomMemberList", "room"), QStringList{kRoom1});
    QCOMPARE(journalTexts("DelRoomMemberList", "members"), QStringList{"wxid_u4,wxid_u1"});
    // The log joins the members with ';' and names the room by its name in the world, not its id.
    QCOMPARE(journalTexts("AddOPLog"), QStringList{"wxid_u4;wxid_u1 因【批量踢出】被移除群聊： Room One"});
    QCOMPARE(probe().RemovalQueue().keys(), QStringList{kRoom2});

    // The timer itself drains the rest.
    probe().SetRemovalInterval(20);
    QVERIFY(waitFor([] { return probe().RemovalQueue().isEmpty(); }));
    QCOMPARE(journalTexts("DelRoomMemberList", "room"), (QStringList{kRoom1, kRoom2}));
    QCOMPARE(journalTexts("AddOPLog").last(), QStringLiteral("wxid_u1;wxid_u2;wxid_u3 因【批量踢出】被移除群聊： Room Two"));
    QVERIFY(!platform()->roomInfo(kRoom2).MemberIdList().contains("wxid_u2"));
    // Draining the queue leaves the shortened interval in place.
    QCOMPARE(probe().RemovalInterval(), 20);
}

void TstAdvanceChatRoomMgr::removalQueueReplacesARoomsList()
{
    mgr()->BatchKickRoom({{kRoom1, {"wxid_u1", "wxid_u2"}}}, false);
    QVERIFY(settle());
    // A second batch for the same room replaces its list; the members are not merged.
    mgr()->BatchKickRoom({{kRoom1, {"wxid_u3"}}}, false);
    QVERIFY(settle());
    QCOMPARE(probe().RemovalQueue().value(kRoom1), QStringList{"wxid_u3"});
    mgr()->OnDealDelRoomTimeOut();
    QCOMPARE(journalTexts("DelRoomMemberList", "members"), QStringList{"wxid_u3"});
    // An empty queue does nothing.
    mgr()->OnDealDelRoomTimeOut();
    // Still the one entry from the earlier tick.
    QCOMPARE(journalTexts("DelRoomMemberList").size(), 1);
}

void TstAdvanceChatRoomMgr::removalQueueSurvivesClear()
{
    mgr()->BatchKickRoom({{kRoom2, {"wxid_u1"}}}, false);
    QVERIFY(settle());
    // Clear stops the removal timer but keeps the queue.
    mgr()->Clear();
    QVERIFY(!probe().IsRemovalTimerActive());
    QCOMPARE(probe().RemovalQueue().keys(), QStringList{kRoom2});

    // The next start (loading the settings) drains what the server was told.
    probe().SetRemovalInterval(20);
    // InitCfg also loads the settings from the server and emits SgnGetCfgFinished once when done.
    QSignalSpy cfg(mgr(), &CAdvanceChatRoomMgr::SgnGetCfgFinished);
    mgr()->InitCfg();
    // The timer is active right after InitCfg returns, before any reply arrives.
    QVERIFY(probe().IsRemovalTimerActive());
    QVERIFY(waitFor([] { return probe().RemovalQueue().isEmpty(); }));
    QCOMPARE(journalTexts("DelRoomMemberList", "members"), QStringList{"wxid_u1"});
    QVERIFY(settle());
    QCOMPARE(cfg.count(), 1);

    // A batch removal after a Clear starts the timer by itself.
    mgr()->Clear();
    // With the timer stopped by Clear, the batch itself starts it again.
    mgr()->BatchKickRoom({{kRoom1, {"wxid_u2"}}}, false);
    QVERIFY(settle());
    QVERIFY(probe().IsRemovalTimerActive());
    QVERIFY(waitFor([] { return probe().RemovalQueue().isEmpty(); }));
    // The journal was not cleared, so the earlier tick's entry comes first.
    QCOMPARE(journalTexts("DelRoomMemberList", "members"), (QStringList{"wxid_u1", "wxid_u2"}));
}

void TstAdvanceChatRoomMgr::warningSlotKeepsListAndDatabase()
{
    // The manager keeps warnings in the rule database, so it must be open.
    QVERIFY(CRemoveMemberCfgDb::Instance()->Open());
    {
        // A second connection to the same SQLite file lets the test read rows on its own. The
        // block ends the handle's life before removeDatabase at the end of the test.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_warnings"));
        db.setDatabaseName(CRemoveMemberCfgDb::DatabasePath());
        QVERIFY(db.open());
    }
    WarningRecord first;
    first.plan_name = "P-warn";
    first.room_id = kRoom1;
    first.wxid = "wxid_w1";
    first.warning_time = 1;
    WarningRecord other = first;
    other.wxid = "wxid_w2";

    // Insert updates both the manager's list and the database.
    mgr()->EditWarningTimesFromRoomSlot(first, EditWarningInsert);
    QCOMPARE(mgr()->GetWarningList(), QList<WarningRecord>{first});
    QCOMPARE(warningRows("wxid_w1"), 1);

    WarningRecord raised = first;
    raised.warning_time = 2;
    // Update raises the count in the list and in the single row.
    mgr()->EditWarningTimesFromRoomSlot(raised, EditWarningUpdate);
    int count = 0;
    QCOMPARE(warningRows("wxid_w1", &count), 1);
    QCOMPARE(count, 2);
    QCOMPARE(mgr()->GetWarningList(), QList<WarningRecord>{raised});

    // A row the list does not know is still updated.
    QVERIFY(CRemoveMemberCfgDb::Instance()->InsertWarningRecord(other));
    WarningRecord otherRaised = other;
    otherRaised.warning_time = 5;
    // Update still writes this row, though the list never held it.
    mgr()->EditWarningTimesFromRoomSlot(otherRaised, EditWarningUpdate);
    QCOMPARE(warningRows("wxid_w2", &count), 1);
    QCOMPARE(count, 5);
    QCOMPARE(mgr()->GetWarningList(), QList<WarningRecord>{raised});

    // A new enforcer of the room gets the room's warnings.
    QVERIFY(addPlan("P-warn", {kRoom1}));
    QCOMPARE(mgr()->GetWarningsOfRoom(kRoom1), QList<WarningRecord>{raised});
    // An empty room id matches no warnings.
    QVERIFY(mgr()->GetWarningsOfRoom(QString()).isEmpty());
    mgr()->OnRoomMemInfo(kRoom1, {});
    QVERIFY(probe().HasRoom(kRoom1));

    mgr()->EditWarningTimesFromRoomSlot(raised, EditWarningDelete);
    QCOMPARE(warningRows("wxid_w1"), 0);
    QVERIFY(mgr()->GetWarningList().isEmpty());
    // A mode the slot does not handle leaves the row alone.
    mgr()->EditWarningTimesFromRoomSlot(otherRaised, EditWarningTimeMode(7));
    QCOMPARE(warningRows("wxid_w2"), 1);
    // Called after the block's QSqlDatabase objects are gone, so Qt does not complain that the
    // connection is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("tst_warnings"));
}

void TstAdvanceChatRoomMgr::recordFromPoolThreadIsSentFromGuiThread()
{
    QVERIFY(addPlan("P-rec", {kRoom1}));
    QThread *gui = QThread::currentThread();
    QThread *emittedOn = nullptr;
    ViolationRecord answered;
    QList<int> counts;
    // Connected with `this` as context, so the lambda runs on this object's GUI thread, whichever
    // thread emitted the signal.
    connect(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult, this, [&](ViolationRecord record) {
        emittedOn = QThread::currentThread();
        answered = record;
        counts << record.violation_times;
    });
    QSignalSpy storedSignals(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    QSignalSpy removed(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);

    ViolationRecord record;
    record.wxid = "wxid_u1";
    record.room_id = kRoom1;
    record.plan_name = "P-rec";
    record.plan_id = mgr()->GetPlanIdByPlanName("P-rec");
    record.violation_reason = QStringLiteral("因【消息包含违规词语】被警告");
    record.nick_name = "U1";
    // Counting the violations makes each stored record get the next count, 1, 2 and 3 here.
    record.is_count_violation_times = true;
    QThreadPool pool;
    // Three pool threads call SendViolationRecordToServer at once, each with its own copy of the
    // record.
    for (int i = 0; i < 3; ++i)
        pool.start([record] { mgr()->SendViolationRecordToServer(record); });
    QVERIFY(pool.waitForDone(30000));
    // Waits for every answer first; settle alone may return before all replies are handled.
    QVERIFY(waitFor([&] { return storedSignals.count() == 3; }));
    QVERIFY(settle());
    // One signal per stored record, naming its room and member; a stored record is no removal.
    for (const QList<QVariant> &args : qAsConst(storedSignals))
        QCOMPARE(args, (QList<QVariant>{kRoom1, QStringLiteral("wxid_u1")}));
    // Storing a record removes no one.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(emittedOn, gui);
    QCOMPARE(answered.wxid, record.wxid);
    // Each record got its own count; the answers of parallel requests may arrive in any order.
    std::sort(counts.begin(), counts.end());
    QCOMPARE(counts, (QList<int>{1, 2, 3}));
    QCOMPARE(m_env.Violations().size(), 3);
    // The lambda captures locals of this test by reference, so it must not outlive them.
    disconnect(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult, this, nullptr);
}

void TstAdvanceChatRoomMgr::invalidRecordIsNotSent()
{
    QVERIFY(addPlan("P-inv", {kRoom1}));
    // A record without a member and one without a plan name are both rejected before any request
    // is queued.
    ViolationRecord noMember;
    noMember.plan_name = "P-inv";
    ViolationRecord noPlan;
    noPlan.wxid = "wxid_u1";
    mgr()->SendViolationRecordToServer(noMember);
    mgr()->SendViolationRecordToServer(noPlan);
    // Checked without settle, since nothing should ever have been queued.
    QCOMPARE(http()->PendingTaskCount(), 0);
}

void TstAdvanceChatRoomMgr::recordFailureShowsTip()
{
    QVERIFY(addPlan("P-fail", {kRoom1}));
    QSignalSpy result(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    // Points the client at an unreachable port so the request fails in transport.
    QVERIFY(m_env.Break());
    ViolationRecord record;
    record.wxid = "wxid_u1";
    record.room_id = kRoom1;
    record.plan_name = "P-fail";
    mgr()->SendViolationRecordToServer(record);
    QVERIFY(settle());
    // Restores the address before the checks, so a failing check does not leave transport broken.
    QVERIFY(m_env.Mend());
    // A failed insert emits no result signal; a single tip reports the failure instead.
    QCOMPARE(result.count(), 0);
    QCOMPARE(tips().size(), 1);
    QVERIFY2(tips().first().startsWith(QStringLiteral("添加违规信息失败，")), qPrintable(tips().first()));
}

// Runs the tests under a QCoreApplication without GUI; the moc include supplies the Q_OBJECT code
// of this class, which is declared in the .cpp file.
QTEST_GUILESS_MAIN(TstAdvanceChatRoomMgr)
#include "tst_advancechatroommgr.moc"

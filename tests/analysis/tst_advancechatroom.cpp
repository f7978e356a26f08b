/*
 * Tests CAdvanceChatRoom against the simulated platform. Each case builds rooms through room()
 * with the fixture's plan words and the current TestOwner, then calls a punishment or check
 * method. Afterwards it compares the journal of platform operations with the records and batch
 * kicks the owner received. init reloads the world and creates a fresh owner, and cleanup deletes
 * the rooms made in the case before deleting that owner. The cases cover: the five modes in rooms
 * where the account is owner, manager or plain member; notice templates; members never punished;
 * plan lookup; consecutive messages; nickname checks; blacklisted joiners; and warnings counted up
 * to removal.
 */
#include "analysisfixture.h"

#include "model/violationreason.h"
#include "http/addviolationrecord.h"

#include "host/qkacfg.h"
#include "host/sim/simaccess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace AnalysisFixture;

namespace {

// U1 is a member of all three rooms. kLink is the reason text most cases act on.
const QString kU1 = QStringLiteral("wxid_u1");
const QString kLink = QStringLiteral("发链接");

// The text of every SendRoomMsg entry, in journal order.
QStringList sentTexts()
{
    QStringList texts;
    const QList<QJsonObject> entries = journal()->entries("SendRoomMsg");
    for (const QJsonObject &entry : entries)
        texts << entry.value("text").toString();
    return texts;
}

} // namespace

class TstAdvanceChatRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void punishmentModes_data();
    void punishmentModes();
    void noticeTemplates();
    void adminReportFallsBackToFarewell();
    void adminNameLeavesStatusAndCode_data();
    void adminNameLeavesStatusAndCode();
    void removedMemberWaitsUntilTheyLeave();
    void neverPunished_data();
    void neverPunished();
    void planNameLookedUpThroughOwner();
    void withoutPlanOnlyReportsAct();
    void crossRoomPunishmentHere_data();
    void crossRoomPunishmentHere();
    void consecutiveMessages();
    void consecutiveMessagesIgnored_data();
    void consecutiveMessagesIgnored();
    void nicknameCheck();
    void nicknameCheckSkipped_data();
    void nicknameCheckSkipped();
    void blacklistedJoiners();
    void warnTimesThenRemove();
    void warnTimesWithoutRights();
    void otherRecordsIgnored_data();
    void otherRecordsIgnored();
    void reloadPlan();

private:
    CAdvanceChatRoom *room(const QString &roomId, const QString &planWords);

    QTemporaryDir m_root;
    TestOwner *m_owner = nullptr;
    // Rooms are deleted in cleanup before the owner they were built with.
    QList<CAdvanceChatRoom *> m_rooms;
};

void TstAdvanceChatRoom::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Set before any case runs, so host storage lives in the temporary directory for the whole
    // run.
    CHostStorage::setDataRoot(m_root.path());
}

void TstAdvanceChatRoom::init()
{
    QString error;
    QVERIFY2(reset(world(), &error), qPrintable(error));
    m_owner = new TestOwner;
}

void TstAdvanceChatRoom::cleanup()
{
    qDeleteAll(m_rooms);
    m_rooms.clear();
    delete m_owner;
    m_owner = nullptr;
}

void TstAdvanceChatRoom::cleanupTestCase()
{
    QKaBasic::Release();
}

CAdvanceChatRoom *TstAdvanceChatRoom::room(const QString &roomId, const QString &planWords)
{
    // "-" leaves the room without a plan. Any other words, including an empty string, give
    // plan(words), which is basePlan plus the changes. Registering with the owner lets queued
    // answers reach the room.
    auto *created = new CAdvanceChatRoom(roomId, m_owner);
    m_owner->addRoom(created);
    if (planWords != QLatin1String("-"))
        created->SetPlan(plan(planWords));
    m_rooms.append(created);
    return created;
}

void TstAdvanceChatRoom::punishmentModes_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("insertBlack");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("isKick");
    QTest::addColumn<int>("kickStatus");

    // The stored reason differs by outcome. Where the account may not remove a member, the record
    // carries the failure text.
    const QString removed = QStringLiteral("因【发链接】被移出群聊");
    const QString failed = QStringLiteral("因【发链接】移出群聊失败(非群主群)");
    // Each row gives the room, the mode, the blacklist setting, the expected journal operations,
    // the stored reason, and the state, is_kick and kick_status the record must carry.
    QTest::newRow("remove") << kRoomA << 1 << false << "DelRoomMember,AddOPLog" << removed << 1 << 1 << 0;
    QTest::newRow("remove with notice") << kRoomA << 2 << false << "SendRoomMsg,DelRoomMember,AddOPLog" << removed
                                        << 1 << 1 << 0;
    // Mode 3 acts only once the owner answers with a count. answerRecords is off here, so nothing
    // is posted, although the record carries the removal reason and asks for counting.
    QTest::newRow("warn n times") << kRoomA << 3 << false << "" << removed << 2 << 0 << 0;
    QTest::newRow("warn only") << kRoomA << 4 << false << "SendRoomMsg" << "因【发链接】被警告" << 2 << 0 << 0;
    // Record only: no platform operation, and is_kick is 2.
    QTest::newRow("record only") << kRoomA << 5 << false << "" << removed << 2 << 2 << 0;
    QTest::newRow("manager removes") << kRoomB << 2 << false << "SendRoomMsg,DelRoomMember,AddOPLog" << removed << 1
                                     << 1 << 0;
    // In room C the account is a plain member, so no removal is attempted and kick_status becomes
    // 2.
    QTest::newRow("plain member cannot remove") << kRoomC << 1 << false << "" << failed << 2 << 1 << 2;
    // Mode 2 still posts its notice even though the removal cannot happen.
    QTest::newRow("plain member still posts") << kRoomC << 2 << false << "SendRoomMsg" << failed << 2 << 1 << 2;
    QTest::newRow("warn only as plain member") << kRoomC << 4 << false << "SendRoomMsg" << "因【发链接】被警告" << 2
                                               << 0 << 0;
    // With is_insert_black on, the owner's room gets DelAllRoomMember in place of DelRoomMember,
    // and the state becomes 2.
    QTest::newRow("owner blacklists") << kRoomA << 1 << true << "DelAllRoomMember,AddOPLog" << removed << 2 << 1
                                      << 0;
    // As manager in room B the account removes the member here first, then DelAllRoomMember
    // follows.
    QTest::newRow("manager removes, then blacklists") << kRoomB << 2 << true
                                                      << "SendRoomMsg,DelRoomMember,DelAllRoomMember,AddOPLog"
                                                      << removed << 2 << 1 << 0;
}

void TstAdvanceChatRoom::punishmentModes()
{
    QFETCH(QString, roomId);
    QFETCH(int, mode);
    QFETCH(bool, insertBlack);
    QFETCH(QString, ops);
    QFETCH(QString, outcome);
    QFETCH(int, state);
    QFETCH(int, isKick);
    QFETCH(int, kickStatus);

    GlobalSetting setting = globalSetting();
    setting.is_insert_black = insertBlack ? 1 : 0;
    m_owner->setSetting(setting);
    // An empty word list leaves basePlan untouched.
    CAdvanceChatRoom *target = room(roomId, "");
    // The expected name is the member's name in this room, read before the act.
    const QString nickInRoom = QKaBasic::NickName(kU1, roomId);
    // The arguments are member, reason, mode, the admin-report flag (off) and the detail
    // "bad.com", which reaches the record, the log and DelAllRoomMember.
    target->Add2BlackAndMoveout(kU1, kLink, mode, false, "bad.com");

    QCOMPARE(journalOps(), ops);
    const QList<ViolationRecord> records = m_owner->records();
    QCOMPARE(records.size(), 1);
    const ViolationRecord r = records.first();
    QCOMPARE(r.violation_reason, outcome);
    QCOMPARE(r.state, state);
    QCOMPARE(r.is_kick, isKick);
    QCOMPARE(r.kick_status, kickStatus);
    QCOMPARE(r.is_black_member, insertBlack ? 1 : 0);
    QCOMPARE(r.is_white_member, 0);
    // Only mode 3 asks the server to count the violation.
    QCOMPARE(r.is_count_violation_times, mode == 3);
    QCOMPARE(r.wxid, kU1);
    QCOMPARE(r.nick_name, nickInRoom);
    QCOMPARE(r.room_id, roomId);
    QCOMPARE(r.plan_id, kPlanId);
    QCOMPARE(r.plan_name, kPlanName);
    // A four-digit year, date, time, and three millisecond digits.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$").match(r.timestamp).hasMatch());
    QCOMPARE(r.warning.mode, mode);
    QCOMPARE(r.warning.member_wxid, kU1);
    QCOMPARE(r.warning.reason, kLink);
    QCOMPARE(r.warning.detail, QStringLiteral("bad.com"));
    // The notice flag follows whether a SendRoomMsg actually happened.
    QCOMPARE(r.warning.is_notice_posted, ops.contains("SendRoomMsg"));
    QVERIFY(!r.warning.is_admin_report);

    const QList<QJsonObject> logs = journal()->entries("AddOPLog");
    // The blacklist variant of the log leaves out the detail. The plain variant shows the detail
    // in its own brackets before the room name.
    if (!logs.isEmpty()) {
        const QString roomName = QKaBasic::NickName(roomId);
        const QString expected = insertBlack
            ? QStringLiteral("[自动踢人] U1(wxid_u1) 因【发链接】被移出群聊并添加到黑名单") + roomName
            : QStringLiteral("[自动踢人] U1(wxid_u1) 因【发链接】【bad.com】被移出群聊：") + roomName;
        QCOMPARE(logs.first().value("text").toString(), expected);
        QCOMPARE(logs.first().value("type").toInt(), 1);
    }
    // The all-rooms removal carries the reason, the room it started from and the detail, with both
    // black and flag set.
    const QList<QJsonObject> everywhere = journal()->entries("DelAllRoomMember");
    if (!everywhere.isEmpty()) {
        const QJsonObject e = everywhere.first();
        QCOMPARE(e.value("reason").toString(), kLink);
        QCOMPARE(e.value("room").toString(), roomId);
        QCOMPARE(e.value("text").toString(), QStringLiteral("bad.com"));
        QVERIFY(e.value("black").toBool() && e.value("flag").toBool());
    }
    // Single-room removals never blacklist, even when the blacklist setting is on.
    for (const QJsonObject &e : journal()->entries("DelRoomMember"))
        QVERIFY(!e.value("black").toBool());
}

void TstAdvanceChatRoom::noticeTemplates()
{
    // The first "@[昵称]" becomes the "{$@}" placeholder with U1 on the mention list. The later
    // "[昵称]" becomes the display name "U1 in room". "[原因]" becomes the reason up to its '-', so
    // "炸群-字符大于100字" shows as "炸群".
    CAdvanceChatRoom *target = room(kRoomA, "warn4=@[昵称]，[昵称]因[原因]被警告");
    target->Add2BlackAndMoveout(kU1, "炸群-字符大于100字", 4, false, QString());
    const QJsonObject sent = journal()->entries("SendRoomMsg").first();
    QCOMPARE(sent.value("room").toString(), kRoomA);
    QCOMPARE(sent.value("text").toString(), QStringLiteral("{$@}，U1 in room因炸群被警告"));
    QCOMPARE(sent.value("at").toArray(), QJsonArray{kU1});
    const auto transcript = CSimAccess::Platform()->transcript(kRoomA);
    // The platform renders the placeholder as the mention followed by U+2005.
    QCOMPARE(transcript.last().text, QStringLiteral("@U1 in room\u2005，U1 in room因炸群被警告"));
    // The record keeps the whole reason.
    QCOMPARE(m_owner->records().first().violation_reason, QStringLiteral("因【炸群-字符大于100字】被警告"));

    // Without a mention nobody is put on the list; a member without a display name shows the nickname.
    CAdvanceChatRoom *second = room(kRoomA, "warn4=[昵称]请注意");
    second->Add2BlackAndMoveout("wxid_u2", kLink, 4, false, QString());
    const QJsonObject plain = journal()->entries("SendRoomMsg").last();
    QCOMPARE(plain.value("text").toString(), QStringLiteral("U2请注意"));
    QCOMPARE(plain.value("at").toArray(), QJsonArray());

    // A closed mode posts nothing.
    CAdvanceChatRoom *closed = room(kRoomA, "closed4");
    closed->Add2BlackAndMoveout("wxid_u3", kLink, 4, false, QString());
    QCOMPARE(sentTexts().size(), 2);
    QCOMPARE(m_owner->records().last().violation_reason, QStringLiteral("因【发链接】被移出群聊"));
}

void TstAdvanceChatRoom::adminReportFallsBackToFarewell()
{
    // Mode 2 is closed, yet an admin report is still removed. The farewell posted is mode 3's
    // kickwords from basePlan.
    CAdvanceChatRoom *target = room(kRoomA, "closed2");
    target->Add2BlackAndMoveout(kU1, "被管理员[Admin]举报", 2, true, QString());
    QCOMPARE(sentTexts(), QStringList{"U1 in room 再见：被管理员[Admin]举报"});
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg,DelRoomMember,AddOPLog"));
    const ViolationRecord r = m_owner->records().first();
    QVERIFY(r.warning.is_admin_report);
    QCOMPARE(r.is_kick, 1);
    QCOMPARE(r.ReasonCode(), int(ViolationReason::AdminReport));

    // Other verdicts of a closed mode post nothing.
    target->Add2BlackAndMoveout("wxid_u2", kLink, 2, false, QString());
    QCOMPARE(sentTexts().size(), 1);
}

// The administrator's name is part of the reason text; what is stored follows what happened.
void TstAdvanceChatRoom::adminNameLeavesStatusAndCode_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("adminName");
    QTest::addColumn<int>("kickStatus");

    // Some names contain failure wording, and none of them may change the kick status or the
    // reason code.
    for (const QString &name : {QStringLiteral("Admin"), QStringLiteral("发链接失败"), QStringLiteral("踢出失败")}) {
        QTest::addRow("owner, %s", qPrintable(name)) << kRoomA << name << 0;
        QTest::addRow("plain member, %s", qPrintable(name)) << kRoomC << name << 2;
    }
}

void TstAdvanceChatRoom::adminNameLeavesStatusAndCode()
{
    QFETCH(QString, roomId);
    QFETCH(QString, adminName);
    QFETCH(int, kickStatus);
    // times3=1 allows one warning. A count of 2 later exceeds it.
    CAdvanceChatRoom *target = room(roomId, "times3=1");
    const QString reason = ViolationReason::AdminReportReason(adminName);
    target->Add2BlackAndMoveout(kU1, reason, 2, true, QString());
    const ViolationRecord r = m_owner->records().first();
    QCOMPARE(r.kick_status, kickStatus);
    QCOMPARE(r.ReasonCode(), int(ViolationReason::AdminReport));
    // The server body carries the numeric code, not the reason text.
    QCOMPARE(CAddViolationRecord::Body(r).value("violation_reason").toInt(), int(ViolationReason::AdminReport));

    // After warnings: the removal's outcome and code, not the name, reach the server.
    ViolationRecord warned;
    warned.room_id = roomId;
    warned.plan_id = kPlanId;
    warned.wxid = "wxid_u2";
    warned.violation_times = 2;
    warned.warning.mode = 3;
    warned.warning.reason = reason;
    warned.warning.is_admin_report = true;
    // violation_times 2 is above warning_time 1, so the room removes the member (or fails to, in
    // room C) and reports one batch kick.
    target->CheckWarnAndKick(warned);
    const QList<TestOwner::BatchKick> kicks = m_owner->kicks();
    QCOMPARE(kicks.size(), 1);
    QCOMPARE(kicks.first().success, kickStatus == 0);
    QCOMPARE(kicks.first().reasonCode, int(ViolationReason::AdminReport));
}

void TstAdvanceChatRoom::removedMemberWaitsUntilTheyLeave()
{
    CAdvanceChatRoom *target = room(kRoomA, "");
    target->Add2BlackAndMoveout(kU1, kLink, 1, false, QString());
    // The first act marks the member as removed. The second act, in mode 4, adds neither an
    // operation nor a record.
    QVERIFY(target->IsRemovedMember(kU1));
    target->Add2BlackAndMoveout(kU1, kLink, 4, false, QString());
    QCOMPARE(journalOps(), QStringLiteral("DelRoomMember,AddOPLog"));
    QCOMPARE(m_owner->records().size(), 1);

    // Left (the platform reports the removal), came back, offends again.
    target->OnMembersLeft({kU1});
    QVERIFY(!target->IsRemovedMember(kU1));
    QVERIFY(CSimAccess::Platform()->join(kRoomA, {QKaRoomMemInfo(kU1, "U1")}));
    // Cleared so that the comparison below sees only the second removal.
    journal()->clear();
    target->Add2BlackAndMoveout(kU1, kLink, 1, false, QString());
    QCOMPARE(journalOps(), QStringLiteral("DelRoomMember,AddOPLog"));
    // The platform accepted the second removal, because the member had joined again.
    QVERIFY(journal()->entries("DelRoomMember").first().value("ok").toBool());
    QCOMPARE(m_owner->records().size(), 2);
}

void TstAdvanceChatRoom::neverPunished_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("member");

    // These are the account itself, the owner of room B, and a whitelisted member, both in room A
    // and in room C.
    QTest::newRow("logged-in user") << kRoomA << kAdmin;
    QTest::newRow("room owner") << kRoomB << "wxid_other";
    QTest::newRow("white-listed") << kRoomA << "wxid_good";
    QTest::newRow("white-listed elsewhere") << kRoomC << "wxid_good";
}

void TstAdvanceChatRoom::neverPunished()
{
    QFETCH(QString, roomId);
    QFETCH(QString, member);
    CAdvanceChatRoom *target = room(roomId, "");
    for (int mode = 1; mode <= 5; ++mode)
        target->Add2BlackAndMoveout(member, kLink, mode, mode == 2, QString());
    QCOMPARE(journalOps(), QString());
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceChatRoom::planNameLookedUpThroughOwner()
{
    // The plan reaches the room with no name, so the record's plan_name has to come from the
    // owner's PlanNameOfRoom.
    CPlanViolationCfg unnamed = plan("");
    unnamed.SetPlanName(QString());
    CAdvanceChatRoom *target = room(kRoomA, "-");
    target->SetPlan(unnamed);

    CPlanViolationCfg known = plan("");
    known.SetPlanName("Known by the owner");
    m_owner->setPlan(known);
    target->Add2BlackAndMoveout(kU1, kLink, 5, false, QString());
    QCOMPARE(m_owner->records().last().plan_name, QStringLiteral("Known by the owner"));

    // Unknown everywhere: the record still goes to the owner, which drops it.
    known.SetRoomList({});
    m_owner->setPlan(known);
    target->Add2BlackAndMoveout("wxid_u2", kLink, 5, false, QString());
    QCOMPARE(m_owner->records().size(), 2);
    // The owner's plan no longer lists room A, so the name lookup returns empty and the record
    // fails IsValid.
    QCOMPARE(m_owner->records().last().plan_name, QString());
    QVERIFY(!m_owner->records().last().IsValid());
}

void TstAdvanceChatRoom::withoutPlanOnlyReportsAct()
{
    CAdvanceChatRoom *target = room(kRoomA, "-");
    QVERIFY(!target->Plan());
    for (int mode = 1; mode <= 5; ++mode)
        target->Add2BlackAndMoveout(kU1, kLink, mode, false, QString());
    QString keyword;
    // Without a plan no message keyword is matched, and the result is 0.
    QCOMPARE(target->IsMsgKeyWord("anything", kU1, &keyword), 0);
    QCOMPARE(journalOps(), QString());

    // An admin report acts even without a plan. It removes and logs with its own wording, but
    // sends no record.
    target->Add2BlackAndMoveout("wxid_u2", "被管理员[Admin]举报", 2, true, QString());
    QCOMPARE(journalOps(), QStringLiteral("DelRoomMember,AddOPLog"));
    QCOMPARE(journal()->entries("AddOPLog").first().value("text").toString(),
             QStringLiteral("U2(wxid_u2) 因【被管理员[Admin]举报】被移除群聊： Room A"));
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceChatRoom::crossRoomPunishmentHere_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("planWords");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("ops");
    // A count of 0 turns the option off. The other rows check presence in the room, a closed mode,
    // the whitelist and the room owner.
    QTest::newRow("present: the plan's mode") << kRoomA << kU1 << "" << 2 << "SendRoomMsg,DelRoomMember,AddOPLog";
    QTest::newRow("no longer in the room") << kRoomB << "wxid_u2" << "" << 2 << "";
    QTest::newRow("mode not open") << kRoomA << kU1 << "closed2" << 2 << "";
    QTest::newRow("option off meanwhile") << kRoomA << kU1 << "" << 0 << "";
    QTest::newRow("white-listed") << kRoomA << "wxid_good" << "" << 2 << "";
    QTest::newRow("the room's owner") << kRoomB << "wxid_other" << "" << 2 << "";
}

// The rooms a post completes are punished each through its own step, with its own plan's mode.
void TstAdvanceChatRoom::crossRoomPunishmentHere()
{
    QFETCH(QString, roomId);
    QFETCH(QString, member);
    QFETCH(QString, planWords);
    QFETCH(int, count);
    QFETCH(QString, ops);
    // Three rooms are reported, so any count from 1 to 3 triggers; 2 is used here.
    CPlanViolationCfg cfg = plan(planWords);
    PlanOptions options;
    options.cross_room_count = count;
    options.cross_room_s = 60;
    options.cross_room_mode = RemoveAndNotice;
    cfg.SetOptions(options);
    // The plan is set after creation because room() would rebuild it from words with default
    // options, dropping the cross-room settings.
    CAdvanceChatRoom *target = room(roomId, "-");
    target->SetPlan(cfg);
    journal()->clear();
    // The arguments are member, the number of rooms the post completes, and its content. The last
    // two end up in the record's evidence.
    target->PunishCrossRoom(member, 3, QStringLiteral("加我微信abc123"));
    QCOMPARE(journalOps(), ops);
    QCOMPARE(m_owner->records().size(), ops.isEmpty() ? 0 : 1);
    if (ops.isEmpty())
        return;
    const ViolationRecord record = m_owner->records().first();
    QCOMPARE(record.ReasonCode(), int(ViolationReason::CrossRoom));
    QCOMPARE(record.warning.mode, int(RemoveAndNotice));
    QCOMPARE(record.evidence, (QJsonObject{{"rooms", 3}, {"content", "加我微信abc123"}}));
    QVERIFY(journal()->entries("SendRoomMsg").first().value("text").toString().contains("跨群重复发送"));
}

void TstAdvanceChatRoom::consecutiveMessages()
{
    // cont=4/10/10 means mode 4 and ten messages within ten seconds. Messages at t0 through
    // t0+9000 make ten, so the tenth acts. The count then restarts and the twentieth acts.
    CAdvanceChatRoom *target = room(kRoomA, "cont=4/10/10");
    const qint64 t0 = 1700000000000;
    QString got;
    // u1: ten messages a second apart; the tenth acts, then the count starts again.
    for (int i = 0; i < 20; ++i)
        got += target->CheckConsecutiveMsg(text(kRoomA, kU1, "hi", {}, t0 + i * 1000)) ? '1' : '0';
    QCOMPARE(got, QStringLiteral("00000000010000000001"));
    QCOMPARE(m_owner->records().size(), 2);
    QCOMPARE(m_owner->records().first().violation_reason, QStringLiteral("因【连续发送消息】被警告"));
    QCOMPARE(m_owner->records().first().ReasonCode(), int(ViolationReason::Consecutive));

    // Two members in the same millisecond: neither message is lost.
    got.clear();
    for (int i = 0; i < 10; ++i) {
        // u2 and u3 alternate with identical timestamps. Each reaches ten at its own tenth
        // message, which are positions 18 and 19.
        got += target->CheckConsecutiveMsg(text(kRoomA, "wxid_u2", "x", {}, t0 + 50000)) ? '1' : '0';
        got += target->CheckConsecutiveMsg(text(kRoomA, "wxid_u3", "y", {}, t0 + 50000)) ? '1' : '0';
    }
    QCOMPARE(got, QStringLiteral("00000000000000000011"));

    // Exactly the window apart stays counted.
    CAdvanceChatRoom *pair = room(kRoomA, "cont=4/10/2");
    // With a limit of two, b at exactly 10000 ms after a still counts and acts. c starts a new
    // count, and d comes 10001 ms after c, so it falls outside the window and starts the count
    // again.
    QVERIFY(!pair->CheckConsecutiveMsg(text(kRoomA, kU1, "a", {}, t0)));
    QVERIFY(pair->CheckConsecutiveMsg(text(kRoomA, kU1, "b", {}, t0 + 10000)));
    QVERIFY(!pair->CheckConsecutiveMsg(text(kRoomA, kU1, "c", {}, t0 + 30000)));
    QVERIFY(!pair->CheckConsecutiveMsg(text(kRoomA, kU1, "d", {}, t0 + 40001)));
}

void TstAdvanceChatRoom::consecutiveMessagesIgnored_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("planWords");
    QTest::addColumn<QString>("sender");

    QTest::newRow("logged-in user") << kRoomA << "cont=4/10/2" << kAdmin;
    QTest::newRow("room owner") << kRoomB << "cont=4/10/2" << "wxid_other";
    QTest::newRow("white-listed") << kRoomA << "cont=4/10/2" << "wxid_good";
    QTest::newRow("rule off") << kRoomA << "cont=0/10/2" << kU1;
    QTest::newRow("no plan") << kRoomA << "-" << kU1;
}

void TstAdvanceChatRoom::consecutiveMessagesIgnored()
{
    QFETCH(QString, roomId);
    QFETCH(QString, planWords);
    QFETCH(QString, sender);
    CAdvanceChatRoom *target = room(roomId, planWords);
    // Five messages 1 ms apart would trip the limit of two if the sender or the rule were checked.
    for (int i = 0; i < 5; ++i)
        QVERIFY(!target->CheckConsecutiveMsg(text(roomId, sender, "hi", {}, 1000 + i)));
    QCOMPARE(journalOps(), QString());
}

void TstAdvanceChatRoom::nicknameCheck()
{
    // Only wxid_rude's nickname holds the nickname keyword. Mode 4 warns without removing.
    CAdvanceChatRoom *target = room(kRoomA, "nick4=坏人");
    const QKaChatRoomInfo info = QKaBasic::RoomInfo(kRoomA);
    QHash<QString, QKaRoomMemInfo> members;
    for (const QKaRoomMemInfo &member : info.MemberList())
        members.insert(member.WxId(), member);
    target->CheckMembersNickName(members);
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg"));
    // The notice uses mode 4's warning template, with the nickname reason substituted.
    QCOMPARE(sentTexts().first(), QStringLiteral("{$@} 请注意：昵称包含违规词语"));
    const ViolationRecord r = m_owner->records().first();
    QCOMPARE(r.wxid, QStringLiteral("wxid_rude"));
    QCOMPARE(r.warning.detail, QStringLiteral("坏人"));
    QCOMPARE(r.violation_reason, QStringLiteral("因【昵称包含违规词语】被警告"));

    // Checked again within ten seconds: left alone.
    target->CheckMembersNickName(members);
    QCOMPARE(m_owner->records().size(), 1);

    // A removing mode removes.
    CAdvanceChatRoom *strict = room(kRoomA, "nick2=坏人");
    // A separate room keeps its own ten-second memory, so it acts at once. Its notice and removal
    // follow the first room's notice in the journal.
    strict->CheckMembersNickName({{"wxid_rude", QKaRoomMemInfo("wxid_rude", "坏人小王")}});
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg,SendRoomMsg,DelRoomMember,AddOPLog"));
}

void TstAdvanceChatRoom::nicknameCheckSkipped_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("planWords");

    // Room C fails because the account is a plain member. The last row sets only a message
    // keyword, so there is no nickname rule to apply.
    QTest::newRow("plain member") << kRoomC << "nick4=坏人";
    QTest::newRow("no plan") << kRoomA << "-";
    QTest::newRow("nickname rule closed") << kRoomA << "nick4=坏人 closed4";
    QTest::newRow("no nickname rule") << kRoomA << "kw4=坏人";
}

void TstAdvanceChatRoom::nicknameCheckSkipped()
{
    QFETCH(QString, roomId);
    QFETCH(QString, planWords);
    CAdvanceChatRoom *target = room(roomId, planWords);
    target->CheckMembersNickName({{"wxid_rude", QKaRoomMemInfo("wxid_rude", "坏人小王")},
                                  {"wxid_u1", QKaRoomMemInfo("wxid_u1", "坏人")}});
    QCOMPARE(journalOps(), QString());
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceChatRoom::blacklistedJoiners()
{
    CAdvanceChatRoom *target = room(kRoomA, "");
    // wxid_good is now also blacklisted, but the whitelist keeps it, and U1 is on neither list, so
    // only wxid_bad is removed.
    QKaCfg::AddBlackData({"wxid_good"});
    journal()->clear();
    target->OnMembersJoined({"wxid_bad", "wxid_good", kU1});
    QCOMPARE(journalOps(), QStringLiteral("DelRoomMember,AddOPLog"));
    const QJsonObject removal = journal()->entries("DelRoomMember").first();
    QCOMPARE(removal.value("member").toString(), QStringLiteral("wxid_bad"));
    QVERIFY(!removal.value("black").toBool());
    // The log shows the friend's alias, and a blacklist removal sends no record to the owner.
    QCOMPARE(journal()->entries("AddOPLog").first().value("text").toString(),
             QStringLiteral("Bad(bad_alias) 因【在黑名单中】被移除群聊： Room A"));
    QVERIFY(m_owner->records().isEmpty());

    // Already removed: not again until they leave.
    target->OnMembersJoined({"wxid_bad"});
    // The two entries from the first removal stay the only ones.
    QCOMPARE(journal()->size(), 2);

    // Only where the account may remove.
    CAdvanceChatRoom *plain = room(kRoomC, "");
    plain->OnMembersJoined({"wxid_bad"});
    QCOMPARE(journal()->size(), 2);
}

void TstAdvanceChatRoom::warnTimesThenRemove()
{
    // Answers are on. With times3=3, records 1 to 3 post warnings. Record 4 exceeds the limit, so
    // the member is removed and the farewell is posted after the log entry.
    m_owner->answerRecords = true;
    CAdvanceChatRoom *target = room(kRoomA, "times3=3");
    for (int i = 1; i <= 4; ++i) {
        target->Add2BlackAndMoveout(kU1, "消息包含违规词语", 3, false, "spam");
        // Delivers the queued answer before the next act, so each count is seen in order.
        QCoreApplication::processEvents(); // the owner's answer
    }
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg,SendRoomMsg,SendRoomMsg,DelRoomMember,AddOPLog,SendRoomMsg"));
    QCOMPARE(sentTexts(), QStringList({"U1 in room 警告：消息包含违规词语", "U1 in room 警告：消息包含违规词语",
                                       "U1 in room 警告：消息包含违规词语", "U1 in room 再见：消息包含违规词语"}));
    QCOMPARE(journal()->entries("AddOPLog").first().value("text").toString(),
             QStringLiteral("[自动踢人] U1(wxid_u1) 因【消息包含违规词语】【spam】被移出群聊：Room A"));
    const QList<TestOwner::BatchKick> kicks = m_owner->kicks();
    QCOMPARE(kicks.size(), 1);
    QCOMPARE(kicks.first().rooms, (QMap<QString, QStringList>{{kRoomA, {kU1}}}));
    QVERIFY(kicks.first().success);
    QCOMPARE(kicks.first().count, 4);
    QCOMPARE(kicks.first().reasonCode, int(ViolationReason::MsgKeyword));
    QVERIFY(target->IsRemovedMember(kU1));

    // Removed: further violations are not recorded until the member leaves.
    target->Add2BlackAndMoveout(kU1, "消息包含违规词语", 3, false, "spam");
    QCoreApplication::processEvents();
    // The owner still holds four records, so the fifth act sent none.
    QCOMPARE(m_owner->records().size(), 4);
}

void TstAdvanceChatRoom::warnTimesWithoutRights()
{
    // answer is called directly rather than queued. The count of 2 exceeds the limit of 1, so the
    // room posts the farewell with the room C nickname "U1".
    CAdvanceChatRoom *target = room(kRoomC, "times3=1");
    ViolationRecord record;
    record.room_id = kRoomC;
    record.plan_id = kPlanId;
    record.wxid = kU1;
    record.violation_times = 2;
    record.warning.mode = 3;
    record.warning.reason = QStringLiteral("发名片");
    m_owner->answer(record);
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg"));
    QCOMPARE(sentTexts().first(), QStringLiteral("U1 再见：发名片"));
    const QList<TestOwner::BatchKick> kicks = m_owner->kicks();
    QCOMPARE(kicks.size(), 1);
    QVERIFY(!kicks.first().success);
    QCOMPARE(kicks.first().reasonCode, int(ViolationReason::ShareCard));
    // The removal failed, so the member is not marked as removed and can still be acted on later.
    QVERIFY(!target->IsRemovedMember(kU1));
}

void TstAdvanceChatRoom::otherRecordsIgnored_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<int>("planId");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withPlan");

    // Each row differs from the room's own room, plan or counted mode in exactly one respect, or
    // the room has no plan.
    QTest::newRow("other room") << kRoomB << kPlanId << 3 << true;
    QTest::newRow("other plan") << kRoomA << kPlanId + 1 << 3 << true;
    QTest::newRow("other mode") << kRoomA << kPlanId << 2 << true;
    QTest::newRow("room without plan") << kRoomA << kPlanId << 3 << false;
}

void TstAdvanceChatRoom::otherRecordsIgnored()
{
    QFETCH(QString, roomId);
    QFETCH(int, planId);
    QFETCH(int, mode);
    QFETCH(bool, withPlan);
    // The room under test is always room A; only the record changes.
    CAdvanceChatRoom *target = room(kRoomA, withPlan ? "" : "-");
    ViolationRecord record;
    record.room_id = roomId;
    record.plan_id = planId;
    record.wxid = kU1;
    // The count is far above the limit of 3, so only the mismatch keeps the room from acting.
    record.violation_times = 9;
    record.warning.mode = mode;
    record.warning.reason = kLink;
    target->CheckWarnAndKick(record);
    QCOMPARE(journalOps(), QString());
    QVERIFY(m_owner->kicks().isEmpty());
}

void TstAdvanceChatRoom::reloadPlan()
{
    CAdvanceChatRoom *target = room(kRoomA, "-");
    CPlanViolationCfg owned = plan("kw2=spam");
    owned.SetPlanName("Reloaded");
    m_owner->setPlan(owned);
    // ReloadPlan asks the owner by room id and succeeds because the owner's plan lists room A.
    QVERIFY(target->ReloadPlan());
    QCOMPARE(target->Plan()->PlanName(), QStringLiteral("Reloaded"));
    QString keyword;
    // A keyword match returns the mode of the matching plan entry and names the keyword through
    // the out-parameter.
    QCOMPARE(target->IsMsgKeyWord("no spam here", kU1, &keyword), 2);
    QCOMPARE(keyword, QStringLiteral("spam"));

    owned.SetRoomList({kRoomB});
    m_owner->setPlan(owned);
    // Once the room is no longer listed, reloading fails and leaves the room without a plan.
    QVERIFY(!target->ReloadPlan());
    QVERIFY(!target->Plan());
}

QTEST_GUILESS_MAIN(TstAdvanceChatRoom)
#include "tst_advancechatroom.moc"

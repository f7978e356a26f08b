// Violation records, warn-N-times, batch removal, relation punishment and batch lists
// through the manager against the real server.
#include "mgrfixture.h"

#include "host/qkacfg.h"

#include <QtTest>

#include <algorithm>

using namespace MgrFixture;

namespace {

// Collects the "op" field of every journal entry, in journal order, so a test can compare the
// exact sequence of host calls. An entry without "op" gives an empty string.
QStringList ops()
{
    QStringList list;
    const QList<QJsonObject> entries = journal()->entries();
    for (const QJsonObject &entry : entries)
        list << entry.value("op").toString();
    return list;
}

// Keeps only the server rows whose violation_wxid equals the member, in their original order. The
// result is empty when none match.
QJsonArray rowsOf(const QJsonArray &all, const QString &wxid)
{
    QJsonArray rows;
    for (const QJsonValue &value : all) {
        if (value.toObject().value("violation_wxid").toString() == wxid)
            rows.append(value);
    }
    return rows;
}

// The member's rows of the plan in the room, through the manager's detail request.
QList<ViolationRecord> details(const QString &planName, const QString &room, const QString &wxid)
{
    // The spy is made before the request so that a reply emitted at any point up to the end of
    // settle is caught. A failed settle or anything but exactly one reply yields an empty list,
    // which surfaces as a size mismatch in the caller. Argument 0 is the request tag and argument
    // 1 is the record list.
    QSignalSpy spy(mgr(), &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    mgr()->GetViolationRecordDetailList(mgr()->GetPlanIdTextByPlanName(planName), room, wxid);
    if (!settle() || spy.count() != 1)
        return {};
    return spy.first().at(1).value<QList<ViolationRecord>>();
}

// The member's line of the record list: state 1 removed, 2 kept; 0 when not listed.
int listedState(const QString &planName, const QString &room, const QString &wxid)
{
    // Returns -1 when the reply did not come exactly once, which keeps it apart from 0 ("not
    // listed").
    QSignalSpy spy(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    mgr()->GetViolationRecordList(mgr()->GetPlanIdTextByPlanName(planName), room, wxid, 0, 0, QString(), 0, 0);
    if (!settle() || spy.count() != 1)
        return -1;
    const QList<ViolationRecord> records = spy.first().at(1).value<QList<ViolationRecord>>();
    // Only a single line counts. Two or more lines for the member also give 0.
    return records.size() == 1 ? records.first().state : 0;
}

} // namespace

// QtTest runs initTestCase once, init before every test slot and cleanupTestCase once at the end.
// Each slot therefore starts from the state that Reset restores. Slots ending in _data supply the
// rows of the slot with the same name.
class TstAdvanceChatRoomMgrRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void warnThreeTimesThenRemove();
    void storedRecordReachesOnlyItsRoom();
    void burstOfStoredRecordsSignalsEachOne();
    void batchKickWithBlacklist();
    void batchKickFailureRemovesNobody();
    void ruleRemovalReport();
    void relationPunishment_data();
    void relationPunishment();
    void relationPunishmentFailure();
    void batchBlackAndWhiteLists();
    void recordListsAndDetails();
    void recordListFailures_data();
    void recordListFailures();
    void recordCacheStartsEmpty();
    void lateAnswersChangeNothing_data();
    void lateAnswersChangeNothing();

private:
    // Shared environment. Tests call Break before a request whose failure they check, and Mend
    // after it settles.
    CMgrEnv m_env;
};

void TstAdvanceChatRoomMgrRecords::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstAdvanceChatRoomMgrRecords::init()
{
    // A failed QVERIFY returns from a test early, possibly between Break and Mend. Mending here
    // keeps that from breaking the next test.
    QVERIFY(m_env.Mend());
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    // The global setting is set again after each Reset, and settle lets it reach the server before
    // the test begins.
    mgr()->SetGlobalSettingMsg(GlobalSetting());
    QVERIFY(settle());
}

void TstAdvanceChatRoomMgrRecords::cleanupTestCase()
{
    // Pending replies are delivered before the singletons are released. Objects queued with
    // deleteLater are then deleted before the application exits.
    settle();
    CAdvanceChatRoomMgr::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstAdvanceChatRoomMgrRecords::warnThreeTimesThenRemove()
{
    // The threshold of 3 means rounds 1 to 3 each get a warning and round 4 gets the goodbye and
    // the removal.
    PunishmentMap punishments{
        {NoticeTimesRemove, keywordPunishment("刷屏词", "[昵称] 警告：[原因]", "[昵称] 再见：[原因]", 3)}};
    QVERIFY(addPlan("W-plan", {kRoom1}, punishments));
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    QSignalSpy removed(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);

    for (int round = 1; round <= 4; ++round) {
        // Every message carries its round number, so the four texts differ.
        const QKaRecvMsg msg = text(kRoom1, "wxid_u1", QStringLiteral("第%1次 刷屏词").arg(round));
        // Checks that the helper built a type 1 message before it is fed to the manager.
        QCOMPARE(msg.type, 1);
        mgr()->OnRecvRoomMsg(msg);
        QVERIFY(settle());
        // Each round waits until exactly `round` room messages exist, so a message is judged only
        // after the previous one is fully handled.
        QVERIFY(waitFor([&] { return journalTexts("SendRoomMsg").size() == round; }));
        QVERIFY(settle());
    }
    const QString reason = QStringLiteral("消息包含违规词语");
    QCOMPARE(journalTexts("SendRoomMsg"),
             (QStringList{"U1 警告：" + reason, "U1 警告：" + reason, "U1 警告：" + reason, "U1 再见：" + reason}));
    QCOMPARE(journalTexts("DelRoomMember", "member"), QStringList{"wxid_u1"});
    QVERIFY(!platform()->roomInfo(kRoom1).MemberIdList().contains("wxid_u1"));
    // Four stored violations, then one removal report.
    QCOMPARE(stored.count(), 4);
    QCOMPARE(removed.count(), 1);
    // All four messages are stored on the server with is_count_violation_times set to 1.
    const QJsonArray counted = rowsOf(m_env.Violations(), "wxid_u1");
    QCOMPARE(counted.size(), 4);
    for (const QJsonValue &row : counted)
        QCOMPARE(row.toObject().value("is_count_violation_times").toInt(), 1);
    const QList<ViolationRecord> rows = details("W-plan", kRoom1, "wxid_u1");
    // The detail list has five rows. The last one carries violation_times 4 and a kick_status
    // other than 2.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.last().violation_times, 4);
    QVERIFY(rows.last().kick_status != 2);
    // State 1 means the member is listed as removed.
    QCOMPARE(listedState("W-plan", kRoom1, "wxid_u1"), 1);
    QVERIFY(tips().isEmpty());
}

void TstAdvanceChatRoomMgrRecords::batchKickWithBlacklist()
{
    QVERIFY(addPlan("B-plan", {kRoom1}));
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    // With the flag set, only the black-listed member goes, through one DelAllRoomMember call with
    // black set. The other member stays in the room.
    mgr()->BatchKickRoom({{kRoom1, {"wxid_bad", "wxid_u1"}}}, true);
    QVERIFY(settle());
    QCOMPARE(done.count(), 1);
    // Only the blacklisted member is removed (everywhere), at once; nothing is queued.
    QCOMPARE(ops(), (QStringList{"DelAllRoomMember", "AddOPLog"}));
    const QJsonObject removal = journal()->entries("DelAllRoomMember").first();
    QCOMPARE(removal.value("member").toString(), QStringLiteral("wxid_bad"));
    QCOMPARE(removal.value("reason").toString(), QStringLiteral("是黑名单用户"));
    QCOMPARE(removal.value("room").toString(), kRoom1);
    QCOMPARE(removal.value("black").toBool(), true);
    QCOMPARE(journalTexts("AddOPLog"),
             QStringList{QStringLiteral("[自动踢人] Bad(wxid_bad) 因【批量踢出】%1被移出群聊并添加到黑名单：").arg(kRoom1)});
    QVERIFY(probe().RemovalQueue().isEmpty());
    QVERIFY(platform()->roomInfo(kRoom1).MemberIdList().contains("wxid_u1"));
    // The blacklisted member is also gone from room Two, which shows the removal was not limited
    // to room One.
    QVERIFY(!platform()->roomInfo(kRoom2).MemberIdList().contains("wxid_bad"));

    // The server has the manual removals of both members.
    for (const QString &member : QStringList{"wxid_bad", "wxid_u1"}) {
        const QList<ViolationRecord> rows = details("B-plan", kRoom1, member);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().kick_status != 2);
    }
}

void TstAdvanceChatRoomMgrRecords::batchKickFailureRemovesNobody()
{
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    QVERIFY(m_env.Break());
    // Two requests are made while the server is broken, one with and one without the flag. Each
    // produces one failure tip and nothing else.
    mgr()->BatchKickRoom({{kRoom1, {"wxid_bad"}}, {kRoom2, {"wxid_u1"}}}, false);
    mgr()->BatchKickRoom({{kRoom1, {"wxid_bad"}}}, true);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QCOMPARE(done.count(), 0);
    QVERIFY(probe().RemovalQueue().isEmpty());
    QCOMPARE(ops(), (QStringList{"ShowTipMsg", "ShowTipMsg"}));
    QCOMPARE(tips(), (QStringList{"批量踢出失败", "批量踢出失败"}));
}

void TstAdvanceChatRoomMgrRecords::ruleRemovalReport()
{
    QVERIFY(addPlan("K-plan", {kRoom1}));
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    // The record written for this call has violation_times 2 and kick_status 2.
    mgr()->BatchKickOneRoom({{kRoom1, {"wxid_u2"}}}, false, 2, 3, false);
    QVERIFY(settle());
    QCOMPARE(done.count(), 1);
    const QList<ViolationRecord> rows = details("K-plan", kRoom1, "wxid_u2");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().violation_times, 2);
    QCOMPARE(rows.first().kick_status, 2);
    done.clear();

    QVERIFY(m_env.Break());
    // The same call with the server broken emits no success and shows a single tip.
    mgr()->BatchKickOneRoom({{kRoom1, {"wxid_u2"}}}, true, 1, 1, false);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QCOMPARE(done.count(), 0);
    QCOMPARE(tips(), QStringList{"踢出失败"});
}

void TstAdvanceChatRoomMgrRecords::relationPunishment_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<bool>("addToBlack");
    QTest::addColumn<QStringList>("expectedOps");
    QTest::addColumn<QString>("log");
    // In this row the members are removed together through one DelRoomMemberList call, without
    // blacklisting.
    QTest::newRow("remove") << kRoom1 << QStringList{"wxid_u2", "wxid_u3"} << false
                            << QStringList{"DelRoomMemberList", "AddOPLog"}
                            << QStringLiteral("[自动踢人] wxid_u2;wxid_u3 因【连带惩罚】被移出群聊：Room One");
    // In a room the account manages the members are removed there first.
    QTest::newRow("blacklist as manager")
        << kRoom3 << QStringList{"wxid_u2", "wxid_u3"} << true
        << QStringList{"AddBlackData", "AddOPLog", "DelRoomMemberList", "DelAllRoomMember", "DelAllRoomMember", "AddOPLog"}
        << QStringLiteral("[自动踢人] wxid_u2;wxid_u3 因【连带惩罚】被移出群聊并加入黑名单：Room Three");
    // With a single member in the owner's room, the member is blacklisted, logged, and then
    // removed everywhere with one DelAllRoomMember call.
    QTest::newRow("blacklist as owner")
        << kRoom1 << QStringList{"wxid_u2"} << true
        << QStringList{"AddBlackData", "AddOPLog", "DelAllRoomMember", "AddOPLog"}
        << QStringLiteral("[自动踢人] wxid_u2 因【连带惩罚】被移出群聊并加入黑名单：Room One");
    // An empty member list still makes one DelRoomMemberList call and one log entry. The log has
    // an empty name list, which leaves two spaces.
    QTest::newRow("nobody") << kRoom1 << QStringList() << false << QStringList{"DelRoomMemberList", "AddOPLog"}
                            << QStringLiteral("[自动踢人]  因【连带惩罚】被移出群聊：Room One");
}

void TstAdvanceChatRoomMgrRecords::relationPunishment()
{
    QFETCH(QString, room);
    QFETCH(QStringList, members);
    QFETCH(bool, addToBlack);
    QFETCH(QStringList, expectedOps);
    QFETCH(QString, log);
    QVERIFY(addPlan("RP-plan", {room}));
    // Display names are the upper-cased ids. The expected log lines use the ids, not these names.
    QHash<QString, QString> names;
    for (const QString &id : members)
        names.insert(id, id.toUpper());
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    // The punished members are tied to wxid_u1 as the parent. addToBlack comes from the row.
    mgr()->PostRelationPunish(mgr()->GetPlanIdTextByPlanName("RP-plan"), room, "wxid_u1", names, true, addToBlack, 1);
    QVERIFY(settle());
    QCOMPARE(done.count(), 1);
    QCOMPARE(ops(), expectedOps);
    QCOMPARE(journalTexts("AddOPLog").last(), log);
    // If a DelRoomMemberList entry exists, its members text must equal the joined ids. Otherwise
    // the joined DelAllRoomMember members are used. Example: in the "blacklist as owner" row there
    // is no DelRoomMemberList entry, so value(0, …) falls back to "wxid_u2", which matches.
    if (!members.isEmpty())
        QCOMPARE(journalTexts("DelRoomMemberList", "members").value(0, journalTexts("DelAllRoomMember", "member").join(',')),
                 members.join(','));
    for (const QString &id : members) {
        QVERIFY(!platform()->roomInfo(room).MemberIdList().contains(id));
        QCOMPARE(QKaCfg::IsBlackUser(id), addToBlack);
    }
    const QJsonArray rows = m_env.Violations();
    // There is one server row per punished member, and zero rows in the "nobody" row. Each row is
    // marked as a relation punishment with parent wxid_u1.
    QCOMPARE(rows.size(), members.size());
    for (const QJsonValue &row : rows) {
        QCOMPARE(row.toObject().value("is_relation_punish").toInt(), 1);
        QCOMPARE(row.toObject().value("parent_wxid").toString(), QStringLiteral("wxid_u1"));
    }
}

void TstAdvanceChatRoomMgrRecords::relationPunishmentFailure()
{
    QVERIFY(addPlan("RF-plan", {kRoom1}));
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    QVERIFY(m_env.Break());
    // The failure shows exactly one tip, and the member is not blacklisted even though addToBlack
    // was set.
    mgr()->PostRelationPunish(mgr()->GetPlanIdTextByPlanName("RF-plan"), kRoom1, "wxid_u1", {{"wxid_u2", "U2"}},
                              true, true, 1);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QCOMPARE(done.count(), 0);
    QCOMPARE(ops(), QStringList{"ShowTipMsg"});
    QVERIFY(tips().first().startsWith(QStringLiteral("连带惩罚失败，")));
    QVERIFY(!QKaCfg::IsBlackUser("wxid_u2"));
}

void TstAdvanceChatRoomMgrRecords::batchBlackAndWhiteLists()
{
    // wxid_good is on the white list, so it is skipped. The log line names only U1 and U2.
    mgr()->AddMembersToBlackList(kRoom1, {"wxid_u1", "wxid_good", "wxid_u2"});
    QVERIFY(QKaCfg::IsBlackUser("wxid_u1"));
    QVERIFY(QKaCfg::IsBlackUser("wxid_u2"));
    QVERIFY(!QKaCfg::IsBlackUser("wxid_good"));
    QVERIFY(QKaCfg::IsWhiteUser("wxid_good"));
    QCOMPARE(journalTexts("AddOPLog"),
             QStringList{"[自动踢人] [U1(wxid_u1)],[U2(wxid_u2)] 因【批量加入黑名单操作】被加入黑名单"});

    journal()->clear();
    // wxid_bad is blacklisted, so it does not move to the white list.
    mgr()->AddMembersToWhiteList(kRoom2, {"wxid_u3", "wxid_bad"});
    QVERIFY(QKaCfg::IsWhiteUser("wxid_u3"));
    QVERIFY(!QKaCfg::IsWhiteUser("wxid_bad"));
    QCOMPARE(journalTexts("AddOPLog"), QStringList{"[自动踢人] [U3(wxid_u3)] 因【批量加入白名单操作】被加入白名单"});

    // Nothing to do: no room, no members, or only members of the other list.
    journal()->clear();
    // Three calls with nothing to do: no room, an empty member list, and only a white-listed
    // member. None of them writes to the journal.
    mgr()->AddMembersToBlackList(QString(), {"wxid_u4"});
    mgr()->AddMembersToWhiteList(kRoom1, {});
    mgr()->AddMembersToBlackList(kRoom1, {"wxid_good"});
    QCOMPARE(journal()->size(), 0);
}

// The server's count goes back to the enforcer of the room the record names, and to no other
// room of the same plan.
void TstAdvanceChatRoomMgrRecords::storedRecordReachesOnlyItsRoom()
{
    PunishmentMap punishments{
        {NoticeTimesRemove, keywordPunishment("刷屏词", "[昵称] 警告：[原因]", "[昵称] 再见：[原因]", 3)}};
    // The plan covers both rooms, and the record below names only room Two.
    QVERIFY(addPlan("R-plan", {kRoom1, kRoom2}, punishments));
    // Empty member lists are enough for the probe to report both rooms as known before the record
    // is sent.
    mgr()->OnRoomMemInfo(kRoom1, {});
    mgr()->OnRoomMemInfo(kRoom2, {});
    QVERIFY(probe().HasRoom(kRoom1));
    QVERIFY(probe().HasRoom(kRoom2));
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    QSignalSpy removed(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);

    // The record carries a NoticeTimesRemove warning for wxid_u2 in room Two. After storing, only
    // that room should get the warning and no removal should follow.
    ViolationRecord record;
    record.plan_name = QStringLiteral("R-plan");
    record.plan_id = mgr()->GetPlanIdByPlanName("R-plan");
    record.room_id = kRoom2;
    record.wxid = QStringLiteral("wxid_u2");
    record.nick_name = QStringLiteral("U2");
    record.violation_reason = QStringLiteral("因【消息包含违规词语】被警告");
    record.is_count_violation_times = true;
    record.warning.plan_name = record.plan_name;
    record.warning.room_id = kRoom2;
    record.warning.wxid = record.wxid;
    record.warning.member_wxid = record.wxid;
    record.warning.mode = NoticeTimesRemove;
    record.warning.reason = QStringLiteral("消息包含违规词语");
    mgr()->SendViolationRecordToServer(record);
    // The test waits for the store signal and then settles, so the warning message that follows it
    // is in the journal before the checks.
    QVERIFY(waitFor([&] { return stored.count() == 1; }));
    QVERIFY(settle());

    // The store signal carries the room and the member, in that order.
    QCOMPARE(stored.first(), (QList<QVariant>{kRoom2, QStringLiteral("wxid_u2")}));
    QCOMPARE(journalTexts("SendRoomMsg", "room"), QStringList{kRoom2});
    QCOMPARE(journalTexts("SendRoomMsg"), QStringList{QStringLiteral("U2 警告：消息包含违规词语")});
    QCOMPARE(removed.count(), 0);
}

// Each stored record is announced once with its own room and member; none reads as a removal.
void TstAdvanceChatRoomMgrRecords::burstOfStoredRecordsSignalsEachOne()
{
    QVERIFY(addPlan("B-plan", {kRoom1, kRoom2}));
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    QSignalSpy removed(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    // Five records, with (room One, wxid_u1) sent both first and last. The duplicate must be
    // announced twice.
    const QList<QPair<QString, QString>> sent{{kRoom1, "wxid_u1"}, {kRoom1, "wxid_u2"}, {kRoom2, "wxid_u1"},
                                              {kRoom2, "wxid_u3"}, {kRoom1, "wxid_u1"}};
    for (const auto &roomMember : sent) {
        ViolationRecord record;
        record.plan_name = QStringLiteral("B-plan");
        record.plan_id = mgr()->GetPlanIdByPlanName("B-plan");
        record.room_id = roomMember.first;
        record.wxid = roomMember.second;
        record.violation_reason = QStringLiteral("因【发链接】被警告");
        mgr()->SendViolationRecordToServer(record);
    }
    QVERIFY(waitFor([&] { return stored.count() == sent.size(); }));
    QVERIFY(settle());

    // The order of the announcements is not fixed, so both lists are sorted before they are
    // compared. Sorting keeps duplicate pairs.
    QList<QPair<QString, QString>> announced;
    for (const QList<QVariant> &args : qAsConst(stored))
        announced.append({args.at(0).toString(), args.at(1).toString()});
    QList<QPair<QString, QString>> expected = sent;
    std::sort(announced.begin(), announced.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(announced, expected);
    QCOMPARE(removed.count(), 0);
}

void TstAdvanceChatRoomMgrRecords::recordListsAndDetails()
{
    QVERIFY(addPlan("L-plan", {kRoom1}, {{OnlyNotice, keywordPunishment("提醒词", "注意")}}));
    // Three messages matching the keyword give three violations: wxid_u1 twice and wxid_u2 once.
    for (const QString &member : QStringList{"wxid_u1", "wxid_u2", "wxid_u1"}) {
        mgr()->OnRecvRoomMsg(text(kRoom1, member, "提醒词"));
        QVERIFY(settle());
    }
    QVERIFY(waitFor([&] { return m_env.Violations().size() == 3; }));
    // Adds a relation punishment of wxid_u3 with wxid_u1 as the parent, so the relation list below
    // has one entry.
    mgr()->PostRelationPunish(mgr()->GetPlanIdTextByPlanName("L-plan"), kRoom1, "wxid_u1", {{"wxid_u3", "U3"}}, true,
                              false, 1);
    QVERIFY(settle());
    const QString planId = mgr()->GetPlanIdTextByPlanName("L-plan");

    QSignalSpy list(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    // The trailing 7 is a request tag that the reply must echo as argument 0. The reply holds one
    // record, and arguments 2 and 3 are each at least 2.
    mgr()->GetViolationRecordList(planId, kRoom1, QString(), 1, 1, QString(), 0, 0, 7);
    QVERIFY(settle());
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.first().at(0).toInt(), 7);
    QCOMPARE(list.first().at(1).value<QList<ViolationRecord>>().size(), 1);
    QVERIFY(list.first().at(2).toInt() >= 2);
    QVERIFY(list.first().at(3).toInt() >= 2);

    QSignalSpy details(mgr(), &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    // The detail list for wxid_u1 returns its two rows and no rows of other members. Its reply
    // echoes tag 8.
    mgr()->GetViolationRecordDetailList(planId, kRoom1, "wxid_u1", 8);
    QVERIFY(settle());
    QCOMPARE(details.count(), 1);
    QCOMPARE(details.first().at(0).toInt(), 8);
    const QList<ViolationRecord> u1 = details.first().at(1).value<QList<ViolationRecord>>();
    QCOMPARE(u1.size(), 2);
    for (const ViolationRecord &record : u1)
        QCOMPARE(record.wxid, QStringLiteral("wxid_u1"));

    QSignalSpy relation(mgr(), &CAdvanceChatRoomMgr::SgnRelationListReply);
    // The relation list echoes tag 9 and the parent and room in arguments 2 and 3, and holds only
    // wxid_u3.
    mgr()->GetRelationPunishList("wxid_u1", planId, kRoom1, QString(), 0, 0, QString(), 0, 0, 9);
    QVERIFY(settle());
    QCOMPARE(relation.count(), 1);
    QCOMPARE(relation.first().at(0).toInt(), 9);
    const QList<ViolationRecord> punished = relation.first().at(1).value<QList<ViolationRecord>>();
    QCOMPARE(punished.size(), 1);
    QCOMPARE(punished.first().wxid, QStringLiteral("wxid_u3"));
    QCOMPARE(relation.first().at(2).toString(), QStringLiteral("wxid_u1"));
    QCOMPARE(relation.first().at(3).toString(), kRoom1);
    QVERIFY(tips().isEmpty());
}

void TstAdvanceChatRoomMgrRecords::recordListFailures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("tipPrefix");
    QTest::newRow("list") << "list" << QStringLiteral("获取违规列表失败，");
    // With an empty prefix, startsWith is always true, so for details only the count of tips is
    // checked.
    QTest::newRow("details") << "details" << QString();
    QTest::newRow("relation") << "relation" << QStringLiteral("获取连带惩罚列表失败，");
}

void TstAdvanceChatRoomMgrRecords::recordListFailures()
{
    QFETCH(QString, operation);
    QFETCH(QString, tipPrefix);
    // All three reply spies are created, so a reply from any of the three requests fails the sum
    // check.
    QSignalSpy list(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    QSignalSpy details(mgr(), &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    QSignalSpy relation(mgr(), &CAdvanceChatRoomMgr::SgnRelationListReply);
    QVERIFY(m_env.Break());
    if (operation == "list")
        mgr()->GetViolationRecordList("1", kRoom1, QString(), 1, 10, QString(), 0, 0);
    else if (operation == "details")
        mgr()->GetViolationRecordDetailList("1", kRoom1, "wxid_u1");
    else
        mgr()->GetRelationPunishList("wxid_u1", "1", kRoom1, QString(), 0, 0, QString(), 0, 0);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    // A failed request emits no reply and shows exactly one tip.
    QCOMPARE(list.count() + details.count() + relation.count(), 0);
    QCOMPARE(tips().size(), 1);
    QVERIFY2(tips().first().startsWith(tipPrefix), qPrintable(tips().first()));
}

void TstAdvanceChatRoomMgrRecords::lateAnswersChangeNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("broken");
    // This produces six rows: each of the three operations with a working server and with a broken
    // one.
    for (const bool broken : {false, true}) {
        const char *how = broken ? "failed" : "succeeded";
        QTest::addRow("list %s", how) << "list" << broken;
        QTest::addRow("batch removal %s", how) << "batch" << broken;
        QTest::addRow("record %s", how) << "record" << broken;
    }
}

// Records follow the plans' rule: an answer to a request made before Clear is dropped.
void TstAdvanceChatRoomMgrRecords::lateAnswersChangeNothing()
{
    QFETCH(QString, operation);
    QFETCH(bool, broken);
    // Each of the four spies below covers a signal that a late answer could emit.
    QVERIFY(addPlan("L-plan", {kRoom1}));
    QSignalSpy list(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    QSignalSpy removed(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    QSignalSpy storedAt(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    if (broken)
        QVERIFY(m_env.Break());
    if (operation == "list") {
        mgr()->GetViolationRecordList(QString::number(mgr()->GetPlanIdByPlanName("L-plan")), kRoom1, QString(), 1, 10,
                                      QString(), 0, 0);
    } else if (operation == "batch") {
        mgr()->BatchKickRoom({{kRoom1, {"wxid_u1"}}}, false);
    } else {
        ViolationRecord record;
        record.plan_name = QStringLiteral("L-plan");
        record.plan_id = mgr()->GetPlanIdByPlanName("L-plan");
        record.room_id = kRoom1;
        record.wxid = QStringLiteral("wxid_u1");
        mgr()->SendViolationRecordToServer(record);
    }
    // Clear is called before settle, so any answer to the request, success or failure, arrives
    // after Clear. It must emit nothing, show no tip and queue no removal.
    mgr()->Clear();
    QVERIFY(settle());
    if (broken)
        QVERIFY(m_env.Mend());
    QCOMPARE(list.count() + removed.count() + stored.count() + storedAt.count(), 0);
    QVERIFY(tips().isEmpty());
    QVERIFY(probe().RemovalQueue().isEmpty());
}

void TstAdvanceChatRoomMgrRecords::recordCacheStartsEmpty()
{
    QVERIFY(addPlan("K-plan", {kRoom1}));
    // The member's record cache is empty right after the plan is added.
    QVERIFY(mgr()->GetViolationRecordsOfMember("K-plan", kRoom1, "wxid_u1").isEmpty());
    // The record names only the member and the room, with no plan. Updating it leaves K-plan's
    // cached records for the member empty.
    ViolationRecord record;
    record.wxid = "wxid_u1";
    record.room_id = kRoom1;
    mgr()->UpdateViolationRecord(record);
    QVERIFY(mgr()->GetViolationRecordsOfMember("K-plan", kRoom1, "wxid_u1").isEmpty());
}

// Runs the tests with a QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstAdvanceChatRoomMgrRecords)
#include "tst_advancechatroommgrrecords.moc"

// Violation reports, lists, details, removal reports and relation punishments through the
// request manager against the real server.
#include "model/modelmetatypes.h"
#include "httpfixture.h"
#include "httpwait.h"
#include "http/roomremovememberhttpmgr.h"

#include <QRegularExpression>
#include <QtTest>

using namespace HttpFixture;
using HttpWait::Recorder;

namespace {

using ListRecorder = Recorder<int, const QList<ViolationRecord> &, int, int, const QString &>;
using AddRecorder = Recorder<int, const ViolationRecord &, const QString &>;

// nick_name is the upper-cased wxid so the list test can check that it came back. counted goes
// into is_count_violation_times, and plan_name is fixed at "plan".
ViolationRecord Record(int planId, const QString &room, const QString &wxid, const QString &reason, int isKick = 0,
                       bool counted = true, int kickStatus = 0)
{
    ViolationRecord r;
    r.plan_id = planId;
    r.plan_name = QStringLiteral("plan");
    r.room_id = room;
    r.wxid = wxid;
    r.nick_name = wxid.toUpper();
    r.violation_reason = reason;
    r.is_kick = isKick;
    r.is_count_violation_times = counted;
    r.kick_status = kickStatus;
    return r;
}

// Returns a pointer into records, so the list must outlive its use; nullptr when no row matches
// both wxid and room.
const ViolationRecord *Find(const QList<ViolationRecord> &records, const QString &wxid, const QString &room)
{
    for (const ViolationRecord &r : records) {
        if (r.wxid == wxid && r.room_id == room)
            return &r;
    }
    return nullptr;
}

} // namespace

class TestHttpViolations : public QObject
{
    Q_OBJECT

private:
    RoomRemoveMemberHttpMgr *mgr() { return RoomRemoveMemberHttpMgr::Instance(); }

    // Plan covering both test rooms; returns 0 if the wait fails or the server's code is not 0.
    int NewPlan(const QString &name)
    {
        CPlanViolationCfg plan;
        plan.SetPlanName(name);
        plan.SetRoomList({kRoomA, kRoomB});
        Recorder<int, const CPlanViolationCfg &, const QString &> rec;
        mgr()->AddPlan(plan, rec.Make<CAddPlan::Handler>());
        if (!HttpWait::Idle(mgr()) || rec.Arg<0>() != 0)
            return 0;
        return rec.Arg<1>().GetPlanId();
    }

    // The wait's result is not checked here; callers check calls or the code instead.
    AddRecorder Add(const ViolationRecord &record)
    {
        AddRecorder rec;
        mgr()->AddViolationRecord(record, rec.Make<CAddViolationRecord::Handler>());
        HttpWait::Idle(mgr());
        return rec;
    }

    // Zero and empty arguments leave filters and paging unset. The recorder holds code, records,
    // page count, total and message, in that order.
    ListRecorder List(int planId, const QString &room = QString(), const QString &wxid = QString(), int page = 0,
                      int pageSize = 0, const QString &kw = QString(), int status = 0, int reason = 0)
    {
        ListRecorder rec;
        mgr()->GetViolationRecordList(QString::number(planId), room, wxid, page, pageSize, kw, status, reason,
                                      rec.Make<CGetViolationRecordList::Handler>());
        HttpWait::Idle(mgr());
        return rec;
    }

    CServerEnv m_env;
    // The plan holding the fixed seed; listFilters, listPages and the final slot all expect its
    // four rows.
    int m_listPlan = 0;

private slots:
    void initTestCase()
    {
        RegisterModelMetaTypes();
        QString error;
        QVERIFY2(m_env.SetUp(&error), qPrintable(error));

        // A fixed set for the list filters: u1 twice in A (QR code, link), u2 removed in A
        // (card), u4 in A (keyword), u1 once in B (video).
        m_listPlan = NewPlan(QStringLiteral("列表"));
        QVERIFY(m_listPlan > 0);
        // Five reports but four rows in the list, because u1's two reports in room A merge into
        // one row.
        const QList<ViolationRecord> seed = {
            Record(m_listPlan, kRoomA, QStringLiteral("wxid_u1"), QStringLiteral("因【发二维码】被警告")),
            Record(m_listPlan, kRoomA, QStringLiteral("wxid_u1"), QStringLiteral("因【发链接】被警告")),
            Record(m_listPlan, kRoomA, QStringLiteral("wxid_u2"), QStringLiteral("因【发名片】被移出群聊"), 1),
            Record(m_listPlan, kRoomA, QStringLiteral("wxid_u4"), QStringLiteral("消息包含违规词语")),
            Record(m_listPlan, kRoomB, QStringLiteral("wxid_u1"), QStringLiteral("因【发小视频】被警告")),
        };
        for (const ViolationRecord &r : seed)
            QCOMPARE(Add(r).Arg<0>(), 0);
    }

    void cleanupTestCase() { RoomRemoveMemberHttpMgr::Release(); }

    void reportsAreCountedPerMemberAndRoom()
    {
        const int plan = NewPlan(QStringLiteral("计数"));
        QVERIFY(plan > 0);
        const QString u1 = QStringLiteral("wxid_u1");
        int lastId = 0;
        // Each counted report for the same member and room is expected to raise violation_times by
        // one and to get a larger record id than the one before.
        for (int expected = 1; expected <= 3; ++expected) {
            const AddRecorder rec = Add(Record(plan, kRoomA, u1, QStringLiteral("因【发二维码】被警告")));
            QCOMPARE(rec.calls, 1);
            QCOMPARE(rec.Arg<0>(), 0);
            QCOMPARE(rec.Arg<2>(), QString());
            QCOMPARE(rec.Arg<1>().violation_times, expected);
            QVERIFY(rec.Arg<1>().record_id > lastId);
            lastId = rec.Arg<1>().record_id;
            // The rest of the record comes back as it was sent.
            QCOMPARE(rec.Arg<1>().wxid, u1);
            QCOMPARE(rec.Arg<1>().plan_name, QStringLiteral("plan"));
        }
        // Not counted toward warnings: the count stays.
        QCOMPARE(Add(Record(plan, kRoomA, u1, QStringLiteral("发链接"), 0, false)).Arg<1>().violation_times, 3);
        // Another room and another member start from one.
        QCOMPARE(Add(Record(plan, kRoomB, u1, QStringLiteral("发链接"))).Arg<1>().violation_times, 1);
        QCOMPARE(Add(Record(plan, kRoomA, QStringLiteral("wxid_u4"), QStringLiteral("发链接"))).Arg<1>().violation_times,
                 1);
    }

    // Records sent without waiting for each other, several members in two rooms: every count
    // exact, and each member's answers in the order sent.
    void recordsSentTogetherCountInOrder()
    {
        const int plan = NewPlan(QStringLiteral("并发"));
        QVERIFY(plan > 0);
        const QStringList members = {QStringLiteral("wxid_c1"), QStringLiteral("wxid_c2")};
        constexpr int kEach = 6;
        QHash<QString, QList<int>> counts; // room/member: the counts in the order answered
        int failures = 0;
        // 6 rounds × 2 rooms × 2 members gives 24 requests queued before any wait. The expected
        // counts 1 to 6 for each room/member pair mean the queue answers each pair in the order
        // sent.
        for (int i = 0; i < kEach; ++i) {
            for (const QString &room : {kRoomA, kRoomB}) {
                for (const QString &member : members) {
                    mgr()->AddViolationRecord(Record(plan, room, member, QStringLiteral("发链接")),
                                              [&](int code, const ViolationRecord &stored, const QString &) {
                                                  failures += code != 0;
                                                  // The key is room, slash, wxid, so the same member
                                                  // in two rooms is counted separately.
                                                  counts[stored.room_id + '/' + stored.wxid] << stored.violation_times;
                                              });
                }
            }
        }
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(failures, 0);
        QCOMPARE(counts.size(), 4);
        const QList<int> expected = {1, 2, 3, 4, 5, 6};
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            QVERIFY2(it.value() == expected, qPrintable(it.key()));
    }

    void reportUnderUnknownPlanFails()
    {
        // Besides the 404, the record handed back has record_id 0.
        const AddRecorder rec = Add(Record(999999, kRoomA, QStringLiteral("wxid_u1"), QStringLiteral("发名片")));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 404);
        QCOMPARE(rec.Arg<2>(), QStringLiteral("计划不存在"));
        QCOMPARE(rec.Arg<1>().record_id, 0);
    }

    void listCarriesNamesReasonsListsAndInviters()
    {
        const ListRecorder rec = List(m_listPlan);
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        QCOMPARE(rec.Arg<4>(), QString());
        const QList<ViolationRecord> &records = rec.Arg<1>();
        // Four rows: u1, u2 and u4 in room A, and u1 in room B.
        QCOMPARE(records.size(), 4);

        const ViolationRecord *u1 = Find(records, QStringLiteral("wxid_u1"), kRoomA);
        QVERIFY(u1);
        // The list joins the bracketed reasons of u1's two room-A reports with "、". u4's reason
        // has no brackets and comes back whole.
        QCOMPARE(u1->violation_reason, QStringLiteral("发二维码、发链接"));
        QCOMPARE(u1->violation_times, 2);
        // In the seed rows, state 2 marks members not removed, and 1 marks u2, who was sent with
        // is_kick 1.
        QCOMPARE(u1->state, 2);
        QCOMPARE(u1->nick_name, QStringLiteral("WXID_U1"));
        QVERIFY(u1->record_id > 0);
        // Record never sets the inviter fields, so these come from the server's own member data.
        QCOMPARE(u1->invite_wxid, QStringLiteral("wxid_admin"));
        QCOMPARE(u1->invite_nickname, QStringLiteral("Admin"));
        QCOMPARE(u1->invite_headimgurl, QStringLiteral("http://img.example/admin.png"));

        const ViolationRecord *u1b = Find(records, QStringLiteral("wxid_u1"), kRoomB);
        QVERIFY(u1b);
        QCOMPARE(u1b->invite_wxid, QStringLiteral("wxid_u5"));
        QCOMPARE(u1b->invite_headimgurl, QStringLiteral("http://img.example/u5.png"));

        const ViolationRecord *u2 = Find(records, QStringLiteral("wxid_u2"), kRoomA);
        QVERIFY(u2);
        QCOMPARE(u2->state, 1);
        QCOMPARE(u2->is_black_member, 1);
        QCOMPARE(u2->is_white_member, 0);
        QCOMPARE(u2->invite_wxid, QStringLiteral("wxid_u1"));
        QCOMPARE(u2->invite_nickname, QStringLiteral("U1"));

        const ViolationRecord *u4 = Find(records, QStringLiteral("wxid_u4"), kRoomA);
        QVERIFY(u4);
        QCOMPARE(u4->is_white_member, 1);
        QCOMPARE(u4->violation_reason, QStringLiteral("消息包含违规词语"));
        QCOMPARE(u4->invite_wxid, QString()); // no inviter: the keys were left out
    }

    void listFilters_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("wxid");
        QTest::addColumn<QString>("kw");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("expected"); // "member@room" in any order

        const QString a = QStringLiteral("@") + kRoomA;
        const QString b = QStringLiteral("@") + kRoomB;
        QTest::newRow("room") << kRoomB << QString() << QString() << 0 << 0 << QStringList{"wxid_u1" + b};
        QTest::newRow("member") << QString() << "wxid_u1" << QString() << 0 << 0
                                << QStringList{"wxid_u1" + a, "wxid_u1" + b};
        QTest::newRow("removed") << QString() << QString() << QString() << 1 << 0 << QStringList{"wxid_u2" + a};
        // Status 2 combined with room A leaves u1 and u4; status 1 alone gives only u2.
        QTest::newRow("not removed") << kRoomA << QString() << QString() << 2 << 0
                                     << QStringList{"wxid_u1" + a, "wxid_u4" + a};
        QTest::newRow("reason link") << QString() << QString() << QString() << 0 << 6 << QStringList{"wxid_u1" + a};
        // The keyword u4 is expected to match only u4's row.
        QTest::newRow("keyword in nickname") << QString() << QString() << "u4" << 0 << 0
                                             << QStringList{"wxid_u4" + a};
        QTest::newRow("nothing matches") << QString() << QString() << "nobody" << 0 << 0 << QStringList();
    }

    void listFilters()
    {
        QFETCH(QString, room);
        QFETCH(QString, wxid);
        QFETCH(QString, kw);
        QFETCH(int, status);
        QFETCH(int, reason);
        QFETCH(QStringList, expected);

        const ListRecorder rec = List(m_listPlan, room, wxid, 0, 0, kw, status, reason);
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        QStringList got;
        for (const ViolationRecord &r : rec.Arg<1>())
            got << r.wxid + QLatin1Char('@') + r.room_id;
        // Both lists are sorted so the order the server returns does not matter.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        // The total equals the number of matching rows, so the filters are applied before
        // counting.
        QCOMPARE(rec.Arg<3>(), expected.size());
    }

    void listPages()
    {
        QSet<QString> seen;
        for (int page = 1; page <= 2; ++page) {
            // Page size 3 over four rows gives 2 pages, three rows then one. The four distinct
            // keys collected show the pages do not overlap.
            const ListRecorder rec = List(m_listPlan, QString(), QString(), page, 3);
            QCOMPARE(rec.Arg<0>(), 0);
            QCOMPARE(rec.Arg<2>(), 2); // pages
            QCOMPARE(rec.Arg<3>(), 4); // records
            QCOMPARE(rec.Arg<1>().size(), page == 1 ? 3 : 1);
            for (const ViolationRecord &r : rec.Arg<1>())
                seen.insert(r.wxid + r.room_id);
        }
        QCOMPARE(seen.size(), 4);
    }

    void listOfUnknownPlanFails()
    {
        const ListRecorder rec = List(999999);
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 404);
        QCOMPARE(rec.Arg<4>(), QStringLiteral("计划不存在"));
        QVERIFY(rec.Arg<1>().isEmpty());
    }

    void detailDescribesEachViolation()
    {
        const int plan = NewPlan(QStringLiteral("详情"));
        QVERIFY(plan > 0);
        const QString u4 = QStringLiteral("wxid_u4");
        Add(Record(plan, kRoomA, u4, QStringLiteral("因【发二维码】被警告")));
        Add(Record(plan, kRoomA, u4, QStringLiteral("因【发链接】被移出群聊"), 1));
        Add(Record(plan, kRoomA, u4, QStringLiteral("因【发名片】踢出失败"), 1, false, 2));
        Add(Record(plan, kRoomB, u4, QStringLiteral("发小视频"))); // another room: not listed

        Recorder<int, const QList<ViolationRecord> &, const QString &> rec;
        mgr()->GetViolationRecordDetail(QString::number(plan), kRoomA, u4,
                                        rec.Make<CGetViolationRecordDetail::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        const QList<ViolationRecord> &records = rec.Arg<1>();
        QCOMPARE(records.size(), 3);
        QStringList texts;
        for (const ViolationRecord &r : records) {
            texts << r.violation_reason;
            QCOMPARE(r.wxid, u4);
            // Timestamps are expected as eight digits, a space and hh:mm:ss.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8} \\d\\d:\\d\\d:\\d\\d$")).match(r.timestamp).hasMatch(),
                     qPrintable(r.timestamp));
        }
        // Texts are rebuilt from counts and state, not from the sent text. The first counted
        // report makes the count 1 and the second 2, so the second, sent as a kick, reads warned 2
        // times then removed. The third is not counted, so its count stays 2 and kick status 2
        // adds the failure text.
        QCOMPARE(texts, QStringList({QStringLiteral("因【发二维码】被警告"), QStringLiteral("因【发链接】被警告2次后踢出"),
                                     QStringLiteral("因【发名片】被警告2次后踢出失败(非群主群)")}));

        Recorder<int, const QList<ViolationRecord> &, const QString &> unknown;
        mgr()->GetViolationRecordDetail(QStringLiteral("999999"), kRoomA, u4,
                                        unknown.Make<CGetViolationRecordDetail::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(unknown.Arg<0>(), 404);
        QCOMPARE(unknown.Arg<2>(), QStringLiteral("计划不存在"));
    }

    // A file is filed under its own code: the list and the details name it like any other kind,
    // and a violation that was only recorded does not read as a warning.
    void fileViolationReadsLikeAnyKind()
    {
        const int plan = NewPlan(QStringLiteral("文件"));
        QVERIFY(plan > 0);
        const QString u4 = QStringLiteral("wxid_u4");
        // Sent with is_kick 2 and counting off; the detail reads it as recorded only, not as a
        // warning.
        QCOMPARE(Add(Record(plan, kRoomA, u4, QStringLiteral("因【发文件】被记录"), 2, false)).Arg<0>(), 0);
        QCOMPARE(Add(Record(plan, kRoomA, u4, QStringLiteral("因【发文件】被警告"), 0)).Arg<0>(), 0);
        // Reason filter 15 is expected to give one row whose reason is the bare bracketed name.
        const ListRecorder list = List(plan, kRoomA, QString(), 0, 0, QString(), 0, 15);
        QCOMPARE(list.Arg<1>().size(), 1);
        QCOMPARE(list.Arg<1>().first().violation_reason, QStringLiteral("发文件"));

        Recorder<int, const QList<ViolationRecord> &, const QString &> rec;
        mgr()->GetViolationRecordDetail(QString::number(plan), kRoomA, u4,
                                        rec.Make<CGetViolationRecordDetail::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QStringList texts;
        for (const ViolationRecord &r : rec.Arg<1>())
            texts << r.violation_reason;
        QCOMPARE(texts, QStringList({QStringLiteral("因【发文件】仅记录违规"), QStringLiteral("因【发文件】被警告")}));
    }

    void description_data()
    {
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("kickStatus");
        QTest::addColumn<int>("isKick");
        QTest::addColumn<QString>("text");
        // The rows expect state 1 to read as a removal, with a warned-N-times part when times is
        // above 0 and a failure suffix when kick status is 2. State 2 reads as a warning, or as
        // recorded only when isKick is 2; state 0 gives an empty string.
        QTest::newRow("removed") << 0 << 1 << 1 << 1 << QStringLiteral("因【R】被踢出");
        QTest::newRow("removed after warnings") << 3 << 1 << 0 << 0 << QStringLiteral("因【R】被警告3次后踢出");
        QTest::newRow("removal failed") << 0 << 1 << 2 << 1 << QStringLiteral("因【R】踢出失败(非群主群)");
        QTest::newRow("failed after warnings") << 2 << 1 << 2 << 0 << QStringLiteral("因【R】被警告2次后踢出失败(非群主群)");
        QTest::newRow("warned") << 5 << 2 << 2 << 0 << QStringLiteral("因【R】被警告");
        QTest::newRow("only recorded") << 1 << 2 << 0 << 2 << QStringLiteral("因【R】仅记录违规");
        QTest::newRow("other state") << 1 << 0 << 0 << 0 << QString();
    }

    void description()
    {
        QFETCH(int, times);
        QFETCH(int, state);
        QFETCH(int, kickStatus);
        QFETCH(int, isKick);
        QFETCH(QString, text);
        // Builds the text locally; no request is made.
        QCOMPARE(ViolationRecordEntry::Description(QStringLiteral("R"), times, state, kickStatus, isKick), text);
    }

    void batchKickMarksMembersRemoved()
    {
        const int plan = NewPlan(QStringLiteral("批量"));
        QVERIFY(plan > 0);
        Add(Record(plan, kRoomA, QStringLiteral("wxid_u3"), QStringLiteral("发链接")));
        Add(Record(plan, kRoomA, QStringLiteral("wxid_u4"), QStringLiteral("发链接")));
        Add(Record(plan, kRoomB, QStringLiteral("wxid_u5"), QStringLiteral("发链接")));

        for (const bool kicked : {true, false}) {
            // The first round reports u3 and u5 as kicked, the second u4 as not kicked. The
            // handler gets back the same map it sent.
            const RoomMemberMap rooms = kicked ? RoomMemberMap{{kRoomA, {QStringLiteral("wxid_u3")}},
                                                               {kRoomB, {QStringLiteral("wxid_u5")}}}
                                               : RoomMemberMap{{kRoomA, {QStringLiteral("wxid_u4")}}};
            Recorder<int, const QString &, const RoomMemberMap &> rec;
            mgr()->PostBatchKickRoom(rooms, kicked, 0, 10, false, rec.Make<CPostBatchKickRoom::Handler>());
            QVERIFY(HttpWait::Idle(mgr()));
            QCOMPARE(rec.calls, 1);
            QCOMPARE(rec.Arg<0>(), 0);
            QCOMPARE(rec.Arg<1>(), QString());
            QCOMPARE(rec.Arg<2>(), rooms);
        }
        // A failed removal (kick status 2) does not count as removed.
        QStringList removed;
        // Status filter 1 then lists only u3 and u5.
        const ListRecorder list = List(plan, QString(), QString(), 0, 0, QString(), 1);
        for (const ViolationRecord &r : list.Arg<1>())
            removed << r.wxid;
        removed.sort();
        QCOMPARE(removed, QStringList({QStringLiteral("wxid_u3"), QStringLiteral("wxid_u5")}));
    }

    void relationPunishmentListsTheInvitedMembers()
    {
        const int plan = NewPlan(QStringLiteral("连带"));
        QVERIFY(plan > 0);
        const QString u1 = QStringLiteral("wxid_u1");
        // u1 is reported with is_kick 1 before the relation punishment names u2.
        Add(Record(plan, kRoomA, u1, QStringLiteral("发链接"), 1));

        Recorder<int, const QString &, const MemberNameMap &> rec;
        const MemberNameMap members{{QStringLiteral("wxid_u2"), QStringLiteral("U2")}};
        mgr()->PostRelationPunish(QString::number(plan), kRoomA, u1, members, true, 1,
                                  rec.Make<CPostRelationPunish::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        QCOMPARE(rec.Arg<1>(), QString());
        QCOMPARE(rec.Arg<2>(), members);

        ListRecorder children;
        // The child list is read under the violator's wxid. Its single row is u2, with u1 as
        // inviter and nickname taken from the map sent.
        mgr()->GetRelationPunishList(u1, QString::number(plan), kRoomA, QString(), 0, 0, QString(), 0, 0,
                                     children.Make<CGetViolationRecordList::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(children.Arg<0>(), 0);
        QCOMPARE(children.Arg<1>().size(), 1);
        const ViolationRecord child = children.Arg<1>().first();
        QCOMPARE(child.wxid, QStringLiteral("wxid_u2"));
        QCOMPARE(child.nick_name, QStringLiteral("U2"));
        QCOMPARE(child.violation_reason, QStringLiteral("连带惩罚"));
        QCOMPARE(child.invite_wxid, u1);

        // The violator's own row says that others were punished with them.
        const ListRecorder list = List(plan, kRoomA);
        const ViolationRecord *parent = Find(list.Arg<1>(), u1, kRoomA);
        QVERIFY(parent);
        QCOMPARE(parent->is_relation_punish, 1);

        Recorder<int, const QString &, const MemberNameMap &> unknown;
        mgr()->PostRelationPunish(QStringLiteral("999999"), kRoomA, u1, members, false, 0,
                                  unknown.Make<CPostRelationPunish::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(unknown.Arg<0>(), 404);
        // An unknown plan gives 404, and the handler's message stays empty.
        QCOMPARE(unknown.Arg<1>(), QString()); // no message is taken
    }

    void anotherAccountSeesNoneOfIt()
    {
        // Switches to the second account. The admin's list plan must answer 404 to add, list and
        // detail alike.
        QVERIFY(m_env.LoginOther());
        const AddRecorder add = Add(Record(m_listPlan, kRoomA, QStringLiteral("wxid_u1"), QStringLiteral("发链接")));
        QCOMPARE(add.Arg<0>(), 404);
        QCOMPARE(List(m_listPlan).Arg<0>(), 404);
        Recorder<int, const QList<ViolationRecord> &, const QString &> detail;
        mgr()->GetViolationRecordDetail(QString::number(m_listPlan), kRoomA, QStringLiteral("wxid_u1"),
                                        detail.Make<CGetViolationRecordDetail::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(detail.Arg<0>(), 404);
        QVERIFY(m_env.LoginAdmin());
        // Back as admin the total is still 4, so the refused add stored nothing.
        QCOMPARE(List(m_listPlan).Arg<3>(), 4); // untouched
    }
};

QTEST_GUILESS_MAIN(TestHttpViolations)
#include "tst_httpviolations.moc"

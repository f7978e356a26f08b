// Many rooms' messages analysed on the pools while the GUI thread saves, renames, deletes and
// reloads plans and clears the manager. Run under ThreadSanitizer by the "concurrency" stage.
#include "mgrfixture.h"

#include <QtTest>

using namespace MgrFixture;

namespace {

constexpr int kRooms = 6;
constexpr int kMembers = 16;
constexpr int kRounds = 8;

QString roomId(int i)
{
    return QStringLiteral("4%1@chatroom").arg(i, 4, 10, QLatin1Char('0'));
}

QString memberId(int i)
{
    return QStringLiteral("wxid_c%1").arg(i, 2, 10, QLatin1Char('0'));
}

QJsonObject crowdedWorld()
{
    QJsonArray rooms;
    for (int r = 0; r < kRooms; ++r) {
        QJsonArray members{QJsonObject{{"wxid", kAdmin}, {"nickname", "Admin"}}};
        for (int m = 0; m < kMembers; ++m)
            members.append(QJsonObject{{"wxid", memberId(m)}, {"nickname", QStringLiteral("成员%1").arg(m)}});
        rooms.append(QJsonObject{{"id", roomId(r)}, {"name", QStringLiteral("Room %1").arg(r)}, {"owner", kAdmin},
                                 {"members", members}});
    }
    return QJsonObject{{"account", QJsonObject{{"wxid", kAdmin}, {"nickname", "Admin"}}}, {"rooms", rooms}};
}

// Warn-only and record-only punishments: nobody leaves, so every round finds the members.
PunishmentMap punishments(const QString &extraWord)
{
    return PunishmentMap{{OnlyNotice, keywordPunishment("提醒\n" + extraWord, "@[昵称] 注意：[原因]")},
                         {OnlyAddList, keywordPunishment("记录")}};
}

// Links are warned about unless the global white list holds their host.
ViolationRuleCfg linkRule()
{
    ViolationRuleCfg rule;
    rule.share_url_config = OnlyNotice;
    return rule;
}

QString linkXml(const QString &url)
{
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\"><title>t</title><des>d</des><type>5</type>"
                          "<url>%1</url></appmsg></msg>")
        .arg(url);
}

} // namespace

class TstAdvanceChatRoomMgrConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void analysesWhilePlansChange();

private:
    CMgrEnv m_env;
};

void TstAdvanceChatRoomMgrConcurrency::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    QVERIFY2(platform()->loadWorld(crowdedWorld(), &error), qPrintable(error));
    QCoreApplication::sendPostedEvents();
}

void TstAdvanceChatRoomMgrConcurrency::cleanupTestCase()
{
    settle();
    CAdvanceChatRoomMgr::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstAdvanceChatRoomMgrConcurrency::analysesWhilePlansChange()
{
    QStringList names;
    for (int p = 0; p < kRooms / 2; ++p) {
        names << QStringLiteral("C%1").arg(p);
        QVERIFY(addPlan(names.last(), {roomId(2 * p), roomId(2 * p + 1)}, punishments("甲"), linkRule()));
    }
    QList<QKaRecvMsg> messages;
    const QStringList words{"提醒一下", "记录在案", "普通聊天", "甲乙丙"};
    for (int round = 0; round < kRounds; ++round) {
        for (int r = 0; r < kRooms; ++r) {
            for (int m = 0; m < kMembers; ++m) {
                if ((round + m) % 4 == 3) {
                    messages << receive([&](CSimPlatform *p) {
                        return p->receiveRaw(roomId(r), memberId(m), QKaRecvMsg::App, linkXml("http://spam.example/a"));
                    });
                    QCOMPARE(messages.last().type, int(QKaRecvMsg::App));
                } else {
                    messages << text(roomId(r), memberId(m), words.at((round + r + m) % words.size()));
                    QCOMPARE(messages.last().type, 1);
                }
            }
        }
    }
    journal()->clear();

    const int perRound = kRooms * kMembers;
    for (int round = 0; round < kRounds; ++round) {
        // Plan and setting changes, answered while this round's analyses run.
        const int target = round % names.size();
        mgr()->SaveViolationRuleCfgByPlanName(names.at(target), punishments(round % 2 ? "乙" : "甲"), linkRule());
        GlobalSetting setting;
        setting.url_white = round % 2 ? QStringLiteral("spam.example") : QStringLiteral("other.example");
        mgr()->SetGlobalSettingMsg(setting);
        const QString renamed = names.at(target) + QStringLiteral("-r%1").arg(round);
        QVERIFY(mgr()->UpdatePlanName(names.at(target), renamed));
        names[target] = renamed;
        const int other = (round + 1) % names.size();
        if (round == 2) {
            const QString gone = names.at(other);
            const QStringList rooms = mgr()->GetRoomListByPlanName(gone);
            mgr()->DeletePlanByPlanName(gone);
            names[other] = gone + "-back";
            mgr()->SetRoomListToPlanByPlanName(names.at(other), rooms, true);
        } else {
            mgr()->SetRoomListToPlanByPlanName(names.at(other),
                                               {roomId(2 * other), roomId(2 * other + 1), roomId(round % kRooms)}, true);
        }
        // The round's messages queue up on the pools; the answers are handled while they run.
        for (int i = 0; i < perRound; ++i)
            mgr()->OnRecvRoomMsg(messages.at(round * perRound + i));
        QVERIFY(waitFor([&] { return mgr()->GetGlobalSetting() == setting; }));
        if (round == 3) {
            // Clear waits for running analyses before the rooms go; answers arriving after it
            // change nothing. Then everything is loaded again.
            mgr()->Clear();
            QVERIFY(settle());
            QVERIFY(mgr()->GetAllPlans().isEmpty());
            mgr()->InitCfg();
            mgr()->InitPlans();
        }
        QVERIFY(settle(120000));
    }
    QStringList loaded = mgr()->GetAllPlans().keys();
    loaded.sort();
    QStringList expectedNames = names;
    expectedNames.sort();
    QVERIFY2(loaded == expectedNames, qPrintable(loaded.join(",") + " vs " + expectedNames.join(",")));

    QVERIFY(!journal()->entries("SendRoomMsg").isEmpty());
    QVERIFY(m_env.Violations().size() > 0);
    QVERIFY(journal()->entries("DelRoomMember").isEmpty());
    // Every enforcer follows the plan that lists its room now.
    for (int r = 0; r < kRooms; ++r) {
        const CAdvanceChatRoom::PlanPtr plan = probe().RoomPlan(roomId(r));
        const QString expected = mgr()->GetPlanNameByRoomId(roomId(r));
        if (!probe().HasRoom(roomId(r)))
            continue;
        QCOMPARE(plan ? plan->PlanName() : QString(), expected);
    }
    // The only failures: records of analyses that ran while their plan was being deleted.
    for (const QString &tip : tips())
        QCOMPARE(tip, QStringLiteral("添加违规信息失败，计划不存在"));
}

QTEST_GUILESS_MAIN(TstAdvanceChatRoomMgrConcurrency)
#include "tst_advancechatroommgrconcurrency.moc"

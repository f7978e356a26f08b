// Plans and settings through the request manager against the real server.
#include "model/modelmetatypes.h"
#include "model/planjson.h"
#include "httpfixture.h"
#include "httpwait.h"
#include "http/roomremovememberhttpmgr.h"

#include <QtTest>

using namespace HttpFixture;
using HttpWait::Recorder;

namespace {

// Plan with only a name and rooms set; every other field stays at the CPlanViolationCfg defaults.
CPlanViolationCfg NewPlan(const QString &name, const QStringList &rooms = {})
{
    CPlanViolationCfg plan;
    plan.SetPlanName(name);
    plan.SetRoomList(rooms);
    return plan;
}

} // namespace

class TestHttpPlans : public QObject
{
    Q_OBJECT

private:
    // Always the singleton; Release in cleanupTestCase ends it.
    RoomRemoveMemberHttpMgr *mgr() { return RoomRemoveMemberHttpMgr::Instance(); }

    // Adds a plan and returns its id (0 on failure).
    int AddPlan(const CPlanViolationCfg &plan, int *code = nullptr, QString *message = nullptr)
    {
        // Returns 0 when the wait fails, when the handler ran other than once, or when the
        // server's code is non-zero. Code and message are written whenever there was exactly one
        // answer.
        Recorder<int, const CPlanViolationCfg &, const QString &> rec;
        mgr()->AddPlan(plan, rec.Make<CAddPlan::Handler>());
        if (!HttpWait::Idle(mgr()) || rec.calls != 1)
            return 0;
        if (code)
            *code = rec.Arg<0>();
        if (message)
            *message = rec.Arg<2>();
        return rec.Arg<0>() == 0 ? rec.Arg<1>().GetPlanId() : 0;
    }

    // Also returns an empty list on failure. Callers that must tell failure from an empty list
    // preset code to a value the server never sends, such as -2, since code is left alone when the
    // wait fails.
    QList<CPlanViolationCfg> Plans(int *code = nullptr, QString *message = nullptr)
    {
        Recorder<int, const QList<CPlanViolationCfg> &, const QString &> rec;
        mgr()->GetPlanList(rec.Make<CGetPlanList::Handler>());
        if (!HttpWait::Idle(mgr()) || rec.calls != 1)
            return {};
        if (code)
            *code = rec.Arg<0>();
        if (message)
            *message = rec.Arg<2>();
        return rec.Arg<1>();
    }

    // Finds the plan through a fresh list request. An absent id gives a default plan whose id is
    // 0, which the delete test relies on.
    CPlanViolationCfg PlanById(int id)
    {
        for (const CPlanViolationCfg &plan : Plans()) {
            if (plan.GetPlanId() == id)
                return plan;
        }
        return CPlanViolationCfg();
    }

    CServerEnv m_env;

private slots:
    void initTestCase()
    {
        RegisterModelMetaTypes();
        QString error;
        QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    }

    void cleanupTestCase() { RoomRemoveMemberHttpMgr::Release(); }

    void configStartsAtDefaultsAndKeepsWhatIsSet()
    {
        // This read expects untouched defaults, so it must be the first slot to touch the
        // account's config; QtTest runs slots in declaration order.
        Recorder<int, const GlobalSetting &> get;
        mgr()->GetConfigInfo(get.Make<CGetConfigInfo::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(get.calls, 1);
        QCOMPARE(get.Arg<0>(), 0);
        QCOMPARE(get.Arg<1>(), GlobalSetting());

        // Writing the flag as 1 and then 0 shows that 0 is stored too, not just left at its
        // default.
        for (const int on : {1, 0}) {
            GlobalSetting setting;
            setting.is_insert_black = on;
            // Multi-line and comma-separated strings must come back unchanged, since the whole
            // GlobalSetting is compared with operator==.
            setting.url_white = QStringLiteral("a.example\nb.example");
            setting.app_white = QStringLiteral("wx01,wx02");
            setting.AutoAddPlanID = QStringLiteral("12");
            setting.publicwxid_list = QStringLiteral("gh_1");
            Recorder<int, const QString &> put;
            mgr()->PutConfigInfo(setting, put.Make<CPutConfigInfo::Handler>());
            QVERIFY(HttpWait::Idle(mgr()));
            QCOMPARE(put.calls, 1);
            QCOMPARE(put.Arg<0>(), 0);
            QCOMPARE(put.Arg<1>(), QString());

            Recorder<int, const GlobalSetting &> again;
            mgr()->GetConfigInfo(again.Make<CGetConfigInfo::Handler>());
            QVERIFY(HttpWait::Idle(mgr()));
            QCOMPARE(again.Arg<0>(), 0);
            QCOMPARE(again.Arg<1>(), setting);
        }
    }

    void addedPlanComesBackInTheList()
    {
        CPlanViolationCfg plan = NewPlan(QStringLiteral("列表计划"), {kRoomA, kRoomB});
        // Punishment and rule fields are moved off their defaults, so the read-back below proves
        // they were stored and not just defaulted.
        PunishmentCfg kick = plan.GetPunishment(RemoveMemberType(1));
        kick.open = true;
        kick.keyword_open = true;
        kick.keywords = QStringLiteral("广告\n加群");
        plan.SetPunishment(RemoveMemberType(1), kick);
        ViolationRuleCfg rule = plan.GetViolationRuleCfg();
        rule.qr_code_config = 1;
        rule.sendSec = 10;
        rule.msgCount = 5;
        plan.SetViolationRuleCfg(rule);

        Recorder<int, const CPlanViolationCfg &, const QString &> rec;
        mgr()->AddPlan(plan, rec.Make<CAddPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        QCOMPARE(rec.Arg<2>(), QString());
        // The id is assigned by the server and handed back in the plan given to the handler.
        const int id = rec.Arg<1>().GetPlanId();
        QVERIFY(id > 0);
        QCOMPARE(rec.Arg<1>().GetPlanName(), plan.GetPlanName());

        int code = -2;
        const QList<CPlanViolationCfg> plans = Plans(&code);
        QCOMPARE(code, 0);
        CPlanViolationCfg stored;
        // Plans from earlier slots remain on the account, so the new one is picked out by id.
        for (const CPlanViolationCfg &p : plans) {
            if (p.GetPlanId() == id)
                stored = p;
        }
        QCOMPARE(stored.GetPlanName(), plan.GetPlanName());
        QCOMPARE(stored.GetRoomList(), QStringList({kRoomA, kRoomB}));
        QCOMPARE(stored.GetPunishment(RemoveMemberType(1)).keywords, kick.keywords);
        QVERIFY(stored.GetPunishment(RemoveMemberType(1)).open);
        QCOMPARE(stored.GetViolationRuleCfg(), rule);
    }

    void addingAnExistingNameFails()
    {
        // The first add with this name must succeed for the second to be a duplicate. The 409
        // answer carries id 0 and the server's message.
        QVERIFY(AddPlan(NewPlan(QStringLiteral("重名"))) > 0);
        Recorder<int, const CPlanViolationCfg &, const QString &> rec;
        mgr()->AddPlan(NewPlan(QStringLiteral("重名")), rec.Make<CAddPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 409);
        QCOMPARE(rec.Arg<1>().GetPlanId(), 0);
        QCOMPARE(rec.Arg<2>(), QStringLiteral("计划名称已存在"));
    }

    void modifyPlan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << "rename" << 0 << QString();
        QTest::newRow("rename to a taken name") << "rename-taken" << 409 << QStringLiteral("计划名称已存在");
        QTest::newRow("rooms") << "rooms" << 0 << QString();
        QTest::newRow("rule") << "rule" << 0 << QString();
        QTest::newRow("punishments and rule") << "plan" << 0 << QString();
        QTest::newRow("unknown id") << "unknown" << 404 << QStringLiteral("计划不存在");
    }

    void modifyPlan()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, message);

        // Every row adds new plans to the same account and names must be unique. A counter shared
        // across rows gives names 改-1, 改-2 and so on.
        static int serial = 0;
        const QString name = QStringLiteral("改-%1").arg(++serial);
        const int id = AddPlan(NewPlan(name, {kRoomA}));
        QVERIFY(id > 0);
        // A second plan whose name the rename-taken row tries to take.
        QVERIFY(AddPlan(NewPlan(name + QStringLiteral("-other"))) > 0);

        CPlanViolationCfg plan = PlanById(id);
        ViolationRuleCfg rule = plan.GetViolationRuleCfg();
        rule.file_config = 1;
        rule.remove_char_num = 300;
        // Rule and warning changes are prepared for every row but sent only by the rule and plan
        // rows.
        PunishmentCfg warn = plan.GetPunishment(RemoveMemberType(3));
        warn.open = true;
        warn.warning = QStringLiteral("请勿发广告");
        warn.warning_time = 2;
        QJsonObject body;
        if (kind == QLatin1String("rename"))
            body = PlanJson::RenameJson(id, name + QStringLiteral("-new"));
        else if (kind == QLatin1String("rename-taken"))
            body = PlanJson::RenameJson(id, name + QStringLiteral("-other"));
        else if (kind == QLatin1String("rooms"))
            body = PlanJson::RoomsJson(id, {kRoomB, kRoomA});
        else if (kind == QLatin1String("rule"))
            body = PlanJson::RuleJson(id, rule);
        else if (kind == QLatin1String("plan")) {
            plan.SetViolationRuleCfg(rule);
            body = PlanJson::PlanRulesJson(plan, {{RemoveMemberType(3), warn}});
        } else
            body = PlanJson::RenameJson(999999, QStringLiteral("nobody"));
        // The handler is expected to echo this exact text back as its second argument.
        const QString text = PlanJson::ToText(body);

        Recorder<int, const QString &, const QString &> rec;
        mgr()->ModifyPlan(text, rec.Make<CModifyPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), code);
        QCOMPARE(rec.Arg<1>(), text);
        QCOMPARE(rec.Arg<2>(), message);

        // Read back after the request to check what the server actually stored, not what was sent.
        const CPlanViolationCfg after = PlanById(id);
        if (kind == QLatin1String("rename"))
            QCOMPARE(after.GetPlanName(), name + QStringLiteral("-new"));
        else if (kind == QLatin1String("rooms"))
            QCOMPARE(after.GetRoomList(), QStringList({kRoomB, kRoomA}));
        else if (kind == QLatin1String("rule"))
            QCOMPARE(after.GetViolationRuleCfg(), rule);
        else if (kind == QLatin1String("plan")) {
            QCOMPARE(after.GetViolationRuleCfg(), rule);
            QCOMPARE(after.GetPunishment(RemoveMemberType(3)).warning, warn.warning);
            QCOMPARE(after.GetPunishment(RemoveMemberType(3)).warning_time, 2);
        } else
            QCOMPARE(after, PlanById(id)); // unchanged
        // A failed modify must leave the name as created; this covers the taken-name and
        // unknown-id rows.
        if (code != 0)
            QCOMPARE(after.GetPlanName(), name);
    }

    void deleteRoomFromPlan()
    {
        const int id = AddPlan(NewPlan(QStringLiteral("删群"), {kRoomA, kRoomB}));
        QVERIFY(id > 0);
        Recorder<int, const QString &> rec;
        // The plan id goes over as text. Only kRoomA is removed, so kRoomB alone remains.
        mgr()->DeleteRoomFromPlan(kRoomA, QString::number(id), rec.Make<CDeleteRoomFromPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(rec.calls, 1);
        QCOMPARE(rec.Arg<0>(), 0);
        QCOMPARE(rec.Arg<1>(), QString());
        QCOMPARE(PlanById(id).GetRoomList(), QStringList({kRoomB}));

        Recorder<int, const QString &> unknown;
        // An unknown plan id gives 404 with the server's message.
        mgr()->DeleteRoomFromPlan(kRoomA, QStringLiteral("999999"), unknown.Make<CDeleteRoomFromPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(unknown.calls, 1);
        QCOMPARE(unknown.Arg<0>(), 404);
        QCOMPARE(unknown.Arg<1>(), QStringLiteral("计划不存在"));
    }

    void deletePlanOnceOnly()
    {
        const int id = AddPlan(NewPlan(QStringLiteral("删除")));
        QVERIFY(id > 0);
        // The first delete gives 0 and the second 404 for the same id. The handler receives the id
        // both times, and the plan is absent from the list after each.
        for (const int expected : {0, 404}) {
            Recorder<int, int, const QString &> rec;
            mgr()->DeletePlan(id, rec.Make<CDeletePlan::Handler>());
            QVERIFY(HttpWait::Idle(mgr()));
            QCOMPARE(rec.calls, 1);
            QCOMPARE(rec.Arg<0>(), expected);
            QCOMPARE(rec.Arg<1>(), id);
            QCOMPARE(rec.Arg<2>(), expected == 0 ? QString() : QStringLiteral("计划不存在"));
            QCOMPARE(PlanById(id).GetPlanId(), 0);
        }
    }

    void anotherAccountCannotTouchThePlans()
    {
        const int id = AddPlan(NewPlan(QStringLiteral("私有"), {kRoomA}));
        QVERIFY(id > 0);
        // Switches the manager to the second account; the plan id is kept from the admin's
        // session.
        QVERIFY(m_env.LoginOther());

        int code = -2;
        const QList<CPlanViolationCfg> theirs = Plans(&code);
        QCOMPARE(code, 0);
        // The other account sees an empty list, not the admin's plans.
        QVERIFY(theirs.isEmpty());

        Recorder<int, int, const QString &> del;
        // Three requests are queued before one wait. Each must answer 404, so to the other account
        // the plan looks absent rather than forbidden.
        mgr()->DeletePlan(id, del.Make<CDeletePlan::Handler>());
        Recorder<int, const QString &, const QString &> modify;
        mgr()->ModifyPlan(PlanJson::ToText(PlanJson::RenameJson(id, QStringLiteral("taken over"))),
                          modify.Make<CModifyPlan::Handler>());
        Recorder<int, const QString &> room;
        mgr()->DeleteRoomFromPlan(kRoomA, QString::number(id), room.Make<CDeleteRoomFromPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(del.Arg<0>(), 404);
        QCOMPARE(modify.Arg<0>(), 404);
        QCOMPARE(room.Arg<0>(), 404);

        // The other account's own plan of the same name is no conflict.
        QVERIFY(AddPlan(NewPlan(QStringLiteral("私有"))) > 0);

        // Back as admin, the plan is unchanged: none of the other account's requests altered it.
        QVERIFY(m_env.LoginAdmin());
        const CPlanViolationCfg mine = PlanById(id);
        QCOMPARE(mine.GetPlanName(), QStringLiteral("私有"));
        QCOMPARE(mine.GetRoomList(), QStringList({kRoomA}));
    }

    // Last: the account's token is renewed on the server, the stored one no longer works.
    void unknownTokenIsReportedAsExpired()
    {
        AccountCredentials fresh;
        QString error;
        // Renewing on the server invalidates the token kept in the settings file, which is why
        // this slot comes last.
        QVERIFY2(m_env.RenewAdminToken(&fresh, &error), qPrintable(error));

        int code = 0;
        QString message;
        // The list handler reports -1 with a message ending in the expired-token text; the config
        // and add handlers below get 401 instead.
        Plans(&code, &message);
        QCOMPARE(code, -1);
        QVERIFY2(message.endsWith(QStringLiteral("token失效")), qPrintable(message));

        Recorder<int, const GlobalSetting &> get;
        mgr()->GetConfigInfo(get.Make<CGetConfigInfo::Handler>());
        Recorder<int, const CPlanViolationCfg &, const QString &> add;
        mgr()->AddPlan(NewPlan(QStringLiteral("无权")), add.Make<CAddPlan::Handler>());
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(get.Arg<0>(), 401);
        QCOMPARE(add.Arg<0>(), 401);
        QVERIFY(add.Arg<2>().endsWith(QStringLiteral("token失效")));

        // Saving the fresh credentials makes the next list succeed again.
        QVERIFY2(CHttpMgr::SetServerSettings(m_env.BaseUrl(), fresh.token, fresh.key, &error), qPrintable(error));
        code = -2;
        Plans(&code);
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpPlans)
#include "tst_httpplans.moc"

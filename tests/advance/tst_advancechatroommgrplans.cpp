// Loading and administration of plans and settings through the manager against the real server.
#include "mgrfixture.h"
#include "model/planjson.h"

#include <QtTest>

using namespace MgrFixture;

namespace {

// Every signal of the manager, by name, in the order emitted.
class CSignalLog : public QObject
{
public:
    // Spies on each signal declared by the manager's own class and its bases below QObject, since
    // methodOffset skips QObject's methods such as destroyed. A spy records only emissions after
    // it exists, so each test builds the log just before the call it checks, and earlier set-up
    // traffic stays out of Fired.
    explicit CSignalLog(CAdvanceChatRoomMgr *mgr)
    {
        const QMetaObject *meta = mgr->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // The "2" prefix is the code Qt's SIGNAL() macro puts before a signature, which this
            // QSignalSpy constructor needs to accept a signal by name. Each spy has no parent and
            // is owned by m_spies.
            auto *spy = new QSignalSpy(mgr, ("2" + method.methodSignature()).constData());
            // The key is the bare name without parameters, which is what Fired reports and Args
            // looks up; overloads of one name would share a key.
            m_spies.append(qMakePair(QString::fromLatin1(method.name()), spy));
        }
    }
    // Deletes the spies, which have no parent; a log on a test's stack stops spying when the test
    // returns.
    ~CSignalLog() override
    {
        for (auto &entry : m_spies)
            delete entry.second;
    }
    // Names of the signals that fired, each as often as it fired.
    QStringList Fired() const
    {
        // One entry per emission of each signal: a signal fired twice appears twice.
        QStringList names;
        for (const auto &entry : m_spies) {
            for (int i = 0; i < entry.second->count(); ++i)
                names << entry.first;
        }
        // Sorted by name, so comparisons ignore emission order;
        // deletingTheAutoAddPlanClearsTheSetting expects its three names alphabetically. Tests
        // that check real order connect lambdas instead, as setRooms does.
        names.sort();
        return names;
    }
    // Arguments of the latest emission for the first spy with that name that has fired; an empty
    // list if none fired, so value(0) gives an invalid QVariant and an empty string.
    QList<QVariant> Args(const QString &name) const
    {
        for (const auto &entry : m_spies) {
            if (entry.first == name && !entry.second->isEmpty())
                return entry.second->last();
        }
        return {};
    }

private:
    // Pairs of signal name and owned spy, in meta-object order.
    QList<QPair<QString, QSignalSpy *>> m_spies;
};

// Reads the plan list straight from the server, bypassing the manager's cache. The callback writes
// the captured local by reference; Idle waits until the client has no work, so the list is filled
// before it is returned. If the callback never runs, the list comes back empty.
QList<CPlanViolationCfg> serverPlans()
{
    QList<CPlanViolationCfg> plans;
    http()->GetPlanList([&](int, const QList<CPlanViolationCfg> &list, const QString &) { plans = list; });
    HttpWait::Idle(http());
    return plans;
}

// Linear search over a fresh server read; a default-constructed plan stands for "not on the
// server" and compares through wire like the manager's answer for an unknown name.
CPlanViolationCfg serverPlan(const QString &name)
{
    const QList<CPlanViolationCfg> plans = serverPlans();
    for (const CPlanViolationCfg &plan : plans) {
        if (plan.GetPlanName() == name)
            return plan;
    }
    return CPlanViolationCfg();
}

// Plans compared in the wire form (modes 1 and 5 carry no warning count there).
QJsonObject wire(const CPlanViolationCfg &plan)
{
    return PlanJson::ServerEntryJson(plan);
}

// Same pattern as serverPlans: the server's stored global setting, read around the manager, so a
// test can check that a write really reached the server.
GlobalSetting serverSetting()
{
    GlobalSetting setting;
    http()->GetConfigInfo([&](int, const GlobalSetting &s) { setting = s; });
    HttpWait::Idle(http());
    return setting;
}

// A single removal punishment on the given keywords, whose effect shows up as DelRoomMember
// journal entries.
PunishmentMap removeOn(const QString &keywords)
{
    return PunishmentMap{{OnlyRemove, keywordPunishment(keywords)}};
}

} // namespace

class TstAdvanceChatRoomMgrPlans : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadingSettingsAndPlans();
    void insertPlan();
    void renamePlan();
    void renameRefusedWithoutNames();
    void renameOfUnknownPlanAddsNoEntry();
    void secondAnswerToARenameKeepsThePlan();
    void deletePlan();
    void deletingTheAutoAddPlanClearsTheSetting();
    void setRooms();
    void setRoomsOfUnknownPlanCreatesIt();
    void deleteRoomListedTwice();
    void saveRulesReachesTheRooms();
    void saveAndRenameTogetherLeaveOnePlan();
    void changeRule();
    void changeRuleOfUnknownPlanAddsNoEntry();
    void saveGlobalSetting();
    void settingWritesInFlightKeepEachOthersChanges();
    void failedSettingWriteIsReported();

    void answersAfterClearChangeNothing();
    void failuresChangeNothing_data();
    void failuresChangeNothing();

private:
    CMgrEnv m_env;
};

// Starts the environment once for the whole class; on failure the error text is printed by
// QVERIFY2.
void TstAdvanceChatRoomMgrPlans::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

// Before each test: Mend undoes any Break left by a failure test, Reset clears the server and the
// manager, and an empty global setting is written through the manager. settle waits for that
// answer so the cached setting starts equal to GlobalSetting().
void TstAdvanceChatRoomMgrPlans::init()
{
    QVERIFY(m_env.Mend());
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    mgr()->SetGlobalSettingMsg(GlobalSetting());
    QVERIFY(settle());
}

// settle first lets in-flight answers arrive before the singletons are released; flushing
// DeferredDelete then destroys objects queued with deleteLater while the application still exists.
void TstAdvanceChatRoomMgrPlans::cleanupTestCase()
{
    settle();
    CAdvanceChatRoomMgr::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstAdvanceChatRoomMgrPlans::loadingSettingsAndPlans()
{
    GlobalSetting setting;
    setting.is_insert_black = 1;
    setting.url_white = "a.example";
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(addPlan("L-server", {kRoom1}, removeOn("词")));
    QVERIFY(addPlan("L-other", {kRoom2}));
    // Clear empties the cache only; both plans and the setting stay on the server for the loads
    // below.
    mgr()->Clear();
    QCOMPARE(mgr()->GetGlobalSetting(), GlobalSetting());
    QVERIFY(mgr()->GetAllPlans().isEmpty());

    // Built after Clear, so only the loading signals are counted.
    CSignalLog log(mgr());
    mgr()->InitCfg();
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnGetCfgFinished"});
    QCOMPARE(mgr()->GetGlobalSetting(), setting);

    mgr()->InitPlans();
    QVERIFY(settle());
    // Fired is cumulative across both loads, which is why the config signal is still listed.
    QCOMPARE(log.Fired(), (QStringList{"SgnGetCfgFinished", "SgnGetPlansFinished"}));
    QCOMPARE(mgr()->GetAllPlans().size(), 2);
    QCOMPARE(wire(mgr()->GetPlanByName("L-server")), wire(serverPlan("L-server")));
    QCOMPARE(mgr()->GetRoomListByPlanName("L-server"), QStringList{kRoom1});
    // L-server was added with a removal punishment; L-other was added without a punishment map.
    QVERIFY(mgr()->IsPlanOpen("L-server"));
    QVERIFY(!mgr()->IsPlanOpen("L-other"));
    QCOMPARE(mgr()->GetPlanNameByPlanIdText(mgr()->GetPlanIdTextByPlanName("L-other")), QStringLiteral("L-other"));
    QStringList all = mgr()->GetAllPlansRoomList();
    all.sort();
    QCOMPARE(all, (QStringList{kRoom1, kRoom2}));
    // Each plan lists one room, so both count as non-empty.
    QCOMPARE(mgr()->GetAllNonEmptyPlansRoomList().size(), 2);
    // An empty name resolves to id 0, and an unknown one to an empty id text below.
    QCOMPARE(mgr()->GetPlanIdByPlanName(QString()), 0);
    QCOMPARE(mgr()->GetPlanIdTextByPlanName("nope"), QString());
    QCOMPARE(wire(mgr()->GetPlanByName("nope")), wire(CPlanViolationCfg()));
    QCOMPARE(CAdvanceChatRoomMgr::GetMaxKeywordCount(), 500);
    QCOMPARE(CAdvanceChatRoomMgr::GetMaxKeywordBytes(), 20);

    // Loading again overwrites what the server lists (the rooms see it) and keeps the rest.
    mgr()->OnRoomMemInfo(kRoom1, {});
    // The empty member list still gives kRoom1 an enforcer, which holds the plan's room list as
    // loaded.
    QCOMPARE(probe().RoomPlan(kRoom1)->RoomList(), QStringList{kRoom1});
    int code = -1;
    const int serverId = mgr()->GetPlanIdByPlanName("L-server");
    // Changes the server behind the manager: L-server gains kRoom3 and L-other is deleted; code 0
    // is the success answer.
    http()->ModifyPlan(PlanJson::ToText(PlanJson::RoomsJson(serverId, {kRoom1, kRoom3})),
                       [&](int c, const QString &, const QString &) { code = c; });
    http()->DeletePlan(mgr()->GetPlanIdByPlanName("L-other"), [](int, int, const QString &) {});
    QVERIFY(HttpWait::Idle(http()));
    QCOMPARE(code, 0);
    // A second load must update the cached plan and the running room's plan alike.
    mgr()->InitPlans();
    QVERIFY(settle());
    QCOMPARE(mgr()->GetRoomListByPlanName("L-server"), (QStringList{kRoom1, kRoom3}));
    QCOMPARE(probe().RoomPlan(kRoom1)->RoomList(), (QStringList{kRoom1, kRoom3}));
    // A plan the server no longer lists stays in the cache after reloading.
    QVERIFY(mgr()->GetAllPlans().contains("L-other"));
}

void TstAdvanceChatRoomMgrPlans::insertPlan()
{
    CSignalLog log(mgr());
    mgr()->InsertPlan("I-plan");
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnAddPlanSucceed"});
    QCOMPARE(log.Args("SgnAddPlanSucceed").value(0).toString(), QStringLiteral("I-plan"));
    const CPlanViolationCfg stored = mgr()->GetPlanByName("I-plan");
    // The id comes from the server's answer, so a positive id shows the insert was confirmed.
    QVERIFY(stored.GetPlanId() > 0);
    QCOMPARE(wire(stored), wire(serverPlan("I-plan")));

    // The server refuses a second plan of that name: nothing changes, the reason is shown and
    // the page hears of the failure (it may offer adding again).
    mgr()->InsertPlan("I-plan");
    QVERIFY(settle());
    // Sorted, so the failure is listed before the earlier success.
    QCOMPARE(log.Fired(), (QStringList{"SgnAddPlanFailed", "SgnAddPlanSucceed"}));
    // The cached plan is exactly the one stored by the first insert.
    QCOMPARE(mgr()->GetPlanByName("I-plan"), stored);
    QCOMPARE(tips().size(), 1);
    QVERIFY(!tips().first().isEmpty());
}

void TstAdvanceChatRoomMgrPlans::renamePlan()
{
    QVERIFY(addPlan("R-old", {kRoom1, kRoom2}, removeOn("词")));
    const CPlanViolationCfg before = mgr()->GetPlanByName("R-old");
    CSignalLog log(mgr());
    QVERIFY(mgr()->UpdatePlanName("R-old", "R-new"));
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnModifyPlanNameSucceed"});
    QCOMPARE(log.Args("SgnModifyPlanNameSucceed").value(0).toString(), QStringLiteral("R-new"));
    QVERIFY(!mgr()->GetAllPlans().contains("R-old"));
    // The renamed plan must equal the old one in everything but its name.
    CPlanViolationCfg expected = before;
    expected.SetPlanName("R-new");
    QCOMPARE(mgr()->GetPlanByName("R-new"), expected);
    // The server keeps the plan id, so the rename is an in-place change.
    QCOMPARE(serverPlan("R-new").GetPlanId(), before.GetPlanId());
}

void TstAdvanceChatRoomMgrPlans::renameRefusedWithoutNames()
{
    QVERIFY(addPlan("E-plan", {kRoom1}));
    // Empty new or old names are refused at once: false is returned and nothing is queued.
    QVERIFY(!mgr()->UpdatePlanName("E-plan", QString()));
    QVERIFY(!mgr()->UpdatePlanName(QString(), "E-new"));
    QCOMPARE(http()->PendingTaskCount(), 0);
    QVERIFY(mgr()->GetAllPlans().contains("E-plan"));
}

void TstAdvanceChatRoomMgrPlans::renameOfUnknownPlanAddsNoEntry()
{
    CSignalLog log(mgr());
    // Returns true because a request is sent; the failure comes only with the answer, as one
    // failure signal and one tip.
    QVERIFY(mgr()->UpdatePlanName("U-none", "U-new"));
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnModifyPlanNameFailed"});
    QVERIFY(mgr()->GetAllPlans().isEmpty());
    QCOMPARE(tips().size(), 1);
}

// The same rename sent twice (a double OK) is accepted twice by the server; the second answer
// finds the plan already renamed and leaves it whole.
void TstAdvanceChatRoomMgrPlans::secondAnswerToARenameKeepsThePlan()
{
    QVERIFY(addPlan("R-old", {kRoom1}, removeOn("词")));
    const CPlanViolationCfg before = mgr()->GetPlanByName("R-old");
    QSignalSpy renamed(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed);
    QVERIFY(mgr()->UpdatePlanName("R-old", "R-new"));
    // The second call is made before the first answer, so both requests go out with the old name.
    QVERIFY(mgr()->UpdatePlanName("R-old", "R-new"));
    QVERIFY(settle());
    // Only the new name remains, and the plan keeps its id, room, punishment and room index.
    QCOMPARE(mgr()->GetAllPlans().keys(), QStringList{"R-new"});
    const CPlanViolationCfg after = mgr()->GetPlanByName("R-new");
    QCOMPARE(after.GetPlanId(), before.GetPlanId());
    QCOMPARE(after.GetRoomList(), QStringList{kRoom1});
    QVERIFY(after.GetPunishment(OnlyRemove).open);
    QCOMPARE(mgr()->GetPlanNameByRoomId(kRoom1), QStringLiteral("R-new"));
}

void TstAdvanceChatRoomMgrPlans::deletePlan()
{
    QVERIFY(addPlan("D-plan", {kRoom1}, removeOn("词")));
    QVERIFY(addPlan("D-keep", {kRoom2}));
    // Gives kRoom1 an enforcer so the deletion can be checked to reach it.
    mgr()->OnRoomMemInfo(kRoom1, {});
    CSignalLog log(mgr());
    mgr()->DeletePlanByPlanName("D-plan");
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnDeletePlanSucceed"});
    QCOMPARE(log.Args("SgnDeletePlanSucceed").value(0).toString(), QStringLiteral("D-plan"));
    QCOMPARE(mgr()->GetAllPlans().keys(), QStringList{"D-keep"});
    // D-keep is the only plan left on the server.
    QCOMPARE(serverPlans().size(), 1);
    QVERIFY(!probe().RoomPlan(kRoom1));

    // Unknown and empty names send nothing.
    mgr()->DeletePlanByPlanName("D-plan");
    // D-plan is already gone from the cache, so this call is refused like the empty name.
    mgr()->DeletePlanByPlanName(QString());
    QCOMPARE(http()->PendingTaskCount(), 0);
}

void TstAdvanceChatRoomMgrPlans::deletingTheAutoAddPlanClearsTheSetting()
{
    QVERIFY(addPlan("A-auto", {kRoom1}));
    // With no auto-add plan set, no plan is it, not even one that does not exist.
    QVERIFY(!mgr()->IsAutoAddPlan("A-auto"));
    QVERIFY(!mgr()->IsAutoAddPlan("no such plan"));
    GlobalSetting setting;
    // The auto-add plan is referred to by its id as text.
    setting.AutoAddPlanID = mgr()->GetPlanIdTextByPlanName("A-auto");
    // A second field that must survive the clearing untouched.
    setting.app_white = "wx1";
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    QVERIFY(mgr()->IsAutoAddPlan("A-auto"));

    CSignalLog log(mgr());
    mgr()->DeletePlanByPlanName("A-auto");
    QVERIFY(settle());
    // Deleting the auto-add plan makes the manager write a setting of its own, hence the extra
    // setting signals.
    QCOMPARE(log.Fired(), (QStringList{"SgnDeletePlanSucceed", "SgnSetGlobalSettingSucceed", "SgnUpdataplanList"}));
    // Only AutoAddPlanID is cleared, in the cache and on the server alike.
    GlobalSetting cleared = setting;
    cleared.AutoAddPlanID.clear();
    QCOMPARE(mgr()->GetGlobalSetting(), cleared);
    QCOMPARE(serverSetting(), cleared);
    QVERIFY(!mgr()->IsAutoAddPlan("A-auto"));
}

void TstAdvanceChatRoomMgrPlans::setRooms()
{
    QVERIFY(addPlan("S-plan", {kRoom1}));
    QStringList order;
    // Lambdas record the real emission order, which the sorted Fired cannot show.
    connect(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed, this, [&] { order << "rooms"; });
    connect(mgr(), &CAdvanceChatRoomMgr::SgnUpdataplanList, this, [&] { order << "list"; });
    CSignalLog log(mgr());
    mgr()->SetRoomListToPlanByPlanName("S-plan", {kRoom2, kRoom3}, true);
    QVERIFY(settle());
    QCOMPARE(order, (QStringList{"rooms", "list"}));
    QCOMPARE(log.Args("SgnModifyPlanRoomsSucceed").value(0).toStringList(), (QStringList{kRoom2, kRoom3}));
    QCOMPARE(mgr()->GetRoomListByPlanName("S-plan"), (QStringList{kRoom2, kRoom3}));
    QCOMPARE(serverPlan("S-plan").GetRoomList(), (QStringList{kRoom2, kRoom3}));

    // Not applied to an existing plan: nothing is sent or emitted.
    mgr()->SetRoomListToPlanByPlanName("S-plan", {kRoom4}, false);
    // An empty plan name is refused the same way.
    mgr()->SetRoomListToPlanByPlanName(QString(), {kRoom4}, true);
    QCOMPARE(http()->PendingTaskCount(), 0);
    // No further signal arrived from the two refused calls.
    QCOMPARE(order.size(), 2);
    // The lambdas capture the local order by reference; leaving them connected would make later
    // emissions write to a dead stack variable.
    disconnect(mgr(), nullptr, this, nullptr);
}

void TstAdvanceChatRoomMgrPlans::setRoomsOfUnknownPlanCreatesIt()
{
    CSignalLog log(mgr());
    // An unknown plan is created on the server with these rooms even with false, and emits none of
    // the logged signals.
    mgr()->SetRoomListToPlanByPlanName("N-plan", {kRoom1, kRoom2}, false);
    QVERIFY(settle());
    QVERIFY(log.Fired().isEmpty());
    const CPlanViolationCfg stored = mgr()->GetPlanByName("N-plan");
    QVERIFY(stored.GetPlanId() > 0);
    QCOMPARE(stored.GetRoomList(), (QStringList{kRoom1, kRoom2}));
    QCOMPARE(wire(serverPlan("N-plan")), wire(stored));
}

void TstAdvanceChatRoomMgrPlans::deleteRoomListedTwice()
{
    // Duplicates are stored as given, as the next check shows.
    QVERIFY(addPlan("T-plan", {kRoom1, kRoom2, kRoom1}));
    QCOMPARE(mgr()->GetRoomListByPlanName("T-plan"), (QStringList{kRoom1, kRoom2, kRoom1}));
    mgr()->OnRoomMemInfo(kRoom1, {});
    CSignalLog log(mgr());
    mgr()->DeleteRoomFromPlan(kRoom1, mgr()->GetPlanIdTextByPlanName("T-plan"));
    QVERIFY(settle());
    QCOMPARE(log.Fired(), QStringList{"SgnDeleteRoomFromPlanSuceed"});
    QCOMPARE(log.Args("SgnDeleteRoomFromPlanSuceed").value(0).toString(), kRoom1);
    // Deleting the room removes both copies, leaving only kRoom2.
    QCOMPARE(mgr()->GetRoomListByPlanName("T-plan"), QStringList{kRoom2});
    QVERIFY(!serverPlan("T-plan").GetRoomList().contains(kRoom1));
    // The enforcer of kRoom1 no longer has a plan.
    QVERIFY(!probe().RoomPlan(kRoom1));
}

void TstAdvanceChatRoomMgrPlans::saveRulesReachesTheRooms()
{
    // Added without punishments, so the keyword triggers no removal yet.
    QVERIFY(addPlan("V-plan", {kRoom1, kRoom2}));
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "违规词"));
    mgr()->OnRecvRoomMsg(text(kRoom2, "wxid_u1", "违规词"));
    QVERIFY(settle());
    QVERIFY(journal()->entries("DelRoomMember").isEmpty());

    ViolationRuleCfg rule;
    rule.video_config = 4;
    QStringList order;
    connect(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, this, [&] { order << "saved"; });
    connect(mgr(), &CAdvanceChatRoomMgr::SgnUpdataplanList, this, [&] { order << "list"; });
    mgr()->SaveViolationRuleCfgByPlanName("V-plan", removeOn("违规词"), rule);
    QVERIFY(settle());
    // The save signal comes before the list update.
    QCOMPARE(order, (QStringList{"saved", "list"}));
    // Drops the lambdas that capture the local order by reference.
    disconnect(mgr(), nullptr, this, nullptr);
    const CPlanViolationCfg stored = mgr()->GetPlanByName("V-plan");
    // The rule and the punishments are stored together in the cached plan.
    QCOMPARE(stored.GetViolationRuleCfg(), rule);
    QCOMPARE(stored.GetPunishment(OnlyRemove), keywordPunishment("违规词"));
    QCOMPARE(wire(serverPlan("V-plan")), wire(stored));

    // The next message of either room is judged by the new rules.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "违规词"));
    mgr()->OnRecvRoomMsg(text(kRoom2, "wxid_u2", "违规词"));
    QVERIFY(settle());
    QStringList removed;
    for (const QJsonObject &entry : journal()->entries("DelRoomMember"))
        removed << entry.value("room").toString() + "/" + entry.value("member").toString();
    removed.sort();
    // Entries are sorted "room/member" strings, one removal per room under the new rules.
    QCOMPARE(removed, (QStringList{kRoom1 + "/wxid_u1", kRoom2 + "/wxid_u2"}));

    // Unknown and empty names send nothing.
    mgr()->SaveViolationRuleCfgByPlanName("nope", {}, rule);
    mgr()->SaveViolationRuleCfgByPlanName(QString(), {}, rule);
    QCOMPARE(http()->PendingTaskCount(), 0);
}

void TstAdvanceChatRoomMgrPlans::saveAndRenameTogetherLeaveOnePlan()
{
    QVERIFY(addPlan("O-plan", {kRoom1}));
    ViolationRuleCfg rule;
    rule.file_config = 2;
    // Both requests are in flight at once; whichever answer comes first, no plan comes back
    // under the old name and the renamed plan has the rules.
    mgr()->SaveViolationRuleCfgByPlanName("O-plan", removeOn("词"), rule);
    QVERIFY(mgr()->UpdatePlanName("O-plan", "O-renamed"));
    // Sent under the old name while the rename is still unanswered.
    mgr()->SetViolaTionRuleCfgByPlanName("O-plan", rule);
    QVERIFY(settle());
    // Whatever order the answers came in, only the renamed plan remains, holding both the rule and
    // the punishment.
    QCOMPARE(mgr()->GetAllPlans().keys(), QStringList{"O-renamed"});
    const CPlanViolationCfg stored = mgr()->GetPlanByName("O-renamed");
    QCOMPARE(stored.GetViolationRuleCfg(), rule);
    QCOMPARE(stored.GetPunishment(OnlyRemove), keywordPunishment("词"));
    QCOMPARE(wire(stored), wire(serverPlan("O-renamed")));
}

void TstAdvanceChatRoomMgrPlans::changeRule()
{
    QVERIFY(addPlan("C-plan", {kRoom1}, removeOn("词")));
    ViolationRuleCfg rule;
    rule.share_card_config = 2;
    rule.sendSec = 5;
    CSignalLog log(mgr());
    mgr()->SetViolaTionRuleCfgByPlanName("C-plan", rule);
    QVERIFY(settle());
    // A rule change emits only the list update.
    QCOMPARE(log.Fired(), QStringList{"SgnUpdataplanList"});
    QCOMPARE(mgr()->GetPlanByName("C-plan").GetViolationRuleCfg(), rule);
    // Punishments are untouched by a rule change.
    QCOMPARE(mgr()->GetPlanByName("C-plan").GetPunishment(OnlyRemove), keywordPunishment("词"));
    QCOMPARE(serverPlan("C-plan").GetViolationRuleCfg(), rule);
}

void TstAdvanceChatRoomMgrPlans::changeRuleOfUnknownPlanAddsNoEntry()
{
    CSignalLog log(mgr());
    // The failure is shown only as a tip: no signal and no new cache entry.
    mgr()->SetViolaTionRuleCfgByPlanName("X-none", ViolationRuleCfg());
    QVERIFY(settle());
    QVERIFY(log.Fired().isEmpty());
    QVERIFY(mgr()->GetAllPlans().isEmpty());
    QCOMPARE(tips().size(), 1);
}

void TstAdvanceChatRoomMgrPlans::saveGlobalSetting()
{
    GlobalSetting setting;
    setting.is_insert_black = 1;
    setting.publicwxid_list = "gh_1";
    CSignalLog log(mgr());
    mgr()->SetGlobalSettingMsg(setting);
    QCOMPARE(mgr()->GetGlobalSetting(), GlobalSetting()); // not before the server confirmed
    QVERIFY(settle());
    // Sorted: the success signal is followed by a plan list update.
    QCOMPARE(log.Fired(), (QStringList{"SgnSetGlobalSettingSucceed", "SgnUpdataplanList"}));
    QCOMPARE(mgr()->GetGlobalSetting(), setting);
    QCOMPARE(serverSetting(), setting);
}

void TstAdvanceChatRoomMgrPlans::settingWritesInFlightKeepEachOthersChanges()
{
    // Two pages each change one field of the setting they read before either was answered.
    GlobalSetting urls = mgr()->GetGlobalSetting();
    // Both copies start from the same cached setting, each changing one different field.
    urls.url_white = "a.example\nb.example";
    GlobalSetting autoAdd = mgr()->GetGlobalSetting();
    autoAdd.AutoAddPlanID = "42";
    QSignalSpy succeeded(mgr(), &CAdvanceChatRoomMgr::SgnSetGlobalSettingSucceed);
    // Each write returns its own request id, carried by its success signal.
    const int first = mgr()->SetGlobalSettingMsg(urls);
    const int second = mgr()->SetGlobalSettingMsg(autoAdd);
    QVERIFY(first != second);
    QVERIFY(settle());
    QCOMPARE(succeeded.count(), 2);
    // Answers arrive in the order the writes were sent.
    QCOMPARE(succeeded.at(0).at(0).toInt(), first);
    QCOMPARE(succeeded.at(1).at(0).toInt(), second);
    // The second write did not undo the first: both fields end up set, in the cache and on the
    // server.
    GlobalSetting both = urls;
    both.AutoAddPlanID = "42";
    QCOMPARE(mgr()->GetGlobalSetting(), both);
    QCOMPARE(serverSetting(), both);
}

void TstAdvanceChatRoomMgrPlans::failedSettingWriteIsReported()
{
    GlobalSetting setting;
    setting.app_white = "wx1,wx2";
    // Break makes requests fail until Mend.
    QVERIFY(m_env.Break());
    QSignalSpy failed(mgr(), &CAdvanceChatRoomMgr::SgnSetGlobalSettingFailed);
    QSignalSpy succeeded(mgr(), &CAdvanceChatRoomMgr::SgnSetGlobalSettingSucceed);
    const int id = mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toInt(), id);
    QCOMPARE(succeeded.count(), 0);
    // The cache keeps the setting from before the failed write.
    QCOMPARE(mgr()->GetGlobalSetting(), GlobalSetting());
    // The next write goes out on its own once the failed one was answered.
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    // Exactly one success, from the second write.
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(serverSetting(), setting);
}

void TstAdvanceChatRoomMgrPlans::answersAfterClearChangeNothing()
{
    QVERIFY(addPlan("Z-plan", {kRoom1}));
    GlobalSetting setting;
    setting.url_white = "late.example";
    CSignalLog log(mgr());
    // Three requests are in flight when Clear empties the manager.
    mgr()->InsertPlan("Z-late");
    mgr()->SetRoomListToPlanByPlanName("Z-plan", {kRoom2}, true);
    mgr()->SetGlobalSettingMsg(setting);
    mgr()->Clear();
    QVERIFY(settle());
    // The server took the changes; the cleared manager stays empty until it loads again.
    QVERIFY(log.Fired().isEmpty());
    QVERIFY(mgr()->GetAllPlans().isEmpty());
    QCOMPARE(mgr()->GetGlobalSetting(), GlobalSetting());
    // Reloading shows the server accepted all three changes.
    mgr()->InitCfg();
    mgr()->InitPlans();
    QVERIFY(settle());
    QCOMPARE(mgr()->GetGlobalSetting(), setting);
    QCOMPARE(mgr()->GetRoomListByPlanName("Z-plan"), QStringList{kRoom2});
    QVERIFY(mgr()->GetAllPlans().contains("Z-late"));
}

void TstAdvanceChatRoomMgrPlans::failuresChangeNothing_data()
{
    // Each row names an operation run while the connection is broken and the tip text it must
    // start with.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("tipPrefix");
    // The failure signal a page waits on (its first argument), or none.
    QTest::addColumn<QString>("failed");
    // The signal's expected first argument, checked only when non-empty.
    QTest::addColumn<QString>("failedArg");
    QTest::newRow("config") << "config" << QStringLiteral("获取自动踢人配置信息失败，请稍后重试") << QString() << QString();
    QTest::newRow("plans") << "plans" << QStringLiteral("获取自动踢人方案列表失败，") << QString() << QString();
    QTest::newRow("insert") << "insert" << QString() << "SgnAddPlanFailed" << "F-new";
    QTest::newRow("rename") << "rename" << QString() << "SgnModifyPlanNameFailed" << "F-plan";
    QTest::newRow("delete") << "delete" << QStringLiteral("方案删除失败，") << QString() << QString();
    QTest::newRow("rooms") << "rooms" << QString() << "SgnModifyPlanRoomsFailed" << "F-plan";
    // Rows with an empty prefix accept any tip, since every string starts with an empty one.
    QTest::newRow("rooms of a new plan") << "newrooms" << QString() << QString() << QString();
    QTest::newRow("delete room") << "delroom" << QStringLiteral("群删除失败，") << QString() << QString();
    QTest::newRow("save rules") << "save" << QStringLiteral("保存配置信息失败，") << "SgnSaveViolationRuleCfgFailed"
                                << "F-plan";
    QTest::newRow("change rule") << "rule" << QString() << QString() << QString();
    QTest::newRow("global setting") << "global" << QStringLiteral("上传配置信息失败，") << "SgnSetGlobalSettingFailed"
                                    << QString();
}

void TstAdvanceChatRoomMgrPlans::failuresChangeNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, tipPrefix);
    QFETCH(QString, failed);
    QFETCH(QString, failedArg);
    // The baseline: a plan with two rooms and a punishment, a setting and an enforcer on kRoom1.
    QVERIFY(addPlan("F-plan", {kRoom1, kRoom2}, removeOn("词")));
    GlobalSetting setting;
    setting.url_white = "kept.example";
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    mgr()->OnRoomMemInfo(kRoom1, {});
    const QHash<QString, CPlanViolationCfg> plans = mgr()->GetAllPlans();
    // Kept to check later that the enforcer still holds this very plan object.
    const CAdvanceChatRoom::PlanPtr roomPlan = probe().RoomPlan(kRoom1);
    QVERIFY(roomPlan);
    const QString idText = mgr()->GetPlanIdTextByPlanName("F-plan");

    QVERIFY(m_env.Break());
    // Created after the baseline so that only the failed operation's signals are logged.
    CSignalLog log(mgr());
    ViolationRuleCfg rule;
    rule.video_config = 1;
    if (operation == "config") mgr()->InitCfg();
    else if (operation == "plans") mgr()->InitPlans();
    else if (operation == "insert") mgr()->InsertPlan("F-new");
    else if (operation == "rename") QVERIFY(mgr()->UpdatePlanName("F-plan", "F-new"));
    else if (operation == "delete") mgr()->DeletePlanByPlanName("F-plan");
    else if (operation == "rooms") mgr()->SetRoomListToPlanByPlanName("F-plan", {kRoom3}, true);
    else if (operation == "newrooms") mgr()->SetRoomListToPlanByPlanName("F-new", {kRoom3}, true);
    else if (operation == "delroom") mgr()->DeleteRoomFromPlan(kRoom1, idText);
    else if (operation == "save") mgr()->SaveViolationRuleCfgByPlanName("F-plan", removeOn("新词"), rule);
    else if (operation == "rule") mgr()->SetViolaTionRuleCfgByPlanName("F-plan", rule);
    else if (operation == "global") mgr()->SetGlobalSettingMsg(GlobalSetting());
    QVERIFY(settle());
    // Mended before the checks so the server is reachable again regardless of their outcome.
    QVERIFY(m_env.Mend());

    // Only the failure signal, once: no success signal, no list update.
    const QStringList expected = failed.isEmpty() ? QStringList() : QStringList{failed};
    QCOMPARE(log.Fired(), expected);
    if (!failedArg.isEmpty())
        QCOMPARE(log.Args(failed).value(0).toString(), failedArg);
    // Cache, setting and enforcer are all exactly as before the failure.
    QCOMPARE(mgr()->GetAllPlans(), plans);
    QCOMPARE(mgr()->GetGlobalSetting(), setting);
    QCOMPARE(probe().RoomPlan(kRoom1), roomPlan);
    // Each failure produces exactly one tip.
    QCOMPARE(tips().size(), 1);
    // Without a prefix the tip is the request's own message (empty for transport failures).
    QVERIFY2(tips().first().startsWith(tipPrefix), qPrintable(tips().first()));
}

// Runs the test class with a QCoreApplication, needing no GUI.
QTEST_GUILESS_MAIN(TstAdvanceChatRoomMgrPlans)
#include "tst_advancechatroommgrplans.moc"

/*
 * Exercises CPlanViolationCfg, which holds a plan's id, name, room list, one PunishmentCfg per
 * removal mode and one ViolationRuleCfg. The tests check that copying and assignment move fields
 * but never the QObject parent, that out-of-range modes are ignored, how one mode is loaded from
 * JSON or several are replaced at once, and which fields count for IsEmpty, IsOpen and
 * IsNicknameOff. They also cover joined keyword and nickname texts and QVariant storage. Filled
 * builds a plan with every slot set, so any dropped field breaks an equality check.
 */
#include "model/planviolationcfg.h"

#include <QtTest>

namespace {

// Leaves every other field at its default, so two results differ only in their texts.
PunishmentCfg WithTexts(const QString &keywords, const QString &nicknames)
{
    PunishmentCfg p;
    p.keywords = keywords;
    p.nicknames = nicknames;
    return p;
}

// Each mode gets keywords "k" followed by its numeric value, so a test can tell which slot a
// punishment came from: OnlyAddList reads "k5" and OnlyNotice reads "k4". The optional parent lets
// the copy test check that ownership is not carried over.
CPlanViolationCfg Filled(QObject *parent = nullptr)
{
    CPlanViolationCfg plan(parent);
    plan.SetPlanId(42);
    plan.SetPlanName(QStringLiteral("广告群方案"));
    plan.SetRoomList({QStringLiteral("r1@chatroom"), QStringLiteral("r2@chatroom")});
    // Setting warning_time to the mode number as well means every slot differs from the others in
    // more than one field.
    for (RemoveMemberType mode : RemoveMode::AllModes()) {
        PunishmentCfg p;
        p.open = true;
        p.warning_time = mode;
        p.keywords = QStringLiteral("k%1").arg(mode);
        plan.SetPunishment(mode, p);
    }
    ViolationRuleCfg rule;
    // A non-default rule kind and sendSec make the equality checks cover the rule config too.
    rule.qr_code_config = OnlyRemove;
    rule.sendSec = 20;
    plan.SetViolationRuleCfg(rule);
    return plan;
}

} // namespace

class TstPlanViolationCfg : public QObject
{
    Q_OBJECT

private slots:
    void copyTakesFieldsNotParent();
    void assignmentKeepsOwnParent();
    void invalidModesIgnored();
    void punishmentFromJson();
    void applyPunishments();
    void emptyTest_data();
    void emptyTest();
    void openAndNicknameTests();
    void joinedTexts();
    void metaType();
};

// The source is owned by a QObject, yet the copy must come out parentless while still comparing
// equal field by field.
void TstPlanViolationCfg::copyTakesFieldsNotParent()
{
    QObject owner;
    const CPlanViolationCfg original = Filled(&owner);
    const CPlanViolationCfg copy(original);
    QCOMPARE(copy.parent(), nullptr);
    QVERIFY(copy == original);
    QCOMPARE(copy.GetPlanId(), 42);
    QCOMPARE(copy.GetRoomList().size(), 2);
    QCOMPARE(copy.GetPunishment(OnlyAddList).keywords, QStringLiteral("k5"));
    QCOMPARE(copy.GetViolationRuleCfg().sendSec, 20);
}

// Assignment copies the contents but the target keeps its own owner, and afterwards the two
// objects share no state.
void TstPlanViolationCfg::assignmentKeepsOwnParent()
{
    QObject owner;
    CPlanViolationCfg target(&owner);
    target = Filled();
    QCOMPARE(target.parent(), &owner);
    QVERIFY(target == Filled());

    // Independent afterwards.
    CPlanViolationCfg other = Filled();
    // Renaming target must leave the separately built plan with the name Filled gave it.
    target.SetPlanName(QStringLiteral("x"));
    QCOMPARE(other.GetPlanName(), QStringLiteral("广告群方案"));
}

// RemoveNone, 6 and -1 all lie outside the valid modes, so the setters change nothing, the JSON
// setter reports false, and the getter for 9 hands back a default PunishmentCfg.
void TstPlanViolationCfg::invalidModesIgnored()
{
    CPlanViolationCfg plan = Filled();
    const CPlanViolationCfg before(plan);
    plan.SetPunishment(RemoveNone, WithTexts(QStringLiteral("x"), QString()));
    plan.SetPunishment(RemoveMemberType(6), WithTexts(QStringLiteral("x"), QString()));
    QVERIFY(!plan.SetPunishmentFromJson(RemoveMemberType(-1), QStringLiteral("{}")));
    QVERIFY(plan == before);
    QCOMPARE(plan.GetPunishment(RemoveMemberType(9)), PunishmentCfg());
}

void TstPlanViolationCfg::punishmentFromJson()
{
    CPlanViolationCfg plan = Filled();
    const PunishmentCfg before = plan.GetPunishment(NoticeTimesRemove);

    // An empty string counts as success but leaves the slot as it was.
    QVERIFY(plan.SetPunishmentFromJson(NoticeTimesRemove, QString()));
    QCOMPARE(plan.GetPunishment(NoticeTimesRemove), before);

    // A JSON object replaces the whole slot rather than merging, so keywords, which are absent
    // from the JSON, end up empty instead of keeping "k3".
    QVERIFY(plan.SetPunishmentFromJson(NoticeTimesRemove, QStringLiteral("{\"open\":false,\"warning_time\":7}")));
    QCOMPARE(plan.GetPunishment(NoticeTimesRemove).warning_time, 7);
    QVERIFY(plan.GetPunishment(NoticeTimesRemove).keywords.isEmpty());
    // Other modes untouched.
    QCOMPARE(plan.GetPunishment(OnlyNotice).keywords, QStringLiteral("k4"));
}

// Only modes present in the map are replaced; the RemoveNone entry is dropped and slots 1, 3 and 4
// keep their "k" texts.
void TstPlanViolationCfg::applyPunishments()
{
    CPlanViolationCfg plan = Filled();
    PunishmentMap map;
    map.insert(RemoveAndNotice, WithTexts(QStringLiteral("new2"), QString()));
    map.insert(OnlyAddList, WithTexts(QStringLiteral("new5"), QString()));
    map.insert(RemoveNone, WithTexts(QStringLiteral("ignored"), QString()));
    plan.ApplyPunishments(map);
    QCOMPARE(plan.GetPunishment(OnlyRemove).keywords, QStringLiteral("k1"));
    QCOMPARE(plan.GetPunishment(RemoveAndNotice).keywords, QStringLiteral("new2"));
    QCOMPARE(plan.GetPunishment(NoticeTimesRemove).keywords, QStringLiteral("k3"));
    QCOMPARE(plan.GetPunishment(OnlyNotice).keywords, QStringLiteral("k4"));
    QCOMPARE(plan.GetPunishment(OnlyAddList).keywords, QStringLiteral("new5"));
}

// Each change code selects one setup in emptyTest. The rows show that id, name and rooms never
// count, a zero warning_time or zero msgCount still reads as empty, and a keyword or a set rule
// kind does not.
void TstPlanViolationCfg::emptyTest_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("empty");
    QTest::newRow("default plan") << 0 << true;
    QTest::newRow("name, id and rooms do not count") << 1 << true;
    QTest::newRow("warning_time 0 still empty") << 2 << true;
    QTest::newRow("a keyword") << 3 << false;
    QTest::newRow("a rule kind") << 4 << false;
    QTest::newRow("threshold 0 still empty") << 5 << true;
}

void TstPlanViolationCfg::emptyTest()
{
    QFETCH(int, change);
    QFETCH(bool, empty);
    CPlanViolationCfg plan;
    PunishmentCfg p;
    ViolationRuleCfg rule;
    // Code 0 matches no case and leaves the default plan untouched.
    switch (change) {
    case 1:
        plan.SetPlanId(3);
        plan.SetPlanName(QStringLiteral("n"));
        plan.SetRoomList({QStringLiteral("r")});
        break;
    case 2:
        p.warning_time = 0;
        plan.SetPunishment(NoticeTimesRemove, p);
        break;
    case 3:
        plan.SetPunishment(OnlyAddList, WithTexts(QStringLiteral("k"), QString()));
        break;
    case 4:
        rule.file_config = OnlyNotice;
        plan.SetViolationRuleCfg(rule);
        break;
    case 5:
        rule.msgCount = 0;
        plan.SetViolationRuleCfg(rule);
        break;
    }
    QCOMPARE(plan.IsEmpty(), empty);
}

// IsOpen turns true only once some mode's open flag is set, and IsNicknameOff stays true only
// while no mode has nickname_open.
void TstPlanViolationCfg::openAndNicknameTests()
{
    CPlanViolationCfg plan;
    QVERIFY(!plan.IsOpen());
    QVERIFY(plan.IsNicknameOff());

    PunishmentCfg p;
    p.nickname_open = true;
    plan.SetPunishment(OnlyAddList, p);
    QVERIFY(!plan.IsOpen());
    QVERIFY(!plan.IsNicknameOff());

    // Replacing the OnlyAddList slot with a fresh punishment clears the earlier nickname flag, so
    // only open is on.
    p = PunishmentCfg();
    p.open = true;
    plan.SetPunishment(OnlyAddList, p);
    QVERIFY(plan.IsOpen());
    QVERIFY(plan.IsNicknameOff());
}

// Non-empty texts are joined in ascending mode order, each followed by a newline, and empty ones
// are skipped. The keywords give "a\nb" + "\n" + "e" + "\n", and the nicknames give "n3\nn5\n".
void TstPlanViolationCfg::joinedTexts()
{
    CPlanViolationCfg plan;
    QCOMPARE(plan.GetKeywordsText(), QString());
    plan.SetPunishment(OnlyRemove, WithTexts(QStringLiteral("a\nb"), QString()));
    plan.SetPunishment(NoticeTimesRemove, WithTexts(QString(), QStringLiteral("n3")));
    plan.SetPunishment(OnlyAddList, WithTexts(QStringLiteral("e"), QStringLiteral("n5")));
    QCOMPARE(plan.GetKeywordsText(), QStringLiteral("a\nb\ne\n"));
    QCOMPARE(plan.GetNicknamesText(), QStringLiteral("n3\nn5\n"));
}

// Wrapping the plan and a list of plans in QVariant and reading them back needs the type
// registered as a metatype.
void TstPlanViolationCfg::metaType()
{
    const QVariant v = QVariant::fromValue(Filled());
    QVERIFY(v.value<CPlanViolationCfg>() == Filled());
    const QVariant list = QVariant::fromValue(QList<CPlanViolationCfg>{Filled(), CPlanViolationCfg()});
    QCOMPARE(list.value<QList<CPlanViolationCfg>>().size(), 2);
    QVERIFY(list.value<QList<CPlanViolationCfg>>().first() == Filled());
}

QTEST_GUILESS_MAIN(TstPlanViolationCfg)
#include "tst_planviolationcfg.moc"

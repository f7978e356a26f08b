/*
 * Checks that PlanJson turns a CPlanViolationCfg into the server's request bodies and reads server
 * entries back into plans. StoredPlan builds a plan whose punishments are tagged by mode, so the
 * tests can tell which body took which value. The tests cover the exact key set of each body,
 * punishment replacement and blanking, a round trip through text, and lenient parsing of ids, room
 * lists and embedded JSON text. They also cover option groups that are sent only when set, or once
 * the server already holds them. IntFromText is the number reader the parsing relies on.
 */
#include "model/planjson.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// These are the thirteen keys every rule body carries, whether or not it also holds punishments.
const QStringList kRuleKeys = {
    "qr_code_config",    "share_card_config", "video_config",      "share_url_config",
    "app_config",        "file_config",       "favnote_config",    "remove_msg_config",
    "raw_msg_config",    "remove_char_config", "remove_char_num",  "continue_config",
    "continue_msg"};
// There is one key per mode from 1 to 5, in mode order, matching the JSON keys in the mode lookup
// tests.
const QStringList kPunishmentKeys = {"only_move", "remove_and_notice", "notice_times_remove",
                                     "only_notice", "only_addlist"};

// Taken by value and sorted, so key lists compare regardless of the order they were written in.
QStringList Sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// The tag marks where a punishment came from. The plan is open, with warning_time 2, and each text
// gets the tag plus a suffix.
PunishmentCfg Punishment(const QString &tag)
{
    PunishmentCfg p;
    p.open = true;
    p.warning_time = 2;
    p.keywords = tag + QStringLiteral("-kw");
    p.warning = tag + QStringLiteral("-warn");
    p.kickwords = tag + QStringLiteral("-kick");
    return p;
}

// The plan has id 17, two rooms and, for each mode, a punishment tagged old plus the mode number;
// mode 4, for example, gives old4-warn. Both consecutive values are 0, which the rules test
// expects to come out as an empty continue_msg object.
CPlanViolationCfg StoredPlan()
{
    CPlanViolationCfg plan;
    plan.SetPlanId(17);
    plan.SetPlanName(QStringLiteral("夜间方案"));
    plan.SetRoomList({QStringLiteral("a@chatroom"), QStringLiteral("b@chatroom")});
    for (RemoveMemberType mode : RemoveMode::AllModes())
        plan.SetPunishment(mode, Punishment(QStringLiteral("old%1").arg(mode)));
    ViolationRuleCfg rule;
    rule.share_url_config = OnlyNotice;
    rule.continue_config = NoticeTimesRemove;
    rule.sendSec = 0;
    rule.msgCount = 0;
    plan.SetViolationRuleCfg(rule);
    return plan;
}

// QJsonDocument::fromJson returns a null document on bad text, and object() on that is empty, so a
// typo here shows up as missing keys.
QJsonObject Parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TstPlanJson : public QObject
{
    Q_OBJECT

private slots:
    void planRulesObject();
    void ruleObject();
    void serverEntryRoundTrip();
    void addPlanBody();
    void modifyBodies();
    void parseEntry_data();
    void parseEntry();
    void parseEntryDefaults();
    void planList();
    void planOptions();
    void arrivalOptions();
    void crossRoomOption();
    void pictureTextOption();
    void intFromText_data();
    void intFromText();
};

// The replacements override modes 3 and 1 for this body only. The other three modes are taken from
// the stored plan.
void TstPlanJson::planRulesObject()
{
    PunishmentMap replacements;
    replacements.insert(NoticeTimesRemove, Punishment(QStringLiteral("new3")));
    replacements.insert(OnlyRemove, Punishment(QStringLiteral("new1")));
    const QJsonObject obj = PlanJson::PlanRulesJson(StoredPlan(), replacements);

    // The rules body carries the plan id but neither name nor room_wxids.
    QCOMPARE(Sorted(obj.keys()), Sorted(kRuleKeys + kPunishmentKeys + QStringList{"id"}));
    QCOMPARE(obj.value("id"), QJsonValue(17));
    // Replaced modes carry the new values, the others the stored ones.
    QCOMPARE(obj.value("notice_times_remove").toObject().value("kickwords").toString(),
             QStringLiteral("new3-kick"));
    QCOMPARE(obj.value("only_move").toObject().value("keywords").toString(), QStringLiteral("new1-kw"));
    QCOMPARE(obj.value("only_notice").toObject().value("warning").toString(), QStringLiteral("old4-warn"));
    QCOMPARE(obj.value("remove_and_notice").toObject(),
             Punishment(QStringLiteral("old2")).ToServerJson(RemoveAndNotice));
    // Server form: mode 1 and 5 texts are blanked even when set.
    QCOMPARE(obj.value("only_move").toObject().value("warning").toString(), QString());
    // Mode 5's warning_time is sent as empty text, not as the stored 2.
    QCOMPARE(obj.value("only_addlist").toObject().value("warning_time"), QJsonValue(QString()));
    // Both consecutive values 0: an empty object.
    QCOMPARE(obj.value("continue_msg"), QJsonValue(QJsonObject()));
    // continue_config is sent as the numeric mode, so NoticeTimesRemove gives 3.
    QCOMPARE(obj.value("continue_config"), QJsonValue(3));
}

// A fresh ViolationRuleCfg has sendSec and msgCount of 10, so continue_msg is filled in here. An
// unset rule sends 0, so OnlyAddList gives video_config 5.
void TstPlanJson::ruleObject()
{
    ViolationRuleCfg rule;
    rule.video_config = OnlyAddList;
    const QJsonObject obj = PlanJson::RuleJson(5, rule);
    QCOMPARE(Sorted(obj.keys()), Sorted(kRuleKeys + QStringList{"id"}));
    QCOMPARE(obj.value("id"), QJsonValue(5));
    QCOMPARE(obj.value("video_config"), QJsonValue(5));
    QCOMPARE(obj.value("continue_msg").toObject(), Parse("{\"sendSec\":10,\"msgCount\":10}"));
}

void TstPlanJson::serverEntryRoundTrip()
{
    // Punishments that survive the server form unchanged (modes 2-4 keep texts).
    CPlanViolationCfg plan = StoredPlan();
    // Modes 1 and 5 get punishments without texts, because the server form blanks those texts and
    // the parsed plan could then not equal the original.
    plan.SetPunishment(OnlyRemove, PunishmentCfg::FromJson(QJsonObject{{"open", true}}));
    plan.SetPunishment(OnlyAddList, PunishmentCfg::FromJson(QJsonObject{{"keywords", "x"}}));
    const QJsonObject entry = PlanJson::ServerEntryJson(plan);
    QCOMPARE(entry.value("room_wxids").toString(), QStringLiteral("a@chatroom,b@chatroom"));
    QCOMPARE(entry.value("name").toString(), QStringLiteral("夜间方案"));

    // The entry goes through ToText and is parsed back, so the text form is tested as well as the
    // object form.
    const QJsonObject sent = QJsonDocument::fromJson(PlanJson::ToText(entry).toUtf8()).object();
    QVERIFY(PlanJson::PlanFromServerEntry(sent) == plan);
}

// Unlike the rules body, the add body has name and room_wxids but no id. A plan with no rooms
// still sends room_wxids, as empty text.
void TstPlanJson::addPlanBody()
{
    const QJsonObject body = PlanJson::AddPlanJson(StoredPlan());
    QCOMPARE(Sorted(body.keys()),
             Sorted(kRuleKeys + kPunishmentKeys + QStringList{"name", "room_wxids"}));
    QCOMPARE(body.value("room_wxids"), QJsonValue("a@chatroom,b@chatroom"));

    CPlanViolationCfg noRooms;
    noRooms.SetPlanName(QStringLiteral("p"));
    QCOMPARE(PlanJson::AddPlanJson(noRooms).value("room_wxids"), QJsonValue(QString()));
}

// ToText gives compact JSON with sorted keys. DeleteRoomJson takes the room first and the id
// second, and keeps the id as the text it was given.
void TstPlanJson::modifyBodies()
{
    QCOMPARE(PlanJson::ToText(PlanJson::RenameJson(3, QStringLiteral("新名"))),
             QStringLiteral("{\"id\":3,\"name\":\"新名\"}"));
    QCOMPARE(PlanJson::ToText(PlanJson::RoomsJson(3, {"r1", "r2"})),
             QStringLiteral("{\"id\":3,\"room_wxids\":\"r1,r2\"}"));
    // Removing one room sends the plan id as text.
    QCOMPARE(PlanJson::ToText(PlanJson::DeleteRoomJson("r1", "3")),
             QStringLiteral("{\"id\":\"3\",\"room_id\":\"r1\"}"));
}

// An id is read only when the whole value is a number, so 12abc gives 0, not 12. Room ids split on
// commas with empty parts dropped, so a,,b, gives a and b, and a value of only commas gives no
// rooms.
void TstPlanJson::parseEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("rooms");

    QTest::newRow("id as text") << "{\"id\":\"12\",\"room_wxids\":\"a\"}" << 12 << QStringList{"a"};
    QTest::newRow("id as number") << "{\"id\":12}" << 12 << QStringList();
    QTest::newRow("id not numeric") << "{\"id\":\"12abc\"}" << 0 << QStringList();
    QTest::newRow("id missing") << "{}" << 0 << QStringList();
    QTest::newRow("empty room parts dropped") << "{\"room_wxids\":\"a,,b,\"}" << 0
                                              << QStringList{"a", "b"};
    QTest::newRow("only commas") << "{\"room_wxids\":\",,\"}" << 0 << QStringList();
}

void TstPlanJson::parseEntry()
{
    QFETCH(QString, entry);
    QFETCH(int, id);
    QFETCH(QStringList, rooms);
    const CPlanViolationCfg plan =
        PlanJson::PlanFromServerEntry(QJsonDocument::fromJson(entry.toUtf8()).object());
    QCOMPARE(plan.GetPlanId(), id);
    QCOMPARE(plan.GetRoomList(), rooms);
}

// The only_move punishment arrives as JSON inside a string and is still read, so open comes back
// true. only_notice's warning_time of 4 is not kept and reads 0. The empty continue_msg gives 0
// for both values instead of a fresh rule's 10. Rule keys that are absent read 0.
void TstPlanJson::parseEntryDefaults()
{
    const CPlanViolationCfg plan = PlanJson::PlanFromServerEntry(Parse(
        "{\"id\":\"1\",\"name\":\"n\",\"qr_code_config\":1,"
        "\"only_notice\":{\"open\":true,\"warning_time\":\"4\",\"warning\":\"w\"},"
        "\"only_move\":\"{\\\"open\\\":true}\",\"continue_msg\":{}}"));
    QCOMPARE(plan.GetPlanName(), QStringLiteral("n"));
    const ViolationRuleCfg rule = plan.GetViolationRuleCfg();
    QCOMPARE(rule.qr_code_config, 1);
    QCOMPARE(rule.raw_msg_config, 0);
    QCOMPARE(rule.remove_char_num, 0);
    QCOMPARE(rule.sendSec, 0);
    QCOMPARE(rule.msgCount, 0);
    const PunishmentCfg notice = plan.GetPunishment(OnlyNotice);
    QVERIFY(notice.open);
    QCOMPARE(notice.warning_time, 0);
    QCOMPARE(notice.warning, QStringLiteral("w"));
    QVERIFY(plan.GetPunishment(OnlyRemove).open);
    // Punishments the entry does not carry keep their defaults.
    QCOMPARE(plan.GetPunishment(RemoveAndNotice), PunishmentCfg());
}

// Array elements that are not objects (3, x and null) are skipped, so five elements yield two
// plans, in their original order.
void TstPlanJson::planList()
{
    const QJsonArray data = QJsonDocument::fromJson(
        "[{\"id\":\"1\",\"name\":\"a\"},3,\"x\",null,{\"id\":\"2\",\"name\":\"b\"}]").array();
    const QList<CPlanViolationCfg> plans = PlanJson::PlansFromServerList(data);
    QCOMPARE(plans.size(), 2);
    QCOMPARE(plans.at(0).GetPlanName(), QStringLiteral("a"));
    QCOMPARE(plans.at(1).GetPlanId(), 2);
}

// Options are sent only when set, or once read from the server, which marks them stored. After
// that, turning them off sends explicit zeros so the server clears them.
void TstPlanJson::planOptions()
{
    // A plan without options sends the bodies of old.
    CPlanViolationCfg plan = StoredPlan();
    QVERIFY(!PlanJson::AddPlanJson(plan).contains("trial"));
    QVERIFY(!PlanJson::PlanRulesJson(plan).contains("warning_days"));

    PlanOptions options;
    options.trial = 1;
    options.warning_days = 30;
    plan.SetOptions(options);
    const QJsonObject entry = PlanJson::ServerEntryJson(plan);
    QCOMPARE(entry.value("trial"), QJsonValue(1));
    QCOMPARE(entry.value("warning_days"), QJsonValue(30));
    const CPlanViolationCfg read = PlanJson::PlanFromServerEntry(entry);
    QVERIFY(read.GetOptions() == options);
    QVERIFY(read.GetOptions().stored);

    // Switching back off is still sent once the server holds the options.
    PlanOptions off = read.GetOptions();
    off.trial = 0;
    off.warning_days = 0;
    CPlanViolationCfg turnedOff = read;
    turnedOff.SetOptions(off);
    QCOMPARE(PlanJson::PlanRulesJson(turnedOff).value("trial"), QJsonValue(0));
    QCOMPARE(PlanJson::PlanRulesJson(turnedOff).value("warning_days"), QJsonValue(0));

    // Values out of range read as off.
    const CPlanViolationCfg odd = PlanJson::PlanFromServerEntry({{"trial", 7}, {"warning_days", -2}});
    QCOMPARE(odd.GetOptions().trial, 0);
    QCOMPARE(odd.GetOptions().warning_days, 0);
}

// The newcomer, wave and strictest keys travel as their own group: absent they are off and a
// plan that only uses the older options keeps its body; out of range they read as off.
void TstPlanJson::arrivalOptions()
{
    CPlanViolationCfg plan = StoredPlan();
    PlanOptions trialOnly;
    trialOnly.trial = 1;
    plan.SetOptions(trialOnly);
    QVERIFY(!PlanJson::PlanRulesJson(plan).contains("strictest"));
    QCOMPARE(PlanJson::PlanFromServerEntry(PlanJson::ServerEntryJson(plan)).GetOptions().strictest, 0);

    PlanOptions options;
    options.newcomer_hours = 48;
    options.newcomer_mode = 2;
    options.join_wave_count = 5;
    options.join_wave_s = 30;
    options.strictest = 1;
    plan.SetOptions(options);
    const QJsonObject entry = PlanJson::ServerEntryJson(plan);
    // The new options leave trial at 0 and are not stored, so the older group's keys stay out of
    // the entry.
    QVERIFY(!entry.contains("trial"));
    const CPlanViolationCfg read = PlanJson::PlanFromServerEntry(entry);
    QVERIFY(read.GetOptions() == options);
    QVERIFY(read.GetOptions().storedArrival);

    PlanOptions off = read.GetOptions();
    off.newcomer_hours = off.newcomer_mode = off.join_wave_count = off.join_wave_s = off.strictest = 0;
    CPlanViolationCfg turnedOff = read;
    turnedOff.SetOptions(off);
    QCOMPARE(PlanJson::PlanRulesJson(turnedOff).value("strictest"), QJsonValue(0));
    QCOMPARE(PlanJson::PlanRulesJson(turnedOff).value("join_wave_count"), QJsonValue(0));

    // A newcomer_hours of 721, newcomer_mode of 6, a wave count of 1 and strictest of 2 each read
    // as 0, so no join-wave rule is active.
    const PlanOptions odd
        = PlanJson::PlanFromServerEntry(
              {{"newcomer_hours", 721}, {"newcomer_mode", 6}, {"join_wave_count", 1}, {"strictest", 2}})
              .GetOptions();
    QCOMPARE(odd.newcomer_hours, 0);
    QCOMPARE(odd.newcomer_mode, 0);
    QCOMPARE(odd.join_wave_count, 0);
    QCOMPARE(odd.strictest, 0);
    QVERIFY(!odd.HasJoinWaves());
}

// The cross-room option travels with the plan; one room, no window or no mode is off.
void TstPlanJson::crossRoomOption()
{
    // A plan that never set the cross-room option sends none of its keys.
    CPlanViolationCfg plan = StoredPlan();
    QVERIFY(!PlanJson::PlanRulesJson(plan).contains("cross_room_count"));
    PlanOptions options;
    options.cross_room_count = 3;
    options.cross_room_s = 600;
    options.cross_room_mode = 2;
    plan.SetOptions(options);
    const QJsonObject entry = PlanJson::ServerEntryJson(plan);
    QCOMPARE(entry.value("cross_room_count"), QJsonValue(3));
    const PlanOptions read = PlanJson::PlanFromServerEntry(entry).GetOptions();
    QVERIFY(read == options);
    QVERIFY(read.IsCrossRoomOn());
    QVERIFY(read.storedCrossRoom);

    // Each row turns the option off in a different way: a single room, a zero window, a mode of 0
    // or 6, a count of 0, or a count of 501. Each one is checked on its own.
    const struct
    {
        int count, seconds, mode;
    } off[] = {{1, 600, 2}, {3, 0, 2}, {3, 600, 0}, {3, 600, 6}, {0, 600, 2}, {501, 600, 2}};
    for (const auto &o : off) {
        const PlanOptions odd = PlanJson::PlanFromServerEntry(
            {{"cross_room_count", o.count}, {"cross_room_s", o.seconds}, {"cross_room_mode", o.mode}}).GetOptions();
        // The message names the count, seconds and mode of the failing row.
        QVERIFY2(!odd.IsCrossRoomOn(), qPrintable(QStringLiteral("%1/%2/%3").arg(o.count).arg(o.seconds).arg(o.mode)));
    }
}

// The picture-text switch is its own key: absent it is off and other plans keep their bodies;
// once stored, switching it off is sent.
void TstPlanJson::pictureTextOption()
{
    // With only trial set, the ocr key stays out of the body.
    CPlanViolationCfg plan = StoredPlan();
    PlanOptions trialOnly;
    trialOnly.trial = 1;
    plan.SetOptions(trialOnly);
    QVERIFY(!PlanJson::PlanRulesJson(plan).contains("ocr"));

    PlanOptions options;
    options.ocr = 1;
    plan.SetOptions(options);
    const QJsonObject entry = PlanJson::ServerEntryJson(plan);
    QCOMPARE(entry.value("ocr"), QJsonValue(1));
    QVERIFY(!entry.contains("trial"));
    const PlanOptions read = PlanJson::PlanFromServerEntry(entry).GetOptions();
    QVERIFY(read == options);
    QVERIFY(read.IsOcrOn());
    QVERIFY(read.storedOcr);

    PlanOptions off = read;
    off.ocr = 0;
    plan.SetOptions(off);
    QCOMPARE(PlanJson::PlanRulesJson(plan).value("ocr"), QJsonValue(0));
    // Only 1 turns picture text on, so a value of 2 reads as off.
    QVERIFY(!PlanJson::PlanFromServerEntry({{"ocr", 2}}).GetOptions().IsOcrOn());
}

// Text is trimmed before it is read, so " 7 " gives 7. Fractions, in text or as numbers, give 0,
// as do values too large for an int, booleans and null.
void TstPlanJson::intFromText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("text") << QJsonValue("305") << 305;
    QTest::newRow("negative text") << QJsonValue("-4") << -4;
    QTest::newRow("padded text") << QJsonValue(" 7 ") << 7;
    QTest::newRow("word") << QJsonValue("abc") << 0;
    QTest::newRow("fraction text") << QJsonValue("1.5") << 0;
    QTest::newRow("number") << QJsonValue(88) << 88;
    QTest::newRow("fraction") << QJsonValue(2.5) << 0;
    QTest::newRow("too large") << QJsonValue("99999999999") << 0;
    QTest::newRow("bool") << QJsonValue(true) << 0;
    QTest::newRow("null") << QJsonValue() << 0;
}

void TstPlanJson::intFromText()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, expected);
    QCOMPARE(PlanJson::IntFromText(value), expected);
}

QTEST_GUILESS_MAIN(TstPlanJson)
#include "tst_planjson.moc"

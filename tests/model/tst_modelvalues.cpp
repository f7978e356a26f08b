/*
 * Checks the model's value types on their own: the remove-mode lookup tables, GlobalSetting's JSON
 * write and read, the equality and validity rules of WarningRecord and ViolationRecord, and
 * delivery of model types through queued signals across threads. initTestCase registers the model
 * meta-types first, because queued connections copy their arguments through Qt's meta-type system
 * and queuedSignals depends on that. The Emitter's signals only serve that delivery test.
 */
#include "model/editwarningtimemode.h"
#include "model/globalsetting.h"
#include "model/modelmetatypes.h"
#include "model/planviolationcfg.h"
#include "model/removemembertype.h"
#include "model/violationrecord.h"
#include "model/warningrecord.h"

#include <QJsonDocument>
#include <QThread>
#include <QtTest>

namespace {

// Emits the model's values from a worker thread to check queued delivery.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    // Each signal carries a model type by const reference or by value; a queued connection copies
    // the argument either way, so the receiver gets its own copy.
    void SgnRecords(const QList<ViolationRecord> &records);
    void SgnWarning(WarningRecord record, EditWarningTimeMode mode);
    void SgnPlans(const QList<CPlanViolationCfg> &plans);
    void SgnPunishments(const PunishmentMap &punishments);
};

} // namespace

class TstModelValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modeLookups_data();
    void modeLookups();
    void globalSettingWrite();
    void globalSettingRead_data();
    void globalSettingRead();
    void warningRecordEquality();
    void violationRecord();
    void queuedSignals();
};

void TstModelValues::initTestCase()
{
    // Qt runs initTestCase before every other slot, so registration is in place before
    // queuedSignals emits anything.
    RegisterModelMetaTypes();
    RegisterModelMetaTypes(); // repeated calls are harmless
}

// Modes 0 and 6 fall outside the table, so all three lookups give empty text. Mode 1's JSON key
// only_move differs from its local column only_remove. Mode 5 has a JSON key but no local column.
void TstModelValues::modeLookups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("jsonKey");
    QTest::addColumn<QString>("column");
    QTest::newRow("0") << 0 << "" << "" << "";
    QTest::newRow("1") << 1 << "直接踢人" << "only_move" << "only_remove";
    QTest::newRow("2") << 2 << "踢人并发送通告" << "remove_and_notice" << "remove_and_notice";
    QTest::newRow("3") << 3 << "警告N次后踢人" << "notice_times_remove" << "notice_times_remove";
    QTest::newRow("4") << 4 << "只发警告不踢人" << "only_notice" << "only_notice";
    QTest::newRow("5") << 5 << "仅记录违规" << "only_addlist" << "";
    QTest::newRow("6") << 6 << "" << "" << "";
}

void TstModelValues::modeLookups()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, jsonKey);
    QFETCH(QString, column);
    QCOMPARE(RemoveMode::DisplayName(mode), name);
    QCOMPARE(RemoveMode::PlanJsonKey(mode), jsonKey);
    QCOMPARE(RemoveMode::LocalColumn(mode), column);
}

// The expected text is compact with its keys in sorted order, because QJsonObject keeps its keys
// sorted. is_insert_black is written even at 0, while qr_white and exempt_managers appear only
// when on.
void TstModelValues::globalSettingWrite()
{
    GlobalSetting s;
    s.url_white = QStringLiteral("a.com\nb.com");
    s.app_white = QStringLiteral("wx1,wx2");
    s.AutoAddPlanID = QStringLiteral("9");
    s.publicwxid_list = QStringLiteral("gh_1");
    QCOMPARE(QString::fromUtf8(QJsonDocument(s.ToJson()).toJson(QJsonDocument::Compact)),
             QStringLiteral("{\"AutoAddPlanID\":\"9\",\"app_white\":\"wx1,wx2\","
                            "\"is_insert_black\":0,\"publicwxid_list\":\"gh_1\","
                            "\"url_white\":\"a.com\\nb.com\"}"));
    s.is_insert_black = 5; // any non-zero switch is sent as 1
    QCOMPARE(s.ToJson().value("is_insert_black"), QJsonValue(1));
    // The value 5 is written as 1 and read back as 1, so only 0 and 1 survive a round trip
    // unchanged.
    QCOMPARE(GlobalSetting::FromJson(s.ToJson()).is_insert_black, 1);
    s.is_insert_black = 1;
    QCOMPARE(GlobalSetting::FromJson(s.ToJson()), s);

    // The options appear only when on and read back.
    s.qr_white = 1;
    s.exempt_managers = 1;
    QCOMPARE(s.ToJson().value("qr_white"), QJsonValue(1));
    QCOMPARE(s.ToJson().value("exempt_managers"), QJsonValue(1));
    QCOMPARE(GlobalSetting::FromJson(s.ToJson()), s);
    s.qr_white = 0;
    QVERIFY(!s.ToJson().contains("qr_white"));
    QCOMPARE(GlobalSetting::FromJson(s.ToJson()), s);
}

// Only 1 turns the switch on, so a value of 2 reads as off. When is_insert_black is absent,
// url_white is dropped as well and the whole setting keeps its defaults.
void TstModelValues::globalSettingRead_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("insertBlack");
    QTest::addColumn<QString>("urlWhite");
    QTest::newRow("switch 1") << "{\"is_insert_black\":1,\"url_white\":\"u\"}" << 1 << "u";
    QTest::newRow("switch 2 is off") << "{\"is_insert_black\":2,\"url_white\":\"u\"}" << 0 << "u";
    QTest::newRow("without switch: defaults") << "{\"url_white\":\"u\"}" << 0 << "";
    QTest::newRow("empty") << "{}" << 0 << "";
}

void TstModelValues::globalSettingRead()
{
    QFETCH(QString, json);
    QFETCH(int, insertBlack);
    QFETCH(QString, urlWhite);
    const GlobalSetting s = GlobalSetting::FromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    QCOMPARE(s.is_insert_black, insertBlack);
    QCOMPARE(s.url_white, urlWhite);
}

// Equality ignores reason and mode but compares warning_time. IsSameMember ignores warning_time
// and compares only the member fields.
void TstModelValues::warningRecordEquality()
{
    WarningRecord a;
    a.plan_name = QStringLiteral("p");
    a.room_id = QStringLiteral("r");
    a.wxid = QStringLiteral("w");
    a.warning_time = 2;
    WarningRecord b = a;
    b.reason = QStringLiteral("other details");
    b.mode = NoticeTimesRemove;
    QVERIFY(a == b);
    b.warning_time = 3;
    QVERIFY(a != b);
    QVERIFY(a.IsSameMember(b));
    b.wxid = QStringLiteral("W"); // ids are case-sensitive
    QVERIFY(!a.IsSameMember(b));
}

// IsValid needs both wxid and plan_name. ReasonCode comes from the display text, so the share-card
// label gives 4. Equality also covers invite_headimgurl and the nested warning record.
void TstModelValues::violationRecord()
{
    ViolationRecord r;
    QVERIFY(!r.IsValid());
    r.wxid = QStringLiteral("w");
    QVERIFY(!r.IsValid());
    r.plan_name = QStringLiteral("p");
    QVERIFY(r.IsValid());

    r.violation_reason = QStringLiteral("因【发名片】被警告");
    QCOMPARE(r.ReasonCode(), 4);

    ViolationRecord other = r;
    QVERIFY(other == r);
    other.invite_headimgurl = QStringLiteral("http://x");
    QVERIFY(other != r);
    other = r;
    other.warning.warning_time = 1;
    QVERIFY(other != r);
}

// The emitter lives on the worker thread, and the lambdas run on the test thread, which owns the
// receiver.
void TstModelValues::queuedSignals()
{
    QThread worker;
    Emitter emitter;
    emitter.moveToThread(&worker);
    worker.start();

    QList<ViolationRecord> gotRecords;
    WarningRecord gotWarning;
    // This starts at a mode other than the one emitted, so the check at the end proves a delivered
    // value and not a default.
    EditWarningTimeMode gotMode = EditWarningInsert;
    QList<CPlanViolationCfg> gotPlans;
    PunishmentMap gotPunishments;
    QObject receiver;
    connect(&emitter, &Emitter::SgnRecords, &receiver,
            [&](const QList<ViolationRecord> &r) { gotRecords = r; }, Qt::QueuedConnection);
    connect(&emitter, &Emitter::SgnWarning, &receiver,
            [&](WarningRecord w, EditWarningTimeMode m) { gotWarning = w; gotMode = m; },
            Qt::QueuedConnection);
    connect(&emitter, &Emitter::SgnPlans, &receiver,
            [&](const QList<CPlanViolationCfg> &p) { gotPlans = p; }, Qt::QueuedConnection);
    connect(&emitter, &Emitter::SgnPunishments, &receiver,
            [&](const PunishmentMap &p) { gotPunishments = p; }, Qt::QueuedConnection);

    ViolationRecord record;
    record.wxid = QStringLiteral("w1");
    WarningRecord warning;
    warning.wxid = QStringLiteral("w2");
    CPlanViolationCfg plan;
    plan.SetPlanName(QStringLiteral("方案"));
    PunishmentCfg p;
    p.keywords = QStringLiteral("k");

    // Qt runs a functor given to invokeMethod in the context object's thread, so the signals are
    // emitted from the worker thread. The values are captured by copy so the lambda does not share
    // the test's locals.
    QMetaObject::invokeMethod(&emitter, [&, record, warning, plan, p] {
        emit emitter.SgnRecords({record});
        emit emitter.SgnWarning(warning, EditWarningDelete);
        emit emitter.SgnPlans({plan});
        emit emitter.SgnPunishments({{OnlyNotice, p}});
    });

    // QTRY_COMPARE spins the event loop until the last signal's value arrives. Events posted from
    // one thread to one receiver keep their order, so the earlier three have already been
    // delivered.
    QTRY_COMPARE(gotPunishments.value(OnlyNotice).keywords, QStringLiteral("k"));
    QCOMPARE(gotRecords.size(), 1);
    QCOMPARE(gotRecords.first().wxid, QStringLiteral("w1"));
    QCOMPARE(gotWarning.wxid, QStringLiteral("w2"));
    QCOMPARE(gotMode, EditWarningDelete);
    QCOMPARE(gotPlans.size(), 1);
    QCOMPARE(gotPlans.first().GetPlanName(), QStringLiteral("方案"));

    // Qt aborts when a QThread is destroyed while it is still running, so the thread is stopped
    // and joined before it goes out of scope.
    worker.quit();
    worker.wait();
}

QTEST_GUILESS_MAIN(TstModelValues)
#include "tst_modelvalues.moc"

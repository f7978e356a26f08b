/*
 * Tests the fourteen-integer violation-rule record: its reset values, its JSON form with sendSec
 * and msgCount nested under continue_msg, reading that form back as an object or as text, default
 * detection, mode lookup and per-field inequality. kFields lists the fields as member pointers in
 * a fixed order. Numbered gives each field its 1-based position as its value, so each number in
 * the expected JSON shows which field it came from. isDefault uses the same positions as row
 * values. The free toString overload lets QCOMPARE print whole records as compact JSON when a
 * comparison fails.
 */
#include "model/violationrulecfg.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

using Field = qint32 ViolationRuleCfg::*;

// All fourteen fields in their order.
const Field kFields[] = {
    &ViolationRuleCfg::qr_code_config,    &ViolationRuleCfg::share_card_config,
    &ViolationRuleCfg::video_config,      &ViolationRuleCfg::share_url_config,
    &ViolationRuleCfg::app_config,        &ViolationRuleCfg::file_config,
    &ViolationRuleCfg::favnote_config,    &ViolationRuleCfg::remove_msg_config,
    &ViolationRuleCfg::raw_msg_config,    &ViolationRuleCfg::remove_char_config,
    &ViolationRuleCfg::remove_char_num,   &ViolationRuleCfg::continue_config,
    &ViolationRuleCfg::sendSec,           &ViolationRuleCfg::msgCount,
};

// Writes the object with no whitespace so it can be compared as one string; QJsonObject keeps its
// keys sorted, which is why expected strings list the keys alphabetically.
QString Compact(const QJsonObject &obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// Field n of kFields gets value n, so qr_code_config is 1, remove_char_num is 11, sendSec is 13
// and msgCount is 14; none of these equals the reset values checked in defaults().
ViolationRuleCfg Numbered()
{
    ViolationRuleCfg r;
    int i = 1;
    for (Field f : kFields)
        r.*f = i++;
    return r;
}

} // namespace

// QtTest uses this overload in failure messages and frees the returned string with delete[], so it
// must be a qstrdup copy and not a pointer into a temporary.
char *toString(const ViolationRuleCfg &r)
{
    return qstrdup(Compact(r.ToJson()).toUtf8().constData());
}

class TstViolationRuleCfg : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void jsonForm();
    void jsonRoundTrip();
    void missingKeysReadZero();
    void continueMsg_data();
    void continueMsg();
    void readContinueMsgText_data();
    void readContinueMsgText();
    void isDefault_data();
    void isDefault();
    void usesMode();
    void inequalityPerField();
};

// Starting from Numbered means every value checked below can only have come from Reset.
void TstViolationRuleCfg::defaults()
{
    ViolationRuleCfg r = Numbered();
    r.Reset();
    QCOMPARE(r.raw_msg_config, 10);
    QCOMPARE(r.remove_char_num, 100);
    QCOMPARE(r.sendSec, 10);
    QCOMPARE(r.msgCount, 10);
    QCOMPARE(r.qr_code_config, 0);
    QCOMPARE(r.continue_config, 0);
    QVERIFY(r.IsDefault());
}

void TstViolationRuleCfg::jsonForm()
{
    // sendSec 13 and msgCount 14 appear only inside continue_msg, never as top-level keys.
    QCOMPARE(Compact(Numbered().ToJson()),
             QStringLiteral("{\"app_config\":5,\"continue_config\":12,"
                            "\"continue_msg\":{\"msgCount\":14,\"sendSec\":13},"
                            "\"favnote_config\":7,\"file_config\":6,\"qr_code_config\":1,"
                            "\"raw_msg_config\":9,\"remove_char_config\":10,\"remove_char_num\":11,"
                            "\"remove_msg_config\":8,\"share_card_config\":2,"
                            "\"share_url_config\":4,\"video_config\":3}"));
}

void TstViolationRuleCfg::jsonRoundTrip()
{
    QCOMPARE(ViolationRuleCfg::FromJson(Numbered().ToJson()), Numbered());
    // Some writers store the consecutive-message object as its text.
    QJsonObject obj = Numbered().ToJson();
    // Replaces the nested object with its text form; FromJson must accept either shape for
    // continue_msg and give the same record.
    obj.insert(QStringLiteral("continue_msg"), Numbered().ContinueMsgText());
    QCOMPARE(ViolationRuleCfg::FromJson(obj), Numbered());
}

void TstViolationRuleCfg::missingKeysReadZero()
{
    // Thresholds read 0, not their defaults, when the server leaves them out.
    const ViolationRuleCfg r = ViolationRuleCfg::FromJson(
        QJsonDocument::fromJson("{\"video_config\":2,\"raw_msg_config\":\"7\"}").object());
    QCOMPARE(r.video_config, 2);
    // raw_msg_config is given as the string "7" and still reads 0, so a value of the wrong JSON
    // type counts as missing.
    QCOMPARE(r.raw_msg_config, 0);
    QCOMPARE(r.remove_char_num, 0);
    QCOMPARE(r.sendSec, 0);
    QCOMPARE(r.msgCount, 0);
}

void TstViolationRuleCfg::continueMsg_data()
{
    QTest::addColumn<int>("sendSec");
    QTest::addColumn<int>("msgCount");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("columnText");

    // With both values 0 the object is empty and the text is the empty string rather than "{}"; a
    // zero count with a nonzero time still writes both keys.
    QTest::newRow("both 0") << 0 << 0 << "{}" << "";
    QTest::newRow("defaults") << 10 << 10 << "{\"msgCount\":10,\"sendSec\":10}"
                              << "{\"msgCount\":10,\"sendSec\":10}";
    QTest::newRow("only count 0") << 5 << 0 << "{\"msgCount\":0,\"sendSec\":5}"
                                  << "{\"msgCount\":0,\"sendSec\":5}";
}

void TstViolationRuleCfg::continueMsg()
{
    QFETCH(int, sendSec);
    QFETCH(int, msgCount);
    QFETCH(QString, json);
    QFETCH(QString, columnText);

    ViolationRuleCfg r;
    r.sendSec = sendSec;
    r.msgCount = msgCount;
    QCOMPARE(Compact(r.ContinueMsgJson()), json);
    QCOMPARE(r.ContinueMsgText(), columnText);

    ViolationRuleCfg back;
    // Each form is read back into a fresh record. The "both 0" row requires ReadContinueMsgText to
    // accept the empty string and return true.
    back.ReadContinueMsg(r.ContinueMsgJson());
    QCOMPARE(back.sendSec, sendSec);
    QCOMPARE(back.msgCount, msgCount);
    ViolationRuleCfg fromText;
    QVERIFY(fromText.ReadContinueMsgText(r.ContinueMsgText()));
    QCOMPARE(fromText.sendSec, sendSec);
    QCOMPARE(fromText.msgCount, msgCount);
}

void TstViolationRuleCfg::readContinueMsgText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("sendSec");
    QTest::addColumn<int>("msgCount");

    // Keys missing from valid text read 0. Unparsable text must return false, and the row expects
    // both fields to be 0 afterwards.
    QTest::newRow("empty object") << "{}" << true << 0 << 0;
    QTest::newRow("one key") << "{\"sendSec\":30}" << true << 30 << 0;
    QTest::newRow("garbage") << "x{" << false << 0 << 0;
}

void TstViolationRuleCfg::readContinueMsgText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, sendSec);
    QFETCH(int, msgCount);
    ViolationRuleCfg r;
    QCOMPARE(r.ReadContinueMsgText(text), ok);
    QCOMPARE(r.sendSec, sendSec);
    QCOMPARE(r.msgCount, msgCount);
}

void TstViolationRuleCfg::isDefault_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("expected");

    // Every kind switched on breaks the default test, except none.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11};
    // Row values are positions in kFields. 0 to 7, 9 and 11 are the on/off kinds; 8, 10, 12 and 13
    // are raw_msg_config, remove_char_num, sendSec and msgCount.
    for (int k : kinds)
        QTest::addRow("kind %d on", k) << k << 1 << false;
    // Thresholds: default or 0 pass, anything else fails.
    const int thresholds[] = {8, 10, 12, 13};
    // For example, the row "threshold 10 zero" sets remove_char_num to 0 and still expects
    // IsDefault to be true.
    for (int t : thresholds) {
        QTest::addRow("threshold %d zero", t) << t << 0 << true;
        QTest::addRow("threshold %d changed", t) << t << 7 << false;
    }
}

void TstViolationRuleCfg::isDefault()
{
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(bool, expected);
    ViolationRuleCfg r;
    // Only one field differs from a default-constructed record, so the result depends on that
    // field alone.
    r.*kFields[field] = value;
    QCOMPARE(r.IsDefault(), expected);
}

void TstViolationRuleCfg::usesMode()
{
    ViolationRuleCfg r;
    QVERIFY(!r.UsesMode(3));
    r.favnote_config = 3;
    QVERIFY(r.UsesMode(3));
    QVERIFY(!r.UsesMode(2));
    // Thresholds are not modes.
    r = ViolationRuleCfg();
    r.sendSec = 2;
    r.raw_msg_config = 2;
    // sendSec and raw_msg_config hold 2, yet UsesMode(2) stays false until a kind field such as
    // continue_config holds 2.
    QVERIFY(!r.UsesMode(2));
    r.continue_config = 2;
    QVERIFY(r.UsesMode(2));
}

void TstViolationRuleCfg::inequalityPerField()
{
    for (Field f : kFields) {
        ViolationRuleCfg r;
        // Each pass changes exactly one field, so != must detect a difference in any of the
        // fourteen.
        r.*f += 1;
        QVERIFY(r != ViolationRuleCfg());
    }
    // Also checks that != is false for equal records, not merely true for differing ones.
    QVERIFY(!(ViolationRuleCfg() != ViolationRuleCfg()));
}

// Runs under a QCoreApplication only, since no widget is involved.
QTEST_GUILESS_MAIN(TstViolationRuleCfg)
#include "tst_violationrulecfg.moc"

/*
 * Tests PunishmentCfg's two JSON forms and its parsing. ToServerJson and ToLocalText produce
 * per-mode outputs in which some modes blank their message texts. ReadJsonText resets the object
 * from parsed text, and IsEmpty and HasKeywordRule are also covered. Filled sets every field to a
 * non-default value so that each reset or dropped field becomes visible. Expected strings list
 * keys alphabetically because QJsonObject keeps its keys sorted.
 */
#include "model/punishmentcfg.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

PunishmentCfg Filled()
{
    PunishmentCfg p;
    p.open = true;
    p.keyword_open = true;
    p.nickname_open = false;
    p.warning_time = 4;
    p.keywords = QStringLiteral("广告\n加微信");
    p.nicknames = QStringLiteral("代理");
    p.warning = QStringLiteral("@[昵称] 因[原因]被警告");
    p.kickwords = QStringLiteral("[昵称] 已被移出");
    return p;
}

// Serialises the object in QJsonDocument's compact form with no whitespace, so the result can be
// compared as a plain string.
QString Compact(const QJsonObject &obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

} // namespace

// Readable failure output for QCOMPARE.
char *toString(const PunishmentCfg &p)
{
    // QTest calls this overload to print both sides when a QCOMPARE fails and frees the qstrdup'd
    // buffer itself. NoticeTimesRemove (mode 3) is a mode that keeps its texts, so every field
    // appears in the output.
    return qstrdup(Compact(p.ToServerJson(NoticeTimesRemove)).toUtf8().constData());
}

class TstPunishmentCfg : public QObject
{
    Q_OBJECT

private slots:
    void serverForm_data();
    void serverForm();
    void localForm_data();
    void localForm();
    void serverFormRoundTrip();
    void readText_data();
    void readText();
    void emptyTextKeepsValues();
    void isEmpty_data();
    void isEmpty();
    void hasKeywordRule_data();
    void hasKeywordRule();
};

// Modes 1 and 5 blank warning and kickwords and write warning_time as an empty string, while modes
// 2 to 4 keep all three. The keyword fields in head are the same for every mode.
void TstPunishmentCfg::serverForm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral(
        "{\"keyword_open\":true,\"keywords\":\"广告\\n加微信\",");
    const QString withTexts = QStringLiteral(
        "\"kickwords\":\"[昵称] 已被移出\",\"nickname_open\":false,\"nicknames\":\"代理\","
        "\"open\":true,\"warning\":\"@[昵称] 因[原因]被警告\",\"warning_time\":4}");
    const QString blanked = QStringLiteral(
        "\"kickwords\":\"\",\"nickname_open\":false,\"nicknames\":\"代理\","
        "\"open\":true,\"warning\":\"\",\"warning_time\":\"\"}");
    QTest::newRow("1 blanks texts") << 1 << head + blanked;
    QTest::newRow("2 keeps texts") << 2 << head + withTexts;
    QTest::newRow("3 keeps texts") << 3 << head + withTexts;
    QTest::newRow("4 keeps texts") << 4 << head + withTexts;
    QTest::newRow("5 blanks texts") << 5 << head + blanked;
}

void TstPunishmentCfg::serverForm()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(Compact(Filled().ToServerJson(RemoveMemberType(mode))), expected);
}

// The local form never writes kickwords. Mode 1 blanks warning and warning_time, while modes 2 to
// 4 keep them.
void TstPunishmentCfg::localForm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral(
        "{\"keyword_open\":true,\"keywords\":\"广告\\n加微信\",\"nickname_open\":false,"
        "\"nicknames\":\"代理\",\"open\":true,");
    QTest::newRow("1") << 1 << head + QStringLiteral("\"warning\":\"\",\"warning_time\":\"\"}");
    const QString texts = QStringLiteral("\"warning\":\"@[昵称] 因[原因]被警告\",\"warning_time\":4}");
    QTest::newRow("2") << 2 << head + texts;
    QTest::newRow("3") << 3 << head + texts;
    QTest::newRow("4") << 4 << head + texts;
}

void TstPunishmentCfg::localForm()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(Filled().ToLocalText(RemoveMemberType(mode)), expected);
}

void TstPunishmentCfg::serverFormRoundTrip()
{
    const PunishmentCfg p = Filled();
    PunishmentCfg back;
    // Mode 3 keeps every field on the wire, so reading it back restores an equal object.
    QVERIFY(back.ReadJsonText(Compact(p.ToServerJson(NoticeTimesRemove))));
    QCOMPARE(back, p);

    // Mode 1 loses its texts on the wire, and its warning count reads 0.
    QVERIFY(back.ReadJsonText(Compact(p.ToServerJson(OnlyRemove))));
    QVERIFY(back.warning.isEmpty());
    QVERIFY(back.kickwords.isEmpty());
    QCOMPARE(back.warning_time, 0);
    QCOMPARE(back.keywords, p.keywords);
}

// The baseline zero comes from an empty object, with every switch off, every text empty and
// warning_time 0. Non-object text returns false yet still leaves the object equal to zero, and an
// object resets every key it lacks. A value of the wrong JSON type, such as the string "5" or 2.5,
// falls back to the default.
void TstPunishmentCfg::readText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<PunishmentCfg>("expected");

    const PunishmentCfg zero = PunishmentCfg::FromJson(QJsonObject());
    QTest::newRow("not json") << QStringLiteral("garbage") << false << zero;
    QTest::newRow("array") << QStringLiteral("[1,2]") << false << zero;
    QTest::newRow("whitespace") << QStringLiteral("  ") << false << zero;
    QTest::newRow("empty object") << QStringLiteral("{}") << true << zero;

    PunishmentCfg onlyOpen = zero;
    onlyOpen.open = true;
    QTest::newRow("missing keys are off/empty/0")
        << QStringLiteral("{\"open\":true}") << true << onlyOpen;

    PunishmentCfg textCount = zero;
    textCount.warning = QStringLiteral("w");
    QTest::newRow("warning_time as string")
        << QStringLiteral("{\"warning\":\"w\",\"warning_time\":\"5\"}") << true << textCount;

    PunishmentCfg wrongTypes = zero;
    QTest::newRow("wrong value types")
        << QStringLiteral("{\"open\":1,\"keywords\":3,\"warning_time\":2.5}") << true << wrongTypes;

    // The carriage return and newline in nicknames are kept exactly as written.
    PunishmentCfg local = zero;
    local.nickname_open = true;
    local.nicknames = QStringLiteral("a\r\nb");
    local.warning_time = 2;
    QTest::newRow("local form without kickwords")
        << QStringLiteral("{\"nickname_open\":true,\"nicknames\":\"a\\r\\nb\",\"warning_time\":2}")
        << true << local;
}

void TstPunishmentCfg::readText()
{
    QFETCH(QString, text);
    QFETCH(bool, isObject);
    QFETCH(PunishmentCfg, expected);
    QCOMPARE(PunishmentCfg::FromJson(QJsonObject()).warning_time, 0);

    // Starting from Filled rather than a default object makes each expected reset observable.
    PunishmentCfg p = Filled();
    QCOMPARE(p.ReadJsonText(text), isObject);
    QCOMPARE(p, expected);
}

void TstPunishmentCfg::emptyTextKeepsValues()
{
    PunishmentCfg p = Filled();
    // A null string returns true and changes nothing, unlike whitespace-only text, which returns
    // false and resets every field.
    QVERIFY(p.ReadJsonText(QString()));
    QCOMPARE(p, Filled());
}

void TstPunishmentCfg::isEmpty_data()
{
    QTest::addColumn<PunishmentCfg>("cfg");
    QTest::addColumn<bool>("empty");

    // The warning_time rows build on the same object; it is reset before each later row.
    PunishmentCfg p;
    QTest::newRow("default") << p << true;
    p.warning_time = 0;
    QTest::newRow("warning_time 0") << p << true;
    p.warning_time = 5;
    QTest::newRow("warning_time 5") << p << false;
    p = PunishmentCfg();
    p.nickname_open = true;
    QTest::newRow("switch on") << p << false;
    p = PunishmentCfg();
    p.kickwords = QStringLiteral("x");
    QTest::newRow("kick text") << p << false;
}

void TstPunishmentCfg::isEmpty()
{
    QFETCH(PunishmentCfg, cfg);
    QFETCH(bool, empty);
    QCOMPARE(cfg.IsEmpty(), empty);
}

// A rule needs its switch on and its own text non-empty. Text of the other kind does not count, so
// keywords on with only nicknames filled gives false.
void TstPunishmentCfg::hasKeywordRule_data()
{
    QTest::addColumn<bool>("keywordOpen");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("nicknameOpen");
    QTest::addColumn<QString>("nicknames");
    QTest::addColumn<bool>("expected");

    QTest::newRow("keywords on") << true << "k" << false << "" << true;
    QTest::newRow("keywords on but empty") << true << "" << false << "n" << false;
    QTest::newRow("keywords off") << false << "k" << false << "n" << false;
    QTest::newRow("nicknames on") << false << "" << true << "n" << true;
    QTest::newRow("nicknames on but empty") << false << "k" << true << "" << false;
}

void TstPunishmentCfg::hasKeywordRule()
{
    QFETCH(bool, keywordOpen);
    QFETCH(QString, keywords);
    QFETCH(bool, nicknameOpen);
    QFETCH(QString, nicknames);
    QFETCH(bool, expected);
    PunishmentCfg p;
    p.keyword_open = keywordOpen;
    p.keywords = keywords;
    p.nickname_open = nicknameOpen;
    p.nicknames = nicknames;
    QCOMPARE(p.HasKeywordRule(), expected);
}

QTEST_GUILESS_MAIN(TstPunishmentCfg)
#include "tst_punishmentcfg.moc"

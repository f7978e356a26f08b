// qka-host replay, end to end: scenario files in, journal out, compared line by line; the
// embedded server and a separate qka-server; scenarios that must be refused.
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
struct Run
{
    int exitCode = -1;
    QList<QJsonObject> journal;
    QList<QJsonObject> records;
    QJsonObject stats;
    QByteArray out;
    QString err;
};

QString binary(const QString &relative)
{
    return QDir(qEnvironmentVariable("QKA_BINARY_DIR")).filePath(relative);
}

QString scenario(const QString &name)
{
    return QDir(qEnvironmentVariable("QKA_SOURCE_DIR")).filePath(QStringLiteral("tests/hostapp/scenarios/") + name);
}

QList<QJsonObject> jsonLines(const QByteArray &text, bool *ok)
{
    QList<QJsonObject> lines;
    *ok = true;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            *ok = false;
        lines.append(doc.object());
    }
    return lines;
}

Run host(const QStringList &args)
{
    Run run;
    QProcess process;
    process.setProgram(binary(QStringLiteral("hostapp/qka-host")));
    process.setArguments(args);
    process.start();
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("qka-host did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    bool ok = false;
    const QList<QJsonObject> lines = jsonLines(run.out, &ok);
    for (const QJsonObject &line : lines) {
        if (line.contains(QStringLiteral("violation")))
            run.records.append(line.value(QStringLiteral("violation")).toObject());
        else if (line.contains(QStringLiteral("stats")))
            run.stats = line.value(QStringLiteral("stats")).toObject();
        else
            run.journal.append(line);
    }
    if (!ok)
        run.exitCode = -2;
    return run;
}

Run replay(const QStringList &args)
{
    return host(QStringList{QStringLiteral("replay")} + args);
}

QList<QJsonObject> expectedJournal(const QString &name)
{
    QFile file(scenario(name + QStringLiteral(".expected.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    return jsonLines(file.readAll(), &ok);
}

// The fields of a stored violation that a scenario decides (ids and times are the server's).
QString recordKey(const QJsonObject &r)
{
    return QStringLiteral("%1 %2 %3 reason=%4 times=%5 counted=%6 kick=%7")
        .arg(r.value("plan_name").toString(), r.value("room_id").toString(), r.value("violation_wxid").toString())
        .arg(r.value("violation_reason").toInt())
        .arg(r.value("violation_times").toInt())
        .arg(r.value("is_count_violation_times").toInt())
        .arg(r.value("is_kick").toInt());
}

void bump(QJsonObject *object, const QString &key)
{
    object->insert(key, object->value(key).toInt() + 1);
}

// What --stats must print, counted from the records: categories, reasons, rooms, local days and
// the members with most records that are neither trial verdicts nor mistaken.
QJsonObject statsOfRecords(const QList<QJsonObject> &records)
{
    QJsonObject stats{{"total", 0}, {"removed", 0}, {"warned", 0}, {"recorded", 0},
                      {"failed", 0}, {"trial", 0},  {"mistaken", 0}};
    QJsonObject byReason, byRoom, byDay;
    QMap<QPair<QString, QString>, QPair<int, QString>> members; // (wxid, room) -> count, nickname
    for (const QJsonObject &r : records) {
        QString category = r.value("is_kick").toInt() == 2 ? "recorded" : "removed";
        if (r.value("is_trial").toInt() == 1)
            category = "trial";
        else if (r.value("mistaken").toInt() == 1)
            category = "mistaken";
        else if (r.value("kick_status").toInt() == 2)
            category = "failed";
        else if (r.value("is_kick").toInt() == 0)
            category = "warned";
        bump(&stats, "total");
        bump(&stats, category);
        bump(&byReason, QString::number(r.value("violation_reason").toInt()));
        bump(&byRoom, r.value("room_id").toString());
        bump(&byDay, QDateTime::fromSecsSinceEpoch(qint64(r.value("ctime").toDouble())).date().toString("yyyy-MM-dd"));
        if (category != "trial" && category != "mistaken") {
            auto &member = members[{r.value("violation_wxid").toString(), r.value("room_id").toString()}];
            ++member.first;
            member.second = r.value("nickname").toString();
        }
    }
    QList<QPair<int, QPair<QString, QString>>> ranked;
    for (auto it = members.begin(); it != members.end(); ++it)
        ranked.append({-it.value().first, it.key()});
    std::sort(ranked.begin(), ranked.end());
    QJsonArray top;
    for (const auto &entry : ranked.mid(0, 10)) {
        top.append(QJsonObject{{"wxid", entry.second.first}, {"room_id", entry.second.second},
                               {"nickname", members.value(entry.second).second}, {"count", -entry.first}});
    }
    stats.insert("by_reason", byReason);
    stats.insert("by_room", byRoom);
    stats.insert("by_day", byDay);
    stats.insert("top_members", top);
    return stats;
}

void compareJournals(const QList<QJsonObject> &actual, const QList<QJsonObject> &expected)
{
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        QVERIFY2(actual.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("line %1:\n  got      %2\n  expected %3")
                                .arg(i)
                                .arg(QString::fromUtf8(QJsonDocument(actual.at(i)).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(expected.at(i)).toJson(QJsonDocument::Compact)))));
    }
    QCOMPARE(actual.size(), expected.size());
}
}

class TestReplay : public QObject
{
    Q_OBJECT
private slots:
    void journal_data();
    void journal();
    void records_data();
    void records();
    void statsAgreeWithRecords_data();
    void statsAgreeWithRecords();
    void optionsOffChangeNothing();
    void evidenceAndTrialInRecords_data();
    void evidenceAndTrialInRecords();
    void crossRoomRecords();
    void pictureTextRecords();
    void externalServer();
    void refusedScenarios_data();
    void refusedScenarios();
    void usage_data();
    void usage();
};

void TestReplay::journal_data()
{
    // The journals are the longest part: CTest runs them beside the rest (tst_replay_journals).
    if (qEnvironmentVariableIsSet("QKA_REPLAY_WITHOUT_JOURNALS"))
        QSKIP("run beside the rest, as tst_replay_journals");
    QTest::addColumn<QString>("name");
    // A friend's command: only the room's manager or a white-listed friend is obeyed, the first
    // line only, never against a white-listed member; the same text in a room is no command.
    QTest::newRow("remote command") << QStringLiteral("remote_command");
    // Keyword in warn-N-times mode: two warnings, then removal with the kick text.
    QTest::newRow("warn then remove") << QStringLiteral("warn_then_remove");
    // A blacklisted joiner is removed; a new room joins the automatic plan and its QR picture
    // is punished there, a plain picture is not.
    QTest::newRow("new room and blacklist") << QStringLiteral("new_room_blacklist");
    // Record-only plan: every violation kind is stored, nothing is done in the room.
    QTest::newRow("evidence of every kind") << QStringLiteral("options_evidence");
    // A plan on trial acts on nothing; with managers exempt, a manager of a live plan's room is
    // left alone while an ordinary member is removed.
    QTest::newRow("trial plan, exempt managers") << QStringLiteral("options_trial_exempt");
    // The same with both off: the plan enforces (warns once, then removes) and managers are
    // punished like everyone else.
    QTest::newRow("trial off, managers not exempt") << QStringLiteral("options_trial_exempt_off");
    // QR codes of white-listed hosts pass only with the option on; CRLF white-list lines match,
    // appids match whole, and a mention of everyone removes nobody.
    QTest::newRow("QR white list on") << QStringLiteral("options_qr_white");
    QTest::newRow("QR white list off") << QStringLiteral("options_qr_white_off");
    // Three joins form a wave (one log line and tip); a newcomer's link and card are removed by
    // the newcomers' mode while an older member's link is only recorded; a burst's third
    // message with a forbidden word gets the keyword's removal.
    QTest::newRow("newcomers, waves, strictest") << QStringLiteral("options_newcomers");
    // The same with the options absent: no wave, the links only recorded, the burst warns.
    QTest::newRow("newcomers, waves, strictest off") << QStringLiteral("options_newcomers_off");
    // The same text (after normalisation), picture (a smaller copy) and card in two rooms of the
    // plan: removed in both, and in a third room once posted there; a room of a plan without the
    // option, short texts and a link outside the window count for nothing.
    QTest::newRow("same content across rooms") << QStringLiteral("options_cross_room");
}

// Options set to their defaults give exactly the journal of the scenario without them.
void TestReplay::optionsOffChangeNothing()
{
    const Run run = replay({scenario(QStringLiteral("options_off.json"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    compareJournals(run.journal, expectedJournal(QStringLiteral("warn_then_remove")));
}

// What triggered each violation travels to the server and back; trial verdicts are marked.
void TestReplay::evidenceAndTrialInRecords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("evidence") << QStringLiteral("options_evidence")
                              << QStringList{"wxid_kw {\"keyword\":\"加微信\"}",
                                             "wxid_nick {\"keyword\":\"代理\"}",
                                             "wxid_link {\"host\":\"deals.example.net\"}",
                                             "wxid_app {\"appid\":\"wx0123456789abcdef\"}",
                                             "wxid_card {\"account\":\"wxid_seller2024\"}",
                                             "wxid_rows {\"rows\":5}",
                                             "wxid_chars {\"chars\":63}",
                                             "wxid_burst {\"count\":3,\"window_s\":10}",
                                             "wxid_qr {\"qr_text\":\"https://evil.example.net/x?id=7\"}"};
    QTest::newRow("trial") << QStringLiteral("options_trial_exempt")
                           << QStringList{"wxid_u1 {\"keyword\":\"加微信\"} trial=3 times=0 counted=0",
                                          "wxid_u1 {\"keyword\":\"加微信\"} trial=3 times=0 counted=0",
                                          "wxid_u1 {\"keyword\":\"加微信\"} trial=3 times=0 counted=0",
                                          "wxid_u2 {\"keyword\":\"广告\"} trial=1 times=0 counted=0",
                                          "wxid_u3 {\"keyword\":\"广告\"}"};
    // The join is fed at once; the messages come 90.9 s and more after the start.
    QTest::newRow("newcomers") << QStringLiteral("options_newcomers")
                               << QStringList{"wxid_talk {\"also\":[9],\"keyword\":\"加微信\"}",
                                              "wxid_n1 {\"host\":\"ads.example.net\",\"newcomer_s\":90}",
                                              "wxid_old {\"host\":\"ads.example.net\"}",
                                              "wxid_n3 {\"account\":\"wxid_seller2024\",\"newcomer_s\":91}"};
}

void TestReplay::evidenceAndTrialInRecords()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const Run run = replay({scenario(name + QStringLiteral(".json")), QStringLiteral("--records")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList actual;
    for (const QJsonObject &r : run.records) {
        QString line = r.value("violation_wxid").toString() + QLatin1Char(' ')
            + QString::fromUtf8(QJsonDocument(r.value("evidence").toObject()).toJson(QJsonDocument::Compact));
        if (r.value("is_trial").toInt() == 1)
            line += QStringLiteral(" trial=%1 times=%2 counted=%3")
                        .arg(r.value("would_punish").toInt())
                        .arg(r.value("violation_times").toInt())
                        .arg(r.value("is_count_violation_times").toInt());
        actual.append(line);
    }
    QCOMPARE(actual, expected);
}

// Each room's record carries how many rooms saw the content and the content; the rooms' records
// reach the server in no fixed order.
void TestReplay::crossRoomRecords()
{
    const Run run = replay({scenario(QStringLiteral("options_cross_room.json")), QStringLiteral("--records")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList actual;
    for (const QJsonObject &r : run.records)
        actual << QStringLiteral("%1 %2 %3 %4")
                      .arg(r.value("violation_wxid").toString(), r.value("room_id").toString())
                      .arg(r.value("violation_reason").toInt())
                      .arg(QString::fromUtf8(QJsonDocument(r.value("evidence").toObject()).toJson(QJsonDocument::Compact)));
    actual.sort();
    const QString text = QStringLiteral("{\"content\":\"加我微信abc123领取优惠\",\"rooms\":%1}");
    const QString card = QStringLiteral("{\"content\":\"wxid_seller2024\",\"rooms\":2}");
    QCOMPARE(actual.size(), 7);
    QCOMPARE(actual.filter("wxid_spam"), (QStringList{"wxid_spam 40001@chatroom 14 " + text.arg(2),
                                                      "wxid_spam 40002@chatroom 14 " + text.arg(2),
                                                      "wxid_spam 40003@chatroom 14 " + text.arg(3)}));
    QCOMPARE(actual.filter("wxid_card"),
             (QStringList{"wxid_card 40002@chatroom 14 " + card, "wxid_card 40003@chatroom 14 " + card}));
    const QStringList pictures = actual.filter("wxid_pic");
    QCOMPARE(pictures.size(), 2);
    QVERIFY2(pictures.at(0).startsWith("wxid_pic 40001@chatroom 14 {\"content\":\""), qPrintable(pictures.at(0)));
    QVERIFY(pictures.at(1).startsWith("wxid_pic 40003@chatroom 14 "));
}

// Posters read for text: one with a message keyword removes its member (also when its file comes
// later), a harmless poster, a photo, a poster with a nickname keyword, the white list and an
// exempt manager do not; a plan on trial records, a plan without the option does nothing. The
// records carry the keyword and the text as read, which holds the keyword once its white space is
// gone. Reading runs at idle CPU priority with a budget: CTest runs this alone
// (tst_replay_pictures).
void TestReplay::pictureTextRecords()
{
    if (!qEnvironmentVariableIsSet("QKA_REPLAY_PICTURES"))
        QSKIP("run alone, as tst_replay_pictures");
    const Run run = replay({scenario(QStringLiteral("ocr_posters.json")), QStringLiteral("--records")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    compareJournals(run.journal, expectedJournal(QStringLiteral("ocr_posters")));
    QStringList actual;
    for (const QJsonObject &r : run.records) {
        const QJsonObject evidence = r.value("evidence").toObject();
        const QString read = evidence.value("ocr_text").toString();
        QString flat = read;
        flat.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(flat.contains(evidence.value("keyword").toString()) && read.size() <= 512, qPrintable(read));
        actual << QStringLiteral("%1 %2 %3 trial=%4")
                      .arg(r.value("violation_wxid").toString(), evidence.value("keyword").toString())
                      .arg(r.value("violation_reason").toInt())
                      .arg(r.value("would_punish").toInt());
    }
    QCOMPARE(actual, (QStringList{"wxid_u1 加微信 1 trial=0", "wxid_u3 加微信 1 trial=0", "wxid_u4 加微信 1 trial=1"}));
}

void TestReplay::journal()
{
    QFETCH(QString, name);
    const Run run = replay({scenario(name + QStringLiteral(".json"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QJsonObject> expected = expectedJournal(name);
    QVERIFY(!expected.isEmpty());
    compareJournals(run.journal, expected);
    QVERIFY(run.records.isEmpty());
}

void TestReplay::records_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("warn then remove")
        << QStringLiteral("warn_then_remove")
        << QStringList{"Keywords 10001@chatroom wxid_u1 reason=1 times=1 counted=1 kick=0",
                       "Keywords 10001@chatroom wxid_u1 reason=1 times=2 counted=1 kick=0",
                       "Keywords 10001@chatroom wxid_u1 reason=1 times=3 counted=1 kick=0"};
    QTest::newRow("new room and blacklist")
        << QStringLiteral("new_room_blacklist")
        << QStringList{"Pictures 10003@chatroom wxid_zed reason=3 times=0 counted=0 kick=1"};
    QTest::newRow("remote command") << QStringLiteral("remote_command") << QStringList();
}

void TestReplay::records()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const Run run = replay({scenario(name + QStringLiteral(".json")), QStringLiteral("--records")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    compareJournals(run.journal, expectedJournal(name));
    QStringList actual;
    for (const QJsonObject &record : run.records)
        actual.append(recordKey(record));
    QCOMPARE(actual, expected);
}

void TestReplay::statsAgreeWithRecords_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("trial verdicts beside a removal") << QStringLiteral("options_trial_exempt");
    QTest::newRow("removals beside a recorded violation") << QStringLiteral("options_newcomers");
}

void TestReplay::statsAgreeWithRecords()
{
    QFETCH(QString, name);
    const Run run = replay({scenario(name + QStringLiteral(".json")), QStringLiteral("--records"), QStringLiteral("--stats")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    compareJournals(run.journal, expectedJournal(name));
    QVERIFY(!run.records.isEmpty());
    QVERIFY(run.out.trimmed().endsWith('}') && run.out.trimmed().split('\n').last().startsWith("{\"stats\""));
    QCOMPARE(run.stats, statsOfRecords(run.records));
}

void TestReplay::externalServer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("server.db"));
    QProcess account;
    account.start(binary(QStringLiteral("server/qka-server")),
                  {QStringLiteral("account"), QStringLiteral("add"), QStringLiteral("wxid_admin"), QStringLiteral("--db"), db});
    QVERIFY(account.waitForFinished(30000));
    QCOMPARE(account.exitCode(), 0);
    const QJsonObject credentials = QJsonDocument::fromJson(account.readAllStandardOutput().trimmed()).object();
    QVERIFY(!credentials.value("token").toString().isEmpty());

    QProcess server;
    server.start(binary(QStringLiteral("server/qka-server")), {QStringLiteral("serve"), QStringLiteral("--db"), db});
    QVERIFY(server.waitForStarted());
    QString url;
    const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            server.waitForReadyRead(100);
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(server.peek(4096)));
            if (m.hasMatch())
                url = m.captured(1);
            return !url.isEmpty();
        }(),
        30000);

    const Run run = replay({scenario(QStringLiteral("remote_command.json")), QStringLiteral("--server"), url,
                            QStringLiteral("--token"), credentials.value("token").toString(), QStringLiteral("--key"),
                            credentials.value("key").toString(), QStringLiteral("--records")});
    server.terminate();
    server.waitForFinished(10000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    compareJournals(run.journal, expectedJournal(QStringLiteral("remote_command")));
    QVERIFY(run.records.isEmpty());
}

void TestReplay::refusedScenarios_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("where"); // empty: accepted

    const QByteArray head = R"({"account": {"wxid": "wxid_admin", "nickname": "Admin"},
        "rooms": [{"id": "r1", "name": "R", "owner": "wxid_admin",
                   "members": [{"wxid": "wxid_admin"}, {"wxid": "wxid_u1", "nickname": "U1"}]}],)";
    QTest::newRow("not JSON") << QByteArray("{\"account\": ") << QStringLiteral("not JSON");
    QTest::newRow("no account") << QByteArray(R"({"rooms": [], "events": []})") << QStringLiteral("account");
    QTest::newRow("no events") << head + R"("plans": []})" << QStringLiteral("events");
    QTest::newRow("unknown kind") << head + R"("events": [{"kind": "text", "room": "r1", "from": "wxid_u1", "text": "x"},
                                                {"kind": "shout", "room": "r1"}]})"
                                  << QStringLiteral("events[1].kind");
    QTest::newRow("missing kind") << head + R"("events": [{"room": "r1"}]})" << QStringLiteral("events[0].kind");
    QTest::newRow("no such room") << head + R"("events": [{"kind": "text", "room": "r9", "from": "wxid_u1", "text": "x"}]})"
                                  << QStringLiteral("events[0].room");
    QTest::newRow("sender not a member")
        << head + R"("events": [{"kind": "text", "room": "r1", "from": "wxid_x", "text": "x"}]})" << QStringLiteral("events[0].from");
    QTest::newRow("sender left before")
        << head + R"("events": [{"kind": "leave", "room": "r1", "members": ["wxid_u1"]},
                                {"kind": "wait", "ms": 1},
                                {"kind": "text", "room": "r1", "from": "wxid_u1", "text": "x"}]})"
        << QStringLiteral("events[2].from");
    QTest::newRow("text missing") << head + R"("events": [{"kind": "text", "room": "r1", "from": "wxid_u1"}]})"
                                  << QStringLiteral("events[0].text");
    QTest::newRow("picture missing")
        << head + R"("events": [{"kind": "image", "room": "r1", "from": "wxid_u1", "file": "nowhere.png"}]})"
        << QStringLiteral("events[0].file");
    QTest::newRow("negative time") << head + R"("events": [{"at": -5, "kind": "wait", "ms": 1}]})" << QStringLiteral("events[0].at");
    QTest::newRow("wait without ms") << head + R"("events": [{"kind": "wait"}]})" << QStringLiteral("events[0].ms");
    QTest::newRow("automatic plan unknown")
        << head + R"("plans": [{"name": "P"}], "global_setting": {"AutoAddPlanID": "@Q"}, "events": []})"
        << QStringLiteral("global_setting.AutoAddPlanID");
    QTest::newRow("new room twice")
        << head + R"("events": [{"kind": "new_room", "room": {"id": "r1", "name": "again", "members": []}}]})"
        << QStringLiteral("events[0].room.id");
    // Plan bodies and the setting are checked here, not by the server while seeding.
    QTest::newRow("plan keywords not text")
        << head + R"("plans": [{"name": "P", "room_wxids": "r1", "only_notice": {"keywords": 5}}], "events": []})"
        << QStringLiteral("plans[0].only_notice.keywords");
    QTest::newRow("plan punishment not an object")
        << head + R"("plans": [{"name": "P", "only_move": []}], "events": []})" << QStringLiteral("plans[0].only_move");
    QTest::newRow("plan with a join wave of one")
        << head + R"("plans": [{"name": "P", "newcomer_hours": 24, "join_wave_count": 1}], "events": []})"
        << QStringLiteral("plans[0].join_wave_count");
    QTest::newRow("plan rule as text")
        << head + R"("plans": [{"name": "P"}, {"name": "Q", "qr_code_config": "1"}], "events": []})"
        << QStringLiteral("plans[1].qr_code_config");
    QTest::newRow("flood window fraction")
        << head + R"("plans": [{"name": "P", "continue_msg": {"sendSec": 1.5}}], "events": []})"
        << QStringLiteral("plans[0].continue_msg.sendSec");
    QTest::newRow("switch as text")
        << head + R"("plans": [{"name": "P", "notice_times_remove": {"open": "yes"}}], "events": []})"
        << QStringLiteral("plans[0].notice_times_remove.open");
    QTest::newRow("trial not a flag")
        << head + R"("plans": [{"name": "P", "trial": 2}], "events": []})" << QStringLiteral("plans[0].trial");
    QTest::newRow("plan name too long")
        << head + R"("plans": [{"name": ")" + QByteArray(101, 'n') + R"("}], "events": []})" << QStringLiteral("plans[0].name");
    QTest::newRow("setting flag as text")
        << head + R"("global_setting": {"is_insert_black": "yes"}, "events": []})"
        << QStringLiteral("global_setting.is_insert_black");
    QTest::newRow("plan with every field typed right")
        << head + R"("plans": [{"name": "P", "room_wxids": "r1", "only_notice": {"open": 1, "keywords": "a\nb",
                      "warning_time": "3"}, "notice_times_remove": {"open": true, "warning_time": 2},
                      "qr_code_config": 1, "continue_msg": {"sendSec": 10, "msgCount": 5}, "trial": 0, "warning_days": 7}],
                      "global_setting": {"is_insert_black": 1, "url_white": "a.com", "AutoAddPlanID": "@P"}, "events": []})"
        << QString();
    // Account and room folders take a bounded name for any id, however long or foreign.
    const QByteArray longId = "wxid_" + QString(123, QChar(0x7fa4)).toUtf8();
    const QByteArray longRoom = QByteArray(400, 'r') + "@chatroom";
    QTest::newRow("very long ids")
        << R"({"account": {"wxid": ")" + longId + R"(", "nickname": "Admin"},
              "rooms": [{"id": ")" + longRoom + R"(", "name": "R", "owner": ")" + longId + R"(",
                         "members": [{"wxid": ")" + longId + R"("}, {"wxid": "wxid_u1", "nickname": "U1"}]}],
              "plans": [{"name": "P", "room_wxids": ")" + longRoom + R"(",
                         "only_notice": {"open": true, "keyword_open": true, "keywords": "bad", "warning": "no"}}],
              "events": [{"kind": "text", "room": ")" + longRoom + R"(", "from": "wxid_u1", "text": "hi"}]})"
        << QString();
    QTest::newRow("account id the server refuses")
        << R"({"account": {"wxid": ")" + QByteArray(129, 'w') + R"("}, "rooms": [], "events": []})"
        << QStringLiteral("account.wxid");
    QTest::newRow("joined member may speak, unknown keys ignored")
        << head + R"("colour": "blue", "events": [{"kind": "join", "room": "r1", "members": [{"wxid": "wxid_n"}], "why": 1},
                                                   {"kind": "text", "room": "r1", "from": "wxid_n", "text": "hi"},
                                                   {"kind": "private", "from": "wxid_stranger", "text": "hi"}]})"
        << QString();
}

void TestReplay::refusedScenarios()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scenario.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();

    const Run run = replay({path, QStringLiteral("--quiet-ms"), QStringLiteral("100")});
    if (where.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.journal.size(), 1); // the start of work only
        return;
    }
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(path), qPrintable(run.err));
    QVERIFY2(run.err.contains(where), qPrintable(run.err));
}

// The command line is read once for both commands: a mistake is refused alike by replay and
// the window, before anything starts.
void TestReplay::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString demo = scenario(QStringLiteral("remote_command.json"));
    const QString together = QStringLiteral("--server, --token and --key go together");
    QTest::newRow("no command") << QStringList() << QStringLiteral("unknown or missing command");
    QTest::newRow("unknown command") << QStringList{"play", demo} << QStringLiteral("unknown or missing command");
    QTest::newRow("no scenario") << QStringList{"replay"} << QStringLiteral("exactly one scenario file");
    QTest::newRow("two scenarios") << QStringList{"replay", "a.json", "b.json"}
                                   << QStringLiteral("exactly one scenario file");
    QTest::newRow("server without key")
        << QStringList{"replay", demo, "--server", "http://127.0.0.1:1", "--token", "t"} << together;
    QTest::newRow("key without server") << QStringList{"replay", demo, "--key", "k"} << together;
    QTest::newRow("bad quiet time") << QStringList{"replay", demo, "--quiet-ms", "soon"}
                                    << QStringLiteral("--quiet-ms needs a whole number of at least 0");
    QTest::newRow("negative settle time") << QStringList{"replay", demo, "--settle-ms=-1"}
                                          << QStringLiteral("--settle-ms needs a whole number of at least 0");
    QTest::newRow("window option") << QStringList{"replay", demo, "--fresh"}
                                   << QStringLiteral("--fresh belongs to gui, not to replay");
    QTest::newRow("gui: server without token")
        << QStringList{"gui", demo, "--server", "http://127.0.0.1:1", "--key", "k"} << together;
    QTest::newRow("gui: bad settle time") << QStringList{"gui", demo, "--settle-ms", "x"}
                                          << QStringLiteral("--settle-ms needs a whole number of at least 0");
    QTest::newRow("gui: two scenarios") << QStringList{"gui", "a.json", "b.json"}
                                        << QStringLiteral("gui takes at most one scenario file");
}

void TestReplay::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run run = host(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"

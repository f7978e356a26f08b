// Reading the server's violation entries into records: the texts the records view shows for
// evidence and trial verdicts, and entries of servers that do not send them.
#include "http/violationrecordentry.h"
#include "model/violationreason.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

class TstViolationEntries : public QObject
{
    Q_OBJECT
private slots:
    void detail_data();
    void detail();
    void detailMarksReports();
    void summaryMarksTrials();
};

void TstViolationEntries::detail_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("trial");
    QTest::addColumn<int>("wouldPunish");
    const auto entry = [](int reason, int state, QJsonObject extra) {
        extra.insert(QStringLiteral("violation_wxid"), QStringLiteral("wxid_a"));
        extra.insert(QStringLiteral("violation_reason"), reason);
        extra.insert(QStringLiteral("state"), state);
        extra.insert(QStringLiteral("ctime"), QStringLiteral("1765000000"));
        return extra;
    };
    QTest::newRow("older server, no evidence")
        << entry(ViolationReason::MsgKeyword, 1, {}) << QStringLiteral("因【消息包含违规词语】被踢出") << 0 << 0;
    QTest::newRow("keyword evidence")
        << entry(ViolationReason::MsgKeyword, 1, {{"evidence", QJsonObject{{"keyword", "加微信"}}}})
        << QStringLiteral("因【消息包含违规词语】被踢出（关键词：加微信）") << 0 << 0;
    QTest::newRow("burst evidence")
        << entry(ViolationReason::Consecutive, 2, {{"evidence", QJsonObject{{"count", 5}, {"window_s", 10}}}})
        << QStringLiteral("因【连续发送消息】被警告（10秒内5条）") << 0 << 0;
    // A newcomer's age in whole minutes, after the kind's own evidence.
    QTest::newRow("newcomer evidence") << entry(
        ViolationReason::ShareUrl, 1,
        {{"evidence", QJsonObject{{"host", "ads.example.net"}, {"newcomer_s", 359}, {"also", QJsonArray{9}}}}})
                                       << QStringLiteral("因【发链接】被踢出（链接：ads.example.net）（入群5分钟）")
                                       << 0 << 0;
    QTest::newRow("newcomer within the first minute")
        << entry(ViolationReason::ShareCard, 1, {{"evidence", QJsonObject{{"newcomer_s", 0}}}})
        << QStringLiteral("因【发名片】被踢出（入群0分钟）") << 0 << 0;
    // The normalised content is kept, not shown: the rooms tell the story.
    QTest::newRow("cross-room evidence")
        << entry(ViolationReason::CrossRoom, 1, {{"evidence", QJsonObject{{"rooms", 3}, {"content", "加我微信abc123"}}}})
        << QStringLiteral("因【跨群重复发送】被踢出（3个群）") << 0 << 0;
    // The text read in a picture: its first line, after the keyword it matched.
    QTest::newRow("picture text evidence")
        << entry(ViolationReason::MsgKeyword, 1,
                 {{"evidence", QJsonObject{{"keyword", "加微信"}, {"ocr_text", " 加 微 信 abc888\n兼职日结"}}}})
        << QStringLiteral("因【消息包含违规词语】被踢出（关键词：加微信）（图中文字：加 微 信 abc888）") << 0 << 0;
    // Only the first line of a QR code's text is shown.
    QTest::newRow("trial verdict")
        << entry(ViolationReason::QrCode, 0,
                 {{"is_trial", 1}, {"would_punish", 1}, {"evidence", QJsonObject{{"qr_text", "https://u.example/x\nline2"}}}})
        << QStringLiteral("【试运行】因【发二维码】本会直接踢人（二维码：https://u.example/x）") << 1 << 1;
    QTest::newRow("would_punish without trial is ignored")
        << entry(ViolationReason::ShareUrl, 2, {{"is_trial", 0}, {"would_punish", 1}}) << QStringLiteral("因【发链接】被警告")
        << 0 << 0;
}

void TstViolationEntries::detail()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, shown);
    QFETCH(int, trial);
    QFETCH(int, wouldPunish);
    const QList<ViolationRecord> records = ViolationRecordEntry::Read(QJsonArray{entry}, ViolationRecordEntry::Detail);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().violation_reason, shown);
    QCOMPARE(records.first().is_trial, trial);
    QCOMPARE(records.first().would_punish, wouldPunish);
    QCOMPARE(records.first().evidence, entry.value(QStringLiteral("evidence")).toObject());
}

void TstViolationEntries::detailMarksReports()
{
    const QJsonObject violation{{"violation_wxid", "wxid_a"}, {"violation_reason", "6"}, {"state", "2"}};
    QJsonObject report{{"violation_wxid", "wxid_a"}, {"violation_reason", "10"}, {"state", "1"}, {"report", 1}};
    const QList<ViolationRecord> records =
        ViolationRecordEntry::Read(QJsonArray{violation, report}, ViolationRecordEntry::Detail);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).is_report, 0);
    QCOMPARE(records.at(1).is_report, 1);
}

void TstViolationEntries::summaryMarksTrials()
{
    const QJsonObject trial{{"violation_wxid", "wxid_a"}, {"violation_reasons", QString::number(ViolationReason::QrCode)},
                            {"is_trial", 1}, {"would_punish", 2}};
    QJsonObject real = trial;
    real.remove(QStringLiteral("is_trial"));
    const QList<ViolationRecord> records =
        ViolationRecordEntry::Read(QJsonArray{trial, real}, ViolationRecordEntry::Summary);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).violation_reason, QStringLiteral("【试运行】发二维码"));
    QCOMPARE(records.at(1).violation_reason, QStringLiteral("发二维码"));
    QCOMPARE(records.at(1).would_punish, 0);
}

QTEST_GUILESS_MAIN(TstViolationEntries)
#include "tst_violationentries.moc"

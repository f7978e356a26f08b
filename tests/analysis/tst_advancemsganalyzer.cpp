/*
 * Drives CAdvanceMsgAnalyzer against the simulated host through data-driven Qt Test cases. Each
 * case builds a room plan from a short word string and feeds one message to the analyzer: raw XML,
 * a text message, or a picture received through the simulator. It then compares either the Verdict
 * returned by Check or the side effects of run, which are the journal of host operations and the
 * violation records the TestOwner collects. Qt calls init before every function and data row, so
 * each one starts with a reset world, a fresh owner and a fresh room A.
 */
#include "model/violationreason.h"
#include "analysisfixture.h"
#include "testpictures.h"

#include "host/qkacfg.h"
#include "host/sim/simaccess.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace AnalysisFixture;

namespace {

// Builds an app message whose type element holds the given type and whose url element holds the
// HTML-escaped url, so a query such as "id=1&idx=1" stays well-formed XML as "&amp;idx". The rows
// expect the analyzer to compare the url's host, not the raw text.
QString linkXml(int type, const QString &url)
{
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\"><title>t</title><des>d</des><type>%1</type>"
                          "<url>%2</url><sourceusername>gh_0123456789ab</sourceusername></appmsg>"
                          "<fromusername>wxid_u1</fromusername></msg>")
        .arg(type)
        .arg(url.toHtmlEscaped());
}

// Both %2 markers take the same appId, so the url's query and the weappinfo appid always agree. An
// empty appId leaves an empty CDATA section, which the "without appid" rows expect to go unjudged.
QString miniXml(int type, const QString &appId)
{
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\"><title>t</title><type>%1</type>"
                          "<url>https://mp.example.com/mp/waerrpage?appid=%2</url>"
                          "<weappinfo><username><![CDATA[gh_0123456789ab@app]]></username>"
                          "<appid><![CDATA[%2]]></appid><type>2</type></weappinfo></appmsg></msg>")
        .arg(type)
        .arg(appId);
}

// Builds a bare attachment-style app message with no url or appid. The rows use type 6 for a file
// and type 24 for a note.
QString appXml(int type)
{
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\"><title>report.xlsx</title><type>%1</type>"
                          "<appattach><totallen>8939</totallen></appattach></appmsg></msg>")
        .arg(type);
}

// A quote (57) of a file: the quoted message's type is not the message's.
QString quoteXml()
{
    return QStringLiteral("<msg><appmsg appid=\"\"><title>see</title><type>57</type>"
                          "<refermsg><type>6</type><content>x</content></refermsg></appmsg></msg>");
}

// The leading spaces, the XML declaration and the trailing spaces check that parsing tolerates
// them. The two-argument arg fills %1 and %2 in one pass, so a '%' inside userName is never read
// as a marker.
QString cardXml(const QString &userName, const QString &certFlag)
{
    return QStringLiteral("  <?xml version=\"1.0\"?>\n<msg bigheadimgurl=\"\" username=\"%1\" nickname=\"n\" "
                          "certflag=\"%2\" />  ")
        .arg(userName, certFlag);
}

// Fixed payload for the work-card kind, which message() sends as type 66 and the card rule judges.
QString workCardXml()
{
    return QStringLiteral("<msg username=\"1688850000000000@openim\" nickname=\"Zhang\" openimappid=\"3552365301\" />");
}

// Sentinel for the joinedSecsAgo column meaning that no join is recorded. newcomers() tests for it
// before computing a join time, so the value is never multiplied.
constexpr int kNeverJoined = std::numeric_limits<int>::min();

// Writes a 240x240 gradient PNG that holds no QR code. Each channel stays within 0..239, so qRgb
// needs no clamping. The save result is returned so the caller can QVERIFY it.
bool writePlainPicture(const QString &file)
{
    QImage image(240, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    }
    return image.save(file, "PNG");
}

} // namespace

// Each slot with a _data twin runs once per row. The rest are single scenarios that check journal
// operations and owner records after run.
class TstAdvanceMsgAnalyzer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void verdicts_data();
    void verdicts();
    void closedPunishmentEndsTheChecks();
    void verdictReachesTheRoom();
    void recordCarriesTheKindsCode_data();
    void recordCarriesTheKindsCode();
    void adminReports_data();
    void adminReports();
    void blacklistedSender_data();
    void blacklistedSender();
    void ownAndWhiteListedMessages();
    void roomWithoutPlan();
    void qrPicture();
    void qrWhiteList_data();
    void qrWhiteList();
    void newcomers_data();
    void newcomers();
    void strictestOfSeveralRules_data();
    void strictestOfSeveralRules();

private:
    // Maps a short kind name to the host's message type and builds a raw message in room A.
    QKaRecvMsg message(const QString &kind, const QString &from, const QString &content);

    // Holds the storage data root and the generated pictures. It is removed when the test object
    // is destroyed.
    QTemporaryDir m_root;
    // Both pointers are replaced in init and deleted in cleanupTestCase, so only one owner and one
    // room exist at a time.
    TestOwner *m_owner = nullptr;
    CAdvanceChatRoom *m_room = nullptr;
};

// Runs before the first init, so the storage root points at the temporary directory before any
// room is constructed.
void TstAdvanceMsgAnalyzer::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
}

// The room is deleted before the owner it was built with, so it never outlives that owner. The new
// room always uses kRoomA, which the message() helper also targets.
void TstAdvanceMsgAnalyzer::init()
{
    QString error;
    // Resets the fixture world, which clears the journal and state that an earlier row may have
    // changed.
    QVERIFY2(reset(world(), &error), qPrintable(error));
    delete m_room;
    delete m_owner;
    m_owner = new TestOwner;
    m_room = new CAdvanceChatRoom(kRoomA, m_owner);
}

// Releases the host library only after the room and owner built on it are gone.
void TstAdvanceMsgAnalyzer::cleanupTestCase()
{
    delete m_room;
    delete m_owner;
    QKaBasic::Release();
}

QKaRecvMsg TstAdvanceMsgAnalyzer::message(const QString &kind, const QString &from, const QString &content)
{
    // An unknown kind falls back to QHash's default of 0. verdicts rejects that with
    // QVERIFY(msg.type != 0) rather than judging a typeless message.
    static const QHash<QString, int> types{{"text", 1}, {"app", 49}, {"card", 42}, {"workcard", 66},
                                           {"video", 43}, {"picture", 3}, {"voice", 34}};
    return raw(kRoomA, from, types.value(kind), content);
}

// Each row gives plan words, message kind, sender and content, plus the expected reason, mode and
// detail. An empty reason with mode 0 and an empty detail means no verdict is expected.
void TstAdvanceMsgAnalyzer::verdicts_data()
{
    QTest::addColumn<QString>("planWords");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("detail");

    const QString u1 = QStringLiteral("wxid_u1");
    // The names count line feeds, not rows: rows10 has 10 feeds and therefore 11 rows, rows9 has 9
    // feeds and therefore 10 rows.
    const QString rows10 = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
    const QString rows9 = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");

    // App messages.
    QTest::newRow("link") << "url=2" << "app" << u1 << linkXml(5, "http://News.Bad.com/s?id=1&idx=1#rd")
                          << "发链接" << 2 << "news.bad.com";
    QTest::newRow("video share link") << "url=4" << "app" << u1 << linkXml(4, "https://v.bad.com/x") << "发链接"
                                      << 4 << "v.bad.com";
    // From here to the scheme-less rows, the white list is expected to match the parsed host only.
    // A listed name that appears in the query, as a prefix of another domain, or after a
    // backslash-and-@ trick is still judged under the real host.
    QTest::newRow("white-listed link in other case") << "url=2" << "app" << u1
                                                      << linkXml(5, "https://www.good.org/a") << "" << 0 << "";
    QTest::newRow("link that only names a white-listed site") << "url=2" << "app" << u1
                                                              << linkXml(5, "http://bad.com/?to=www.good.org")
                                                              << "发链接" << 2 << "bad.com";
    QTest::newRow("white-listed name as a subdomain elsewhere") << "url=2" << "app" << u1
                                                                << linkXml(5, "https://good.org.bad.net/x")
                                                                << "发链接" << 2 << "good.org.bad.net";
    QTest::newRow("backslash before a white-listed name") << "url=2" << "app" << u1
                                                           << linkXml(5, "http://evil.com\\@www.good.org/x")
                                                           << "发链接" << 2 << "evil.com";
    // A url without a scheme is still parsed for a host: "bad.com/x" gives the detail "bad.com".
    QTest::newRow("link without scheme") << "url=2" << "app" << u1 << linkXml(5, "bad.com/x") << "发链接" << 2
                                         << "bad.com";
    QTest::newRow("white-listed link without scheme") << "url=2" << "app" << u1 << linkXml(5, "m.example.com/a")
                                                       << "" << 0 << "";
    // An empty url yields no verdict even though the url rule is on.
    QTest::newRow("link without url") << "url=2" << "app" << u1 << linkXml(5, "") << "" << 0 << "";
    // The app rule alone does not judge a link. Only the url rule does.
    QTest::newRow("link while only the mini rule is on") << "app=2" << "app" << u1
                                                         << linkXml(5, "http://bad.com") << "" << 0 << "";
    // Types 33 and 36 both count as mini programs. The mode comes from the app rule and the detail
    // is the appid taken from the payload.
    QTest::newRow("mini program") << "app=1" << "app" << u1 << miniXml(33, "wx0123456789abcdef") << "发小程序"
                                  << 1 << "wx0123456789abcdef";
    QTest::newRow("mini program 36") << "app=3" << "app" << u1 << miniXml(36, "wx99") << "发小程序" << 3
                                     << "wx99";
    QTest::newRow("white-listed mini program") << "app=1" << "app" << u1 << miniXml(33, "wx_allowed2") << ""
                                               << 0 << "";
    // With no appid the mini program rule has nothing to judge and no verdict is expected.
    QTest::newRow("mini program without appid") << "app=1" << "app" << u1 << miniXml(33, "") << "" << 0 << "";
    QTest::newRow("file") << "file=5" << "app" << u1 << appXml(6) << "发文件" << 5 << "";
    // With both the url and file rules on, each message is judged by the rule for its own app
    // type. The next row shows a link still reported as a link.
    QTest::newRow("file after a link check") << "url=2 file=5" << "app" << u1 << appXml(6) << "发文件" << 5 << "";
    QTest::newRow("link before file") << "url=2 file=5" << "app" << u1 << linkXml(5, "http://x.net") << "发链接"
                                      << 2 << "x.net";
    // The quote's outer type is 57, so the file rule must not fire on the type 6 inside refermsg.
    QTest::newRow("quote of a file") << "file=5" << "app" << u1 << quoteXml() << "" << 0 << "";
    QTest::newRow("note") << "note=3" << "app" << u1 << appXml(24) << "发笔记" << 3 << "";
    // With only the note rule on, a file passes.
    QTest::newRow("file rule off") << "note=3" << "app" << u1 << appXml(6) << "" << 0 << "";
    // Truncated XML with four app rules on must give no verdict rather than a partial parse.
    QTest::newRow("broken xml") << "url=2 app=2 file=5 note=3" << "app" << u1 << "<msg><appmsg><type>5"
                                << "" << 0 << "";
    // The document-type declaration defines an entity that would expand to 6, which is a file
    // type. No verdict is expected, so the entity must not be expanded into the type.
    QTest::newRow("entity bomb refused") << "file=5" << "app" << u1
                                         << "<!DOCTYPE m [<!ENTITY a \"6\">]><msg><type>&a;</type></msg>" << ""
                                         << 0 << "";

    // Cards and videos.
    QTest::newRow("personal card") << "card=1" << "card" << u1 << cardXml("wxid_someone", "0") << "发名片" << 1
                                   << "";
    // A public account card (certflag 24) whose username is on the allowed list passes. The next
    // row shows an unlisted one is judged.
    QTest::newRow("allowed public card") << "card=1" << "card" << u1 << cardXml("gh_allowed", "24") << "" << 0
                                         << "";
    QTest::newRow("other public card") << "card=1" << "card" << u1 << cardXml("gh_unknown", "24") << "发名片"
                                       << 1 << "";
    // The allowed list is matched case-sensitively: "GH_ALLOWED" does not match and is judged.
    QTest::newRow("public card listed in other case") << "card=1" << "card" << u1 << cardXml("GH_ALLOWED", "24")
                                                      << "发名片" << 1 << "";
    // An empty username gives nothing to judge, so no verdict.
    QTest::newRow("card without account") << "card=1" << "card" << u1 << cardXml("", "24") << "" << 0 << "";
    // A type 66 work card is judged by the card rule with the rule's mode of 2.
    QTest::newRow("work card") << "card=2" << "workcard" << u1 << workCardXml() << "发名片" << 2 << "";
    // Only the video rule is on, so a card passes.
    QTest::newRow("card rule off") << "video=4" << "card" << u1 << cardXml("wxid_x", "0") << "" << 0 << "";
    QTest::newRow("video") << "video=4" << "video" << u1 << "<msg><videomsg /></msg>" << "发小视频" << 4 << "";
    // Type 34 gets no verdict even with the video, card and QR rules all on.
    QTest::newRow("voice is never judged") << "video=4 card=1 qr=2" << "voice" << u1 << "<msg/>" << "" << 0 << "";

    // Flooding.
    QTest::newRow("exactly the character limit") << "chars=1/10" << "text" << u1 << "0123456789" << "" << 0 << "";
    // The limit is strict: 10 characters pass under "chars=1/10" and 11 characters are judged.
    QTest::newRow("one character more") << "chars=1/10" << "text" << u1 << "0123456789A" << "炸群-字符大于10字"
                                        << 1 << "";
    // "a" plus one emoji is 3 UTF-16 units in QString, which equals the limit of 3 and is not
    // above it.
    QTest::newRow("characters are UTF-16 units") << "chars=1/3" << "text" << u1
                                                 << QString::fromUtf8("a\xF0\x9F\x98\x80") << "" << 0 << "";
    // 11 rows exceed the limit of 10. The next row's 10 rows do not.
    QTest::newRow("10 line feeds are 11 rows") << "rows=2/10" << "text" << u1 << rows10 << "炸群-信息大于10行" << 2
                                               << "";
    QTest::newRow("9 line feeds are 10 rows") << "rows=2/10" << "text" << u1 << rows9 << "" << 0 << "";
    // "\n\n" splits into 3 rows, all empty, which exceeds 2. Empty rows are counted.
    QTest::newRow("empty rows count") << "rows=2/2" << "text" << u1 << "\n\n" << "炸群-信息大于2行" << 2 << "";
    // "a\nb\nc\nd" is 7 characters (over 5) and 4 rows (over 1). The character rule wins with mode
    // 4 although the rows rule's mode is 2, so order, not mode, decides between flooding checks.
    QTest::newRow("characters before rows") << "chars=4/5 rows=2/1" << "text" << u1 << "a\nb\nc\nd" << "炸群-字符大于5字"
                                            << 4 << "";
    // "spam spam" is 9 characters, over 5, so flooding is reported before the keyword is looked
    // at.
    QTest::newRow("flooding before keyword") << "chars=1/5 kw2=spam" << "text" << u1 << "spam spam" << "炸群-字符大于5字"
                                             << 1 << "";

    // Keywords.
    QTest::newRow("message keyword") << "kw2=加微信|代购" << "text" << u1 << "欢迎代购" << "消息包含违规词语" << 2
                                     << "代购";
    // Both keywords occur, and the mode 2 list is searched before the mode 1 list, so "bb" is
    // reported with mode 2.
    QTest::newRow("mode order 2 before 1") << "kw1=aa kw2=bb" << "text" << u1 << "aa bb" << "消息包含违规词语" << 2
                                           << "bb";
    // closed2 takes the mode 2 list out of the search, so the mode 4 word "aa" is reported.
    QTest::newRow("closed mode takes no part") << "kw2=bb closed2 kw4=aa" << "text" << u1 << "aa bb"
                                               << "消息包含违规词语" << 4 << "aa";
    // Keyword matching is case-sensitive: "Spam" does not match "spam".
    QTest::newRow("keyword case-sensitive") << "kw2=Spam" << "text" << u1 << "spam" << "" << 0 << "";
    // The word appended to an app message is not searched. The keyword rules apply only to text
    // messages.
    QTest::newRow("keyword only in text messages") << "kw2=spam" << "app" << u1 << appXml(6) + "spam" << "" << 0
                                                   << "";
    // The nickname rule uses the sender's name from the fixture. The detail is the matched word,
    // not the whole name.
    QTest::newRow("nickname keyword") << "nick4=坏人" << "text" << "wxid_rude" << "hello" << "昵称包含违规词语" << 4
                                      << "坏人";
    // The same sender matches a different word, which the row's name ties to the member's display
    // name in the room.
    QTest::newRow("display name is checked too") << "nick5=普通" << "text" << "wxid_rude" << "hello"
                                                 << "昵称包含违规词语" << 5 << "普通";
    // With both a nickname and a message hit, the lower mode wins: message 1 beats nickname 4
    // here, and nickname 1 beats message 4 in the next row.
    QTest::newRow("nickname 4 yields to message 1") << "nick4=坏人 kw1=hello" << "text" << "wxid_rude" << "hello"
                                                    << "消息包含违规词语" << 1 << "hello";
    QTest::newRow("nickname 1 stays against message 4") << "nick1=坏人 kw4=hello" << "text" << "wxid_rude"
                                                        << "hello" << "昵称包含违规词语" << 1 << "坏人";
    // The nickname rule also applies to a picture. This picture has no file behind it, so the QR
    // rule finds nothing and the nickname verdict stands.
    QTest::newRow("nickname on a picture") << "nick4=坏人 qr=2" << "picture" << "wxid_rude" << "<msg/>"
                                           << "昵称包含违规词语" << 4 << "坏人";
    // closed4 also silences the nickname rule of mode 4.
    QTest::newRow("nickname rule of a closed mode") << "nick4=坏人 closed4" << "text" << "wxid_rude" << "hi" << ""
                                                    << 0 << "";
}

// Only Check is called, so each row judges the returned Verdict alone. No punishment runs and the
// journal is not inspected.
void TstAdvanceMsgAnalyzer::verdicts()
{
    QFETCH(QString, planWords);
    QFETCH(QString, kind);
    QFETCH(QString, from);
    QFETCH(QString, content);
    QFETCH(QString, reason);
    QFETCH(int, mode);
    QFETCH(QString, detail);

    // The owner gets the fixture's global setting before judging.
    m_owner->setSetting(globalSetting());
    m_room->SetPlan(plan(planWords));
    const QKaRecvMsg msg = message(kind, from, content);
    QVERIFY(msg.type != 0);
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->SetMsg(msg);
    const CAdvanceMsgAnalyzer::Verdict verdict = analyzer->Check(m_room->Plan());
    QCOMPARE(verdict.reason, reason);
    QCOMPARE(verdict.mode, mode);
    QCOMPARE(verdict.detail, detail);
}

// The record's reason code depends on the kind, not the mode. A file is 15 whether it is only
// recorded (mode 5) or removed (mode 1), a note is 13 and a video is 5.
void TstAdvanceMsgAnalyzer::recordCarriesTheKindsCode_data()
{
    QTest::addColumn<QString>("planWords");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("code");
    QTest::newRow("file, only recorded") << "file=5" << "app" << appXml(6) << 15;
    QTest::newRow("file, removed") << "file=1" << "app" << appXml(6) << 15;
    QTest::newRow("note") << "note=5" << "app" << appXml(24) << 13;
    QTest::newRow("video") << "video=1" << "video" << "<msg><videomsg /></msg>" << 5;
}

// Runs the full analyze-and-punish path and inspects the one record the owner received.
void TstAdvanceMsgAnalyzer::recordCarriesTheKindsCode()
{
    QFETCH(QString, planWords);
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(int, code);
    m_owner->setSetting(globalSetting());
    m_room->SetPlan(plan(planWords));
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    // Auto deletion is turned off so that the unique_ptr stays the only owner of the analyzer
    // across run.
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(message(kind, QStringLiteral("wxid_u1"), content));
    analyzer->run();
    const QList<ViolationRecord> records = m_owner->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().ReasonCode(), code);
    // The code stored in the record and the code parsed back from its reason text must agree.
    QCOMPARE(ViolationReason::CodeFromText(records.first().violation_reason), code);
}

// Check still reports the flooding verdict with mode 3, but run must neither call the host nor add
// a record for a closed mode.
void TstAdvanceMsgAnalyzer::closedPunishmentEndsTheChecks()
{
    // Flooding is judged first; its mode is closed, so the keyword is never looked at.
    m_room->SetPlan(plan("chars=3/5 closed3 kw2=spam"));
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(text(kRoomA, "wxid_u1", "spam spam"));
    QCOMPARE(analyzer->Check(m_room->Plan()).mode, 3);
    analyzer->run();
    QCOMPARE(journalOps(), QString());
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceMsgAnalyzer::verdictReachesTheRoom()
{
    // "U1" is also a keyword here, and in the messages below it appears only inside the mention.
    m_room->SetPlan(plan("kw2=代购|U1"));
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->setAutoDelete(false);
    // The mention of a member named like a keyword is not part of the tested text.
    analyzer->SetMsg(text(kRoomA, "wxid_u2", QStringLiteral("@U1 in room\u2005你好"), {"wxid_u1"}));
    // The first message holds no keyword outside the mention, so no host operation is expected.
    analyzer->run();
    QCOMPARE(journalOps(), QString());

    analyzer->SetMsg(text(kRoomA, "wxid_u2", QStringLiteral("@U1 in room\u2005代购"), {"wxid_u1"}));
    analyzer->run();
    // For mode 2 the expected order is: post the notice, remove the member, then write the
    // operation log.
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg,DelRoomMember,AddOPLog"));
    const QList<QJsonObject> sent = journal()->entries("SendRoomMsg");
    QCOMPARE(sent.first().value("text").toString(), QStringLiteral("{$@} 因消息包含违规词语被移出"));
    // The log names the sender by display name and wxid, and the room by its name, followed by the
    // reason and the matched word.
    QCOMPARE(journal()->entries("AddOPLog").first().value("text").toString(),
             QStringLiteral("[自动踢人] U2(wxid_u2) 因【消息包含违规词语】【代购】被移出群聊：Room A"));
    const QList<ViolationRecord> records = m_owner->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().wxid, QStringLiteral("wxid_u2"));
    // The record keeps the reason wrapped in removal wording, while the matched word goes into
    // warning.detail.
    QCOMPARE(records.first().violation_reason, QStringLiteral("因【消息包含违规词语】被移出群聊"));
    QCOMPARE(records.first().warning.detail, QStringLiteral("代购"));
}

void TstAdvanceMsgAnalyzer::adminReports_data()
{
    // Each row gives the room, the sender, the text holding the kick word, the mention list sent
    // with it, and the members expected to be removed, in order.
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("mentioned");
    QTest::addColumn<QStringList>("removed");

    const QStringList u1{"wxid_u1"};
    // The kick word may come before the mention, or after it when separated by a space or U+2005.
    // The next rows cover both.
    QTest::newRow("kick then mention") << kRoomA << kAdmin << "  踢@U1 in room\u2005 " << u1 << u1;
    QTest::newRow("mention then space kick") << kRoomA << kAdmin << "@U1 in room 踢" << u1 << u1;
    QTest::newRow("mention then U+2005 kick") << kRoomA << kAdmin << "@U1 in room\u2005踢" << u1 << u1;
    // A space between the kick word and "@" stops the report, so nobody is removed.
    QTest::newRow("kick, space, mention") << kRoomA << kAdmin << "踢 @U1 in room" << u1 << QStringList();
    // Without a mention list nothing is removed, even though the text names the member.
    QTest::newRow("no mention list") << kRoomA << kAdmin << "踢@U1 in room" << QStringList() << QStringList();
    // The text mentions U1 first, but removals follow the mention list's order, u2 then u1.
    QTest::newRow("two members in order") << kRoomA << kAdmin << "踢@U1 in room\u2005@U2\u2005"
                                          << QStringList{"wxid_u2", "wxid_u1"}
                                          << QStringList{"wxid_u2", "wxid_u1"};
    // The account (kAdmin) and a white-listed member may report. A plain member in the next row
    // may not.
    QTest::newRow("white-listed reporter") << kRoomA << "wxid_good" << "踢@U1 in room" << u1 << u1;
    QTest::newRow("plain member cannot report") << kRoomA << "wxid_u2" << "踢@U1 in room" << u1 << QStringList();
    // The account may act in room B, which it manages, but not in room C.
    QTest::newRow("managed room") << kRoomB << kAdmin << "踢@U1" << u1 << u1;
    QTest::newRow("room the account does not manage") << kRoomC << kAdmin << "踢@U1" << u1 << QStringList();
}

void TstAdvanceMsgAnalyzer::adminReports()
{
    QFETCH(QString, room);
    QFETCH(QString, from);
    QFETCH(QString, content);
    QFETCH(QStringList, mentioned);
    QFETCH(QStringList, removed);

    // A local room per row lets the same scenario run in rooms A, B and C. The empty plan leaves
    // the report as the only path to a removal.
    CAdvanceChatRoom target(room, m_owner);
    target.SetPlan(plan(""));
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(&target));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(text(room, from, content, mentioned));
    analyzer->run();

    QStringList got;
    const QList<QJsonObject> removals = journal()->entries("DelRoomMember");
    for (const QJsonObject &entry : removals)
        got << entry.value("member").toString();
    QCOMPARE(got, removed);
    const QList<ViolationRecord> records = m_owner->records();
    QCOMPARE(records.size(), removed.size());
    // Only rows sent by kAdmin or wxid_good produce records, so the loop never sees another
    // reporter. The expected name is the fixture's display name for that sender.
    const QString reporter = from == kAdmin ? QStringLiteral("Admin") : QStringLiteral("Good");
    for (const ViolationRecord &record : records) {
        QCOMPARE(record.warning.reason, QStringLiteral("被管理员[%1]举报").arg(reporter));
        // Every report record has mode 2, is flagged as an admin report, is marked as kicked with
        // state 1, and carries reason code 12.
        QCOMPARE(record.warning.mode, 2);
        QVERIFY(record.warning.is_admin_report);
        QCOMPARE(record.is_kick, 1);
        QCOMPARE(record.state, 1);
        QCOMPARE(record.ReasonCode(), 12);
    }
}

void TstAdvanceMsgAnalyzer::blacklistedSender_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("ops");

    // A blacklisted sender is removed with DelAllRoomMember in rooms the account owns or manages,
    // and nothing happens in room C.
    QTest::newRow("owned room") << kRoomA << "DelAllRoomMember";
    QTest::newRow("managed room") << kRoomB << "DelAllRoomMember";
    QTest::newRow("plain member's room") << kRoomC << "";
}

void TstAdvanceMsgAnalyzer::blacklistedSender()
{
    QFETCH(QString, room);
    QFETCH(QString, ops);

    CAdvanceChatRoom target(room, m_owner);
    target.SetPlan(plan(""));
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(&target));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(text(room, "wxid_bad", "hello"));
    analyzer->run();
    QCOMPARE(journalOps(), ops);
    if (!ops.isEmpty()) {
        // The entry sends no notice text, carries both the black and flag markers, and adds no
        // violation record.
        const QJsonObject entry = journal()->entries().first();
        QCOMPARE(entry.value("member").toString(), QStringLiteral("wxid_bad"));
        QCOMPARE(entry.value("reason").toString(), QStringLiteral("是黑名单用户"));
        QCOMPARE(entry.value("room").toString(), room);
        QCOMPARE(entry.value("text").toString(), QString());
        QVERIFY(entry.value("black").toBool());
        QVERIFY(entry.value("flag").toBool());
    }
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceMsgAnalyzer::ownAndWhiteListedMessages()
{
    // In room C the account is a plain member: white-listed members are judged, and the
    // punishment step drops the verdict.
    for (const QString &room : {kRoomA, kRoomC}) {
        CAdvanceChatRoom target(room, m_owner);
        target.SetPlan(plan("kw2=spam"));
        // The journal accumulates across all four runs and is compared once at the end, so an
        // operation from any room or sender fails the check.
        for (const QString &from : {kAdmin, QStringLiteral("wxid_good")}) {
            std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(&target));
            analyzer->setAutoDelete(false);
            analyzer->SetMsg(text(room, from, "spam"));
            // Confirms that the text helper made a type 1 message, so the keyword rule could
            // apply.
            QVERIFY(analyzer->Msg().type == 1);
            analyzer->run();
        }
    }
    QCOMPARE(journalOps(), QString());
    QVERIFY(m_owner->records().isEmpty());
}

// The room from init has never had SetPlan, so Check returns a null verdict even for 500
// characters.
void TstAdvanceMsgAnalyzer::roomWithoutPlan()
{
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(text(kRoomA, "wxid_u1", QString(500, 'x')));
    QVERIFY(analyzer->Check(m_room->Plan()).IsNull());
    analyzer->run();
    QCOMPARE(journalOps(), QString());

    // An administrator's report still removes the member.
    analyzer->SetMsg(text(kRoomA, kAdmin, "踢@U1 in room", {"wxid_u1"}));
    analyzer->run();
    QCOMPARE(journalOps(), QStringLiteral("DelRoomMember,AddOPLog"));
    QCOMPARE(journal()->entries("AddOPLog").first().value("text").toString(),
             QStringLiteral("U1(wxid_u1) 因【被管理员[Admin]举报】被移除群聊： Room A"));
    QVERIFY(m_owner->records().isEmpty());
}

void TstAdvanceMsgAnalyzer::qrPicture()
{
    // Two pictures are written to the temporary root: one holding a QR code of a group link and
    // one plain gradient.
    const QString qrFile = m_root.filePath("qr.png");
    const QString plainFile = m_root.filePath("plain.png");
    QVERIFY(TestPictures::WriteQrPng(qrFile, "https://u.wechat.com/some-group-invite"));
    QVERIFY(writePlainPicture(plainFile));
    m_room->SetPlan(plan("qr=2"));

    CSimPlatform *platform = CSimAccess::Platform();
    // Each lambda reports success when the simulator's receiveImage returns a non-empty value, and
    // receive hands back the resulting message.
    const QKaRecvMsg qrMsg = receive([&](CSimPlatform *p) { return !p->receiveImage(kRoomA, "wxid_u1", qrFile).isEmpty(); });
    const QKaRecvMsg plainMsg = receive([&](CSimPlatform *p) {
        return !p->receiveImage(kRoomA, "wxid_u2", plainFile).isEmpty();
    });
    QCOMPARE(qrMsg.type, 3);
    // The simulator must map the message's image to a local file, otherwise there would be nothing
    // to decode.
    QVERIFY(!platform->images().localFile(qrMsg.image()).isEmpty());

    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(plainMsg);
    // The plain picture gives a null verdict under the same plan, so the QR verdict below comes
    // from the code, not from the picture kind.
    QVERIFY(analyzer->Check(m_room->Plan()).IsNull());
    analyzer->SetMsg(qrMsg);
    const CAdvanceMsgAnalyzer::Verdict verdict = analyzer->Check(m_room->Plan());
    QCOMPARE(verdict.reason, QStringLiteral("发二维码"));
    QCOMPARE(verdict.mode, 2);
    analyzer->run();
    QCOMPARE(journalOps(), QStringLiteral("SendRoomMsg,DelRoomMember,AddOPLog"));
    // The QR record carries reason code 3. The ops above follow the usual mode 2 order.
    QCOMPARE(m_owner->records().first().ReasonCode(), 3);

    // With the rule off the picture is not looked at.
    m_room->SetPlan(plan(""));
    // Once the plan is emptied, the same QR message gives no verdict.
    QVERIFY(analyzer->Check(m_room->Plan()).IsNull());
}

// With the QR option on, a picture whose code is a white-listed site's link or a listed public
// account passes; anything else, or the option off, is judged as any QR picture.
void TstAdvanceMsgAnalyzer::qrWhiteList_data()
{
    // Each row gives the text encoded in the QR picture, the setting's qr_white flag, and whether
    // a verdict is expected.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("qrWhite");
    QTest::addColumn<bool>("judged");
    QTest::newRow("listed site") << "https://www.good.org/join" << 1 << false;
    QTest::newRow("listed site, option off") << "https://www.good.org/join" << 0 << true;
    // These rows expect host-based matching: a listed name as a prefix of another domain, or
    // before '@' as user information, does not pass.
    QTest::newRow("listed name inside another host") << "https://good.org.bad.net/" << 1 << true;
    QTest::newRow("listed name as user information") << "https://good.org@bad.net/" << 1 << true;
    QTest::newRow("listed public account") << "gh_allowed" << 1 << false;
    QTest::newRow("unlisted public account") << "gh_unknown" << 1 << true;
    // A non-web scheme does not count as a listed site even when the listed name follows it.
    QTest::newRow("not a web link") << "weixin://good.org" << 1 << true;
}

void TstAdvanceMsgAnalyzer::qrWhiteList()
{
    QFETCH(QString, text);
    QFETCH(int, qrWhite);
    QFETCH(bool, judged);
    // The setting is copied from the fixture and only qr_white is changed, so every other option
    // matches the default.
    GlobalSetting setting = globalSetting();
    setting.qr_white = qrWhite;
    m_owner->setSetting(setting);
    const QString file = m_root.filePath("qr-white.png");
    QVERIFY(TestPictures::WriteQrPng(file, text));
    m_room->SetPlan(plan("qr=2"));
    const QKaRecvMsg msg = receive([&](CSimPlatform *p) { return !p->receiveImage(kRoomA, "wxid_u1", file).isEmpty(); });
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
    analyzer->setAutoDelete(false);
    analyzer->SetMsg(msg);
    const CAdvanceMsgAnalyzer::Verdict verdict = analyzer->Check(m_room->Plan());
    QCOMPARE(!verdict.IsNull(), judged);
    // A judged picture keeps its decoded text as the "qr_text" evidence.
    if (judged)
        QCOMPARE(verdict.evidence.value("qr_text").toString(), text);
}

// A newcomer's link, card, mini program or QR picture gets the stricter of the newcomers' mode
// and the kind's own; the white lists still allow, protected members are never newcomers.
void TstAdvanceMsgAnalyzer::newcomers_data()
{
    QTest::addColumn<QString>("planWords");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    // joinedSecsAgo is counted back from the message's stamp. A negative value puts the join after
    // the stamp.
    QTest::addColumn<int>("joinedSecsAgo"); // before the message's stamp; kNeverJoined: no join seen
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("mode");
    // newcomerSecs is the expected "newcomer_s" evidence, or -1 when that key must be absent.
    QTest::addColumn<int>("newcomerSecs"); // -1: no newcomer evidence

    const QString u1 = QStringLiteral("wxid_u1");
    const QString link = linkXml(5, "http://bad.com/x");
    // The rows show that "newcomer=24/1" means a window of 24*3600 s with mode 1. The end is
    // exclusive: 86399 s is judged and 86400 s is not.
    const QString on = QStringLiteral("newcomer=24/1");
    // With the url rule off, the newcomers' mode 1 applies and the evidence records 120 s since
    // joining.
    QTest::newRow("link, kind off") << on << kRoomA << u1 << "app" << link << 120 << "发链接" << 1 << 120;
    QTest::newRow("link, kind milder") << on + " url=4" << kRoomA << u1 << "app" << link << 120 << "发链接" << 1 << 120;
    // The lower number is taken as the stricter mode: url=2 beats the newcomers' 4, and the
    // newcomers' 1 beats url=4 in the row above.
    QTest::newRow("link, kind stricter") << "newcomer=24/4 url=2" << kRoomA << u1 << "app" << link << 120 << "发链接"
                                         << 2 << 120;
    // closed1 takes the newcomers' mode out, so the kind's own mode 3 applies, but the newcomer
    // evidence is still kept.
    QTest::newRow("newcomers' mode closed")
        << on + " closed1 url=3" << kRoomA << u1 << "app" << link << 120 << "发链接" << 3 << 120;
    // White-listed links, mini programs and listed public cards pass a newcomer too, and carry no
    // newcomer evidence.
    QTest::newRow("white-listed link") << on << kRoomA << u1 << "app" << linkXml(5, "https://www.good.org/a") << 120
                                       << "" << 0 << -1;
    QTest::newRow("mini program") << on << kRoomA << u1 << "app" << miniXml(33, "wx99") << 60 << "发小程序" << 1 << 60;
    QTest::newRow("white-listed mini program")
        << on << kRoomA << u1 << "app" << miniXml(33, "wx_allowed1") << 60 << "" << 0 << -1;
    QTest::newRow("personal card") << on << kRoomA << u1 << "card" << cardXml("wxid_x", "0") << 60 << "发名片" << 1
                                   << 60;
    QTest::newRow("listed public card") << on << kRoomA << u1 << "card" << cardXml("gh_allowed", "24") << 60 << "" << 0
                                        << -1;
    QTest::newRow("QR picture") << on << kRoomA << u1 << "qr"
                                << "https://evil.example.net/x" << 600 << "发二维码" << 1 << 600;
    QTest::newRow("plain text") << on << kRoomA << u1 << "text"
                                << "hello" << 60 << "" << 0 << -1;
    // Text is judged only by the ordinary rules: the keyword's mode 4 applies and no newcomer
    // evidence is added.
    QTest::newRow("text judged as anyone's") << on + " kw4=spam" << kRoomA << u1 << "text"
                                             << "spam" << 60 << "消息包含违规词语" << 4 << -1;
    QTest::newRow("last second of probation")
        << on << kRoomA << u1 << "app" << link << 24 * 3600 - 1 << "发链接" << 1 << 24 * 3600 - 1;
    QTest::newRow("probation over") << on << kRoomA << u1 << "app" << link << 24 * 3600 << "" << 0 << -1;
    // A join 5 s after the stamp still counts as a newcomer, and the elapsed time is reported as
    // 0.
    QTest::newRow("joined after the stamp") << on << kRoomA << u1 << "app" << link << -5 << "发链接" << 1 << 0;
    // Without a recorded join the member is not treated as a newcomer.
    QTest::newRow("join never seen") << on << kRoomA << u1 << "app" << link << kNeverJoined << "" << 0 << -1;
    QTest::newRow("option off") << "url=0" << kRoomA << u1 << "app" << link << 120 << "" << 0 << -1;
    // The account, a manager, a white-listed member and room B's owner are never treated as
    // newcomers.
    QTest::newRow("the account") << on << kRoomA << kAdmin << "app" << link << 120 << "" << 0 << -1;
    QTest::newRow("a manager") << on << kRoomA << "wxid_mgr"
                               << "app" << link << 120 << "" << 0 << -1;
    QTest::newRow("white-listed member") << on << kRoomA << "wxid_good"
                                         << "app" << link << 120 << "" << 0 << -1;
    QTest::newRow("the room's owner") << on << kRoomB << "wxid_other"
                                      << "app" << link << 120 << "" << 0 << -1;
}

void TstAdvanceMsgAnalyzer::newcomers()
{
    QFETCH(QString, planWords);
    QFETCH(QString, room);
    QFETCH(QString, from);
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(int, joinedSecsAgo);
    QFETCH(QString, reason);
    QFETCH(int, mode);
    QFETCH(int, newcomerSecs);

    m_owner->setSetting(globalSetting());
    CAdvanceChatRoom target(room, m_owner);
    target.SetPlan(plan(planWords));
    QKaRecvMsg msg;
    // The "qr" kind is sent as a real picture through the simulator so it can be decoded. Other
    // kinds are raw payloads.
    if (kind == "qr") {
        const QString file = m_root.filePath("newcomer-qr.png");
        QVERIFY(TestPictures::WriteQrPng(file, content));
        msg = receive([&](CSimPlatform *p) { return !p->receiveImage(room, from, file).isEmpty(); });
    } else {
        // This local table covers only the kinds the newcomer rows use. Anything else maps to 0
        // and fails the QVERIFY below.
        static const QHash<QString, int> types{{"text", 1}, {"app", 49}, {"card", 42}};
        msg = raw(room, from, types.value(kind), content);
    }
    QVERIFY(msg.type != 0);
    if (joinedSecsAgo != kNeverJoined)
        target.OnMembersJoined({from}, msg.timestamp - qint64(joinedSecsAgo) * 1000);
    std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(&target));
    analyzer->SetMsg(msg);
    const CAdvanceMsgAnalyzer::Verdict verdict = analyzer->Check(target.Plan());
    QCOMPARE(verdict.reason, reason);
    QCOMPARE(verdict.mode, mode);
    // toInt(-1) turns a missing "newcomer_s" key into -1, which matches the column's marker for no
    // evidence.
    QCOMPARE(verdict.evidence.value("newcomer_s").toInt(-1), newcomerSecs);
}

// A third message within 10 s that also holds a forbidden word: the burst decides alone, or,
// with the option, the strictest open mode decides and names the other rule. Warn-N-times posts
// its warning with the server's answer, which this owner does not give.
void TstAdvanceMsgAnalyzer::strictestOfSeveralRules_data()
{
    QTest::addColumn<QString>("planWords");
    // Each row gives the third message's text, the record's expected code (9 for the burst, 1 for
    // the keyword) and mode, the "also" evidence, and the host operations.
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QJsonValue>("also");
    QTest::addColumn<QString>("ops");
    // QJsonObject::value returns Undefined for a missing key, so kNone asserts that no "also"
    // evidence was written.
    const QJsonValue kNone(QJsonValue::Undefined);

    QTest::newRow("off: the burst's warning only") << "cont=3/10/3 kw2=spam"
                                                   << "spam" << 9 << 3 << kNone << "";
    QTest::newRow("on: the keyword's removal")
        << "cont=3/10/3 kw2=spam strictest"
        << "spam" << 1 << 2 << QJsonValue(QJsonArray{9}) << "SendRoomMsg,DelRoomMember,AddOPLog";
    QTest::newRow("on: the burst is stricter")
        << "cont=1/10/3 kw4=spam strictest"
        << "spam" << 9 << 1 << QJsonValue(QJsonArray{1}) << "DelRoomMember,AddOPLog";
    QTest::newRow("on: a tie keeps the order")
        << "cont=2/10/3 kw2=spam strictest"
        << "spam" << 9 << 2 << QJsonValue(QJsonArray{1}) << "SendRoomMsg,DelRoomMember,AddOPLog";
    QTest::newRow("on: a closed mode is not the strictest")
        << "cont=1/10/3 closed1 kw4=spam strictest"
        << "spam" << 1 << 4 << QJsonValue(QJsonArray{9}) << "SendRoomMsg";
    // The third message holds no keyword, so the burst decides alone even with the option on.
    QTest::newRow("on: the burst alone") << "cont=3/10/3 kw2=spam strictest"
                                         << "hello" << 9 << 3 << kNone << "";
}

void TstAdvanceMsgAnalyzer::strictestOfSeveralRules()
{
    QFETCH(QString, planWords);
    QFETCH(QString, lastText);
    QFETCH(int, code);
    QFETCH(int, mode);
    QFETCH(QJsonValue, also);
    QFETCH(QString, ops);

    m_room->SetPlan(plan(planWords));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    // Only the third text can hold the keyword. The first two just build up the burst.
    const QStringList texts{"a", "b", lastText};
    // The path of the room enforcers: the burst check first, then the analysis.
    for (int i = 0; i < texts.size(); ++i) {
        // Stamps are 1 s apart from the same start, so all three messages fall within the 10 s
        // window.
        const QKaRecvMsg msg = text(kRoomA, "wxid_u1", texts.at(i), {}, start + i * 1000);
        RuleVerdict burst;
        // When the burst check returns true, the message is not passed to the analyzer.
        if (m_room->CheckConsecutiveMsg(msg, &burst))
            continue;
        std::unique_ptr<CAdvanceMsgAnalyzer> analyzer(new CAdvanceMsgAnalyzer(m_room));
        analyzer->setAutoDelete(false);
        analyzer->SetMsg(msg);
        // The burst verdict found above reaches the analyzer here, so run can weigh it against the
        // message's own rules.
        analyzer->SetBurst(burst);
        analyzer->run();
    }
    const QList<ViolationRecord> records = m_owner->records();
    // Across the three messages exactly one record is expected, produced when the third message
    // trips the burst.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().ReasonCode(), code);
    QCOMPARE(records.first().warning.mode, mode);
    QCOMPARE(records.first().evidence.value("also"), also);
    QCOMPARE(journalOps(), ops);
}

QTEST_GUILESS_MAIN(TstAdvanceMsgAnalyzer)
#include "tst_advancemsganalyzer.moc"

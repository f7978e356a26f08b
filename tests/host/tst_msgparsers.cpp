/*
 * Drives the host's message parsers with sample and malformed XML through Qt Test data-driven
 * slots. Each *_data slot adds rows of input and expected values, and the matching slot takes one
 * row, puts the XML into a QKaRecvMsg or hands it straight to a parser, and compares the result.
 * Cards, app messages and image messages are checked for the fields they read and for where in the
 * tree those fields may come from. Hostile inputs must give null results from all three parsers.
 * QKaUtils::WalkMsgXml is tested on its own for the depths it reports, how Next, Stop and Refuse
 * steer it, and its depth bound.
 */
#include "host/qkamsgapp.h"
#include "host/qkamsgcard.h"
#include "host/qkarecvmsg.h"
#include "host/qkautils.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {
const QString kPublicCard = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<msg bigheadimgurl=\"\" smallheadimgurl=\"\" username=\"gh_0123456789ab\" "
    "nickname=\"Some Brand\" alias=\"somebrand\" imagestatus=\"3\" scene=\"17\" sex=\"0\" "
    "certflag=\"24\" certinfo=\"Some Technology Co., Ltd.\" brandFlags=\"0\" />");
const QString kPersonalCard = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<msg username=\"wxid_card01\" nickname=\"Li &amp; Wang\" alias=\"\" certflag=\"0\" sex=\"1\" />");
const QString kWorkCard = QStringLiteral(
    "<msg username=\"1688850000000000@openim\" nickname=\"Zhang\" openimappid=\"3552365301\" openimdesc=\"Some Corp\" />");
const QString kLink = QStringLiteral(
    "<msg><appmsg appid=\"\" sdkver=\"0\">\n <title>Article title</title><des>Summary</des><type>5</type>\n"
    " <url>http://news.example.com/s?id=2650000001&amp;idx=1#rd</url>\n <sourceusername>gh_0123456789ab</sourceusername>\n"
    "</appmsg><fromusername>wxid_member01</fromusername></msg>");
const QString kMiniProgram = QStringLiteral(
    "<msg><appmsg appid=\"\" sdkver=\"0\">\n <title>Share title</title><type>33</type>\n"
    " <url>https://mp.example.com/mp/waerrpage?appid=wx0123456789abcdef</url>\n"
    " <weappinfo><username><![CDATA[gh_0123456789ab@app]]></username>\n"
    "  <appid><![CDATA[wx0123456789abcdef]]></appid><type>2</type>\n"
    "  <pagepath><![CDATA[pages/index/index.html?id=1]]></pagepath></weappinfo>\n"
    "</appmsg><fromusername>wxid_member01</fromusername></msg>");
const QString kFile = QStringLiteral(
    "<msg><appmsg appid=\"\" sdkver=\"0\"><title>report.xlsx</title><type>6</type>\n"
    " <appattach><totallen>8939</totallen><fileext>xlsx</fileext></appattach>\n"
    "</appmsg><fromusername>wxid_member01</fromusername></msg>");
// The inner dataitem and its <type>5</type> sit inside CDATA, so the parser sees them as text and
// the app type stays 24.
const QString kFavNote = QStringLiteral(
    "<msg><appmsg appid=\"\" sdkver=\"0\"><title>Note</title><type>24</type>"
    "<recorditem><![CDATA[<recordinfo><datalist count=\"1\"><dataitem datatype=\"1\"><datadesc>x</datadesc>"
    "<type>5</type></dataitem></datalist></recordinfo>]]></recorditem></appmsg></msg>");
// The quoted message (with its own <type>) comes before the outer type.
const QString kQuote = QStringLiteral(
    "<msg><appmsg appid=\"\" sdkver=\"0\"><title>reply text</title>"
    "<refermsg><type>49</type><svrid>123</svrid><content>&lt;msg&gt;&lt;appmsg&gt;&lt;type&gt;6&lt;/type&gt;"
    "&lt;/appmsg&gt;&lt;/msg&gt;</content></refermsg><type>57</type></appmsg></msg>");
// The image test expects the cdnthumburl value of this img element as the image key.
const QString kPicture = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<msg><img aeskey=\"0123456789abcdef0123456789abcdef\" encryver=\"1\" "
    "cdnthumbaeskey=\"0123456789abcdef0123456789abcdef\" cdnthumburl=\"3057020100044b30490201000204a1b2c3d40400\" "
    "cdnthumblength=\"2146\" cdnthumbheight=\"120\" cdnthumbwidth=\"90\" "
    "cdnmidimgurl=\"3057020100044b30490201000204a1b2c3d50400\" length=\"51361\" hdlength=\"0\" "
    "md5=\"fedcba9876543210fedcba9876543210\" /></msg>");

// Builds nested internal entities: lol1 holds ten lol references, and each lolN holds ten lolN-1
// references, so &lol9; would expand to 10^9 copies of "lol". It is placed in an attribute, in an
// element's text and in the img attribute, so each parser meets it.
QString billionLaughs()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">");
    for (int i = 1; i < 10; ++i)
        xml += QStringLiteral("<!ENTITY lol%1 \"%2\">").arg(i).arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10));
    return xml + QStringLiteral("]><msg username=\"&lol9;\" certflag=\"0\"><appmsg><type>&lol9;</type></appmsg>"
                                "<img cdnthumburl=\"&lol9;\"/></msg>");
}

QString deepNesting()
{
    // Puts 100000 nested <a> start tags inside <msg>, with no matching end tags.
    return QStringLiteral("<msg>") + QStringLiteral("<a>").repeated(100000) + QStringLiteral("</msg>");
}

// Drops the last six characters, which are the closing </msg> of the samples. It then appends
// 300000 empty <x/> elements (1.2 million characters) and closes again, so the result fails only
// for its size.
QString huge(const QString &valid)
{
    // Valid XML, just too large to be a message.
    return valid.left(valid.size() - 6) + QStringLiteral("<x/>").repeated(300000) + QStringLiteral("</msg>");
}
}

class TstMsgParsers : public QObject
{
    Q_OBJECT
private slots:
    void card_data();
    void card();
    void app_data();
    void app();
    void image_data();
    void image();
    void hostileInput_data();
    void hostileInput();
    void appTypeHoldingMarkupIsRefused();
    void walkMsgXml_data();
    void walkMsgXml();
    void walkMsgXmlDepthBound_data();
    void walkMsgXmlDepthBound();
};

void TstMsgParsers::card_data()
{
    QTest::addColumn<QString>("xml");
    // The fourth entry is also checked through FieldCertFlag and decides IsPersonalCard.
    QTest::addColumn<QStringList>("firstFour"); // nickname, alias, account id, flag text

    QTest::newRow("public account") << kPublicCard
                                    << QStringList{"Some Brand", "somebrand", "gh_0123456789ab", "24"};
    QTest::newRow("personal, entity decoded") << kPersonalCard << QStringList{"Li & Wang", "", "wxid_card01", "0"};
    QTest::newRow("work card has no flag") << kWorkCard
                                           << QStringList{"Zhang", "", "1688850000000000@openim", ""};
}

void TstMsgParsers::card()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, firstFour);
    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::Card;
    msg.content = QStringLiteral("  \n") + xml; // surrounding white space is tolerated
    // Only the first four entries of Fields() are compared with the row.
    const QKaMsgCard card = msg.parseMsgCard();
    QVERIFY(!card.IsNull());
    QCOMPARE(card.Fields().mid(0, 4), firstFour);
    QCOMPARE(card.Field(QKaMsgCard::FieldCertFlag), firstFour.at(3));
    // A card counts as personal exactly when its flag text is "0", so the work card's empty flag
    // makes it not personal.
    QCOMPARE(card.IsPersonalCard(), firstFour.at(3) == QLatin1String("0"));
    // An index past the known fields yields an empty string instead of failing.
    QCOMPARE(card.Field(99), QString());
}

void TstMsgParsers::app_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<bool>("favNote");

    // The &amp; in the link's URL must come back decoded as &.
    QTest::newRow("link") << kLink << 5 << "http://news.example.com/s?id=2650000001&idx=1#rd" << "" << false;
    QTest::newRow("mini program") << kMiniProgram << 33 << "https://mp.example.com/mp/waerrpage?appid=wx0123456789abcdef"
                                  << "wx0123456789abcdef" << false;
    QTest::newRow("file") << kFile << 6 << "" << "" << false;
    // Among these rows only the favourites note, app type 24, reports IsFavNote.
    QTest::newRow("favourites note") << kFavNote << 24 << "" << "" << true;
    QTest::newRow("quote keeps the outer type") << kQuote << 57 << "" << "" << false;
    // The app id comes from the <appid> directly under the message's own <weappinfo>, not from an
    // <appid> directly under <appmsg>, so wxB wins over wxA.
    QTest::newRow("appid only from the message's weappinfo")
        << "<msg><appmsg><type>33</type><appid>wxA</appid><weappinfo><appid>wxB</appid></weappinfo></appmsg></msg>"
        << 33 << "" << "wxB" << false;
    // A <weappinfo> nested below another child of <appmsg> is ignored, which leaves the app id
    // empty.
    QTest::newRow("weappinfo deeper down is not the message's")
        << "<msg><appmsg><type>33</type><x><weappinfo><appid>wxC</appid></weappinfo></x></appmsg></msg>" << 33 << ""
        << "" << false;
    // Once <weappinfo> has closed, a later <appid> elsewhere does not count.
    QTest::newRow("after weappinfo closed")
        << "<msg><appmsg><type>33</type><weappinfo/><other><appid>wxD</appid></other></appmsg></msg>" << 33 << ""
        << "" << false;
    // Only the first <appmsg> supplies fields: type 5 and no URL, even though the second one has
    // type 6 and a URL.
    QTest::newRow("a second appmsg is not the message")
        << "<msg><appmsg><type>5</type></appmsg><appmsg><type>6</type><url>u</url></appmsg></msg>" << 5 << ""
        << "" << false;
}

void TstMsgParsers::app()
{
    QFETCH(QString, xml);
    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::App;
    msg.content = xml;
    const QKaMsgApp app = msg.parseMsgApp();
    QVERIFY(!app.IsNull());
    // QTEST compares each getter with the column of that name in the current row.
    QTEST(app.Type(), "type");
    QTEST(app.Url(), "url");
    QTEST(app.AppId(), "appId");
    QTEST(app.IsFavNote(), "favNote");
}

void TstMsgParsers::image_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("key");
    QTest::newRow("picture") << kPicture << "3057020100044b30490201000204a1b2c3d40400";
    QTest::newRow("no img element") << kLink << "";
    // Stripping </msg> leaves the document unclosed, and no key is returned even though the img
    // element is complete, so the image reader needs a well-formed whole.
    QTest::newRow("unclosed") << kPicture.left(kPicture.size() - 6) << "";
    QTest::newRow("plain text") << "hello <b" << "";
}

void TstMsgParsers::image()
{
    QFETCH(QString, xml);
    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::Image;
    msg.content = xml;
    QTEST(msg.image(), "key");
}

void TstMsgParsers::hostileInput_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("empty") << QString();
    QTest::newRow("not xml") << QStringLiteral("just some text");
    QTest::newRow("unclosed card") << QStringLiteral("<msg username=\"wxid_a\" certflag=\"0\">");
    // Cutting the last 20 characters of the link sample leaves it unclosed.
    QTest::newRow("unclosed app") << kLink.left(kLink.size() - 20);
    QTest::newRow("undeclared entity") << QStringLiteral("<msg username=\"&foo;\" certflag=\"0\"><appmsg><type>5</type></appmsg></msg>");
    QTest::newRow("entity expansion") << billionLaughs();
    QTest::newRow("external entity") << QStringLiteral(
        "<!DOCTYPE msg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><msg username=\"&x;\"><appmsg><type>5</type><url>&x;</url></appmsg></msg>");
    QTest::newRow("deep nesting") << deepNesting();
    QTest::newRow("over the size bound") << huge(kLink);
    // Two root elements do not make a single well-formed document.
    QTest::newRow("two roots") << QStringLiteral("<msg certflag=\"0\"/><msg/>");
}

void TstMsgParsers::hostileInput()
{
    // msg.type stays at its default here, yet for every row all three parsers must give a null
    // card, a null app and no image key.
    QFETCH(QString, xml);
    QKaRecvMsg msg;
    msg.content = xml;
    QVERIFY(msg.parseMsgCard().IsNull());
    QVERIFY(msg.parseMsgApp().IsNull());
    QCOMPARE(msg.image(), QString());
}

void TstMsgParsers::appTypeHoldingMarkupIsRefused()
{
    // A <type> that holds an element makes the whole app null, while text that is not a number,
    // such as 5x, gives type -1.
    QVERIFY(QKaMsgApp::fromXml(QStringLiteral("<msg><appmsg><type><b>5</b></type></appmsg></msg>")).IsNull());
    QVERIFY(QKaMsgApp::fromXml(QStringLiteral("<msg><appmsg><type>5x</type></appmsg></msg>")).Type() == -1);
}

void TstMsgParsers::walkMsgXml_data()
{
    QTest::addColumn<QString>("xml");
    // The trace lists +name and depth for each start call and -name and depth for each end call,
    // with the root at depth 1.
    QTest::addColumn<QString>("action"); // "read:NAME", "stop:NAME" or "refuse:NAME" at that element
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("ok");

    QTest::newRow("depths of starts and ends") << "<a><b/><c><d/></c></a>" << ""
                                               << "+a1 +b2 -b2 +c2 +d3 -d3 -c2 -a1" << true;
    // readElementText consumes b's end tag, so the walker makes no end call for b but still sees c
    // at depth 2.
    QTest::newRow("an element read to its end has no end call")
        << "<a><b>text</b><c/></a>" << "read:b" << "+a1 +b2 +c2 -c2 -a1" << true;
    // Stop at b returns true before the mismatched </a> is reached, so the unclosed <c> never
    // appears in the trace.
    QTest::newRow("stop ends the walk before a fault") << "<a><b/><c></a>" << "stop:b" << "+a1 +b2" << true;
    // Refuse ends the walk at once with false.
    QTest::newRow("refuse") << "<a><b/></a>" << "refuse:b" << "+a1 +b2" << false;
    // A parse error makes the walk return false after the starts it has already visited.
    QTest::newRow("malformed") << "<a><b></a>" << "" << "+a1 +b2" << false;
    // A document type declaration makes the walk fail before any start call.
    QTest::newRow("document type") << "<!DOCTYPE a><a/>" << "" << "" << false;
}

void TstMsgParsers::walkMsgXml()
{
    QFETCH(QString, xml);
    QFETCH(QString, action);
    // An empty action gives an empty verb and target, so no element name matches and every start
    // returns Next.
    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const QString at = action.section(QLatin1Char(':'), 1);
    QStringList trace;
    const bool ok = QKaUtils::WalkMsgXml(
        xml,
        [&](QXmlStreamReader &reader, int depth) {
            const QString name = reader.name().toString();
            trace << QStringLiteral("+%1%2").arg(name).arg(depth);
            if (name != at)
                return QKaUtils::XmlStep::Next;
            if (verb == QLatin1String("read"))
                reader.readElementText();
            return verb == QLatin1String("stop")  ? QKaUtils::XmlStep::Stop
                : verb == QLatin1String("refuse") ? QKaUtils::XmlStep::Refuse
                                                  : QKaUtils::XmlStep::Next;
        },
        [&](QXmlStreamReader &reader, int depth) {
            trace << QStringLiteral("-%1%2").arg(reader.name().toString()).arg(depth);
        });
    QTEST(trace.join(QLatin1Char(' ')), "trace");
    QTEST(ok, "ok");
}

void TstMsgParsers::walkMsgXmlDepthBound_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("readSiblings"); // elements read whole by the visitor before the deepest
    QTest::addColumn<bool>("ok");
    QTest::newRow("deepest allowed") << QKaUtils::MaxMsgXmlDepth << false << true;
    QTest::newRow("one deeper") << QKaUtils::MaxMsgXmlDepth + 1 << false << false;
    QTest::newRow("read elements are closed") << QKaUtils::MaxMsgXmlDepth << true << true;
}

// Builds depth-1 open <e> tags, then the optional 200 <t>x</t> siblings at the bottom level, then
// a final <e/> at depth `depth`, then the closing tags. At MaxMsgXmlDepth the walk must succeed
// and report exactly that depth as its deepest; one level more must fail. In the third row each
// <t> is read whole. If those reads left the walker's depth raised, the final <e/> would count up
// to 200 levels deeper.
void TstMsgParsers::walkMsgXmlDepthBound()
{
    QFETCH(int, depth);
    QFETCH(bool, readSiblings);
    const QString siblings = readSiblings ? QStringLiteral("<t>x</t>").repeated(200) : QString();
    const QString xml = QStringLiteral("<e>").repeated(depth - 1) + siblings + QStringLiteral("<e/>")
        + QStringLiteral("</e>").repeated(depth - 1);
    int deepest = 0;
    // No end visitor is passed, since only start depths matter here.
    const bool ok = QKaUtils::WalkMsgXml(xml, [&](QXmlStreamReader &reader, int at) {
        deepest = qMax(deepest, at);
        if (reader.name() == QLatin1String("t"))
            reader.readElementText();
        return QKaUtils::XmlStep::Next;
    });
    QTEST(ok, "ok");
    if (ok)
        QCOMPARE(deepest, depth);
}

QTEST_GUILESS_MAIN(TstMsgParsers)
#include "tst_msgparsers.moc"

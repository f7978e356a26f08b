/*
 * Tests the content keys of CrossRoomContent and the CCrossRoomTracker that reports one member
 * posting the same content in several rooms within a time window. The key tests check which text,
 * link, card and picture variants map to equal or different keys, and which inputs give a null
 * key. posts() replays compact post tokens through Add and renders each returned hit list as room
 * letters and a room count. memoryKeepsOnlyTheWindow checks that the tracker's member and post
 * counts stay bounded by the window and a per-member cap.
 */
#include "advance/crossroomcontent.h"
#include "advance/crossroomtracker.h"
#include "testpictures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using CrossRoomContent::Key;

namespace {

// A post is "time:member:room:content"; content "x" is a text, "p3f" a picture hash in hex.
CCrossRoomTracker::Post post(const QString &token)
{
    // parts.value returns an empty string for a missing part instead of failing, so a short token
    // yields empty fields.
    const QStringList parts = token.split(':');
    const QString content = parts.value(3);
    // A text key's value is the content's first UTF-16 unit, so "x" and "y" differ while equal
    // contents give equal keys; content.at(0) needs a non-empty content, which every token in
    // posts_data has.
    Key key{CrossRoomContent::Text, content.at(0).unicode(), content};
    if (content.startsWith('p'))
        key = Key{CrossRoomContent::Picture, content.mid(1).toULongLong(nullptr, 16), content};
    return CCrossRoomTracker::Post{parts.value(1), parts.value(2), key, parts.value(0).toLongLong()};
}

// "AB/2": rooms A and B punished, the content seen in 2 rooms; "-": none.
QString shown(const QList<CCrossRoomTracker::Hit> &hits)
{
    if (hits.isEmpty())
        return QStringLiteral("-");
    QString rooms;
    for (const CCrossRoomTracker::Hit &hit : hits)
        rooms += hit.room;
    // The room count is read from the first hit only, after the letters of every punished room.
    return rooms + '/' + QString::number(hits.first().rooms);
}

QImage picture(quint32 seed)
{
    // A fixed seed makes the generator, and so the picture, repeat exactly: seed 7 reproduces the
    // original and seed 8 gives a different picture.
    QRandomGenerator rng(seed);
    return TestPictures::BusyPicture(QSize(640, 480), rng, TestPictures::BusyStyle::Sale());
}

} // namespace

class TstCrossRoom : public QObject
{
    Q_OBJECT
private slots:
    void sameTextAfterNormalisation_data();
    void sameTextAfterNormalisation();
    void shortTextsNeverCount_data();
    void shortTextsNeverCount();
    void linksByHostAndPath_data();
    void linksByHostAndPath();
    void picturesReencodedOrResized_data();
    void picturesReencodedOrResized();
    void posts_data();
    void posts();
    void memoryKeepsOnlyTheWindow();
};

void TstCrossRoom::sameTextAfterNormalisation_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("full width and case") << "ＡＢＣ加微信ｘｙｚ１２３" << "abc加微信XYZ123" << true;
    QTest::newRow("spaces, punctuation, emoji") << "加 微 信：abc-123！！😀😀" << "加微信abc123" << true;
    QTest::newRow("symbols") << "~￥99 特价好货，快来抢购~" << "99特价好货快来抢购" << true;
    QTest::newRow("invisible characters") << QString::fromUtf8("加\u200b微\u200d信abc\u2060123") << "加微信abc123" << true;
    QTest::newRow("circled digits") << "优惠①②③④⑤⑥" << "优惠123456" << true;
    QTest::newRow("line feeds and tabs") << "加微信\n\tabc 123" << "加微信abc123" << true;
    QTest::newRow("another word") << "加微信领红包快来呀" << "加微信领红包快来啊" << false;
    QTest::newRow("another digit") << "promo code 12345678" << "promo code 12345679" << false;
}

void TstCrossRoom::sameTextAfterNormalisation()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const Key ka = CrossRoomContent::OfText(a);
    const Key kb = CrossRoomContent::OfText(b);
    // Both texts must be long enough to yield a key, otherwise comparing two null keys would pass
    // trivially.
    QVERIFY(!ka.IsNull());
    QVERIFY(!kb.IsNull());
    QCOMPARE(ka.value == kb.value, same);
    // The shown form is compared too, so the normalised display text must match as well as the
    // value.
    QCOMPARE(ka.shown == kb.shown, same);
}

void TstCrossRoom::shortTextsNeverCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counts");
    QTest::newRow("seven letters") << "一二三四五六七" << false;
    QTest::newRow("seven among punctuation") << "a-b c.d!e?f g😀😀😀😀" << false;
    QTest::newRow("only symbols and emoji") << "~~~￥￥￥!!!😀😀😀😀😀" << false;
    QTest::newRow("empty") << "" << false;
    // The rows show the threshold: eight counted characters make a key, seven do not; spaces,
    // punctuation, symbols and emoji are not counted, and a character beyond the basic plane
    // counts once though it takes two UTF-16 units.
    QTest::newRow("eight") << "abcd efgh" << true;
    QTest::newRow("eight beyond the basic plane") << QString::fromUtf8("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇") << true;
}

void TstCrossRoom::shortTextsNeverCount()
{
    QFETCH(QString, text);
    QFETCH(bool, counts);
    QCOMPARE(!CrossRoomContent::OfText(text).IsNull(), counts);
}

void TstCrossRoom::linksByHostAndPath_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Scheme, host case, query, fragment and a trailing slash are all ignored; only host and path
    // decide.
    QTest::newRow("query, fragment, scheme, host case") << "http://Deals.Example.NET/s?id=1"
                                                       << "https://deals.example.net/s/?id=2#x" << true;
    QTest::newRow("another path") << "https://deals.example.net/s" << "https://deals.example.net/t" << false;
    QTest::newRow("another host") << "https://deals.example.net/s" << "https://deals.example.org/s" << false;
}

void TstCrossRoom::linksByHostAndPath()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const Key ka = CrossRoomContent::OfLink(QUrl(a));
    const Key kb = CrossRoomContent::OfLink(QUrl(b));
    QCOMPARE(ka.kind, CrossRoomContent::Link);
    QCOMPARE(ka.value == kb.value, same);
    // A card, a mini program and a link of the same text stay apart by their kind.
    QCOMPARE(CrossRoomContent::OfCard(QStringLiteral("gh_seller")).kind, CrossRoomContent::Card);
    QVERIFY(CrossRoomContent::OfMiniProgram(QString()).IsNull());
}

void TstCrossRoom::picturesReencodedOrResized_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("same");
    QTest::newRow("PNG") << QByteArray("png") << -1 << 1.0 << 7u << true;
    QTest::newRow("JPEG, quality 40") << QByteArray("jpeg") << 40 << 1.0 << 7u << true;
    QTest::newRow("half size, JPEG") << QByteArray("jpeg") << 70 << 0.5 << 7u << true;
    QTest::newRow("thumbnail, JPEG 30") << QByteArray("jpeg") << 30 << 0.25 << 7u << true;
    QTest::newRow("enlarged, PNG") << QByteArray("png") << -1 << 1.7 << 7u << true;
    QTest::newRow("another picture") << QByteArray("jpeg") << 90 << 1.0 << 8u << false;
}

void TstCrossRoom::picturesReencodedOrResized()
{
    QFETCH(QByteArray, format);
    QFETCH(int, quality);
    QFETCH(qreal, scale);
    QFETCH(quint32, seed);
    QFETCH(bool, same);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString original = dir.filePath("original.jpg");
    // The original is always seed 7 saved as JPEG at quality 85; the copy is scaled by the row's
    // factor and saved with the row's format and quality.
    QVERIFY(TestPictures::Save(picture(7), original, "jpeg", 85));
    QImage copy = picture(seed);
    // Multiplying a QSize by a qreal rounds each side, so 640x480 at 0.25 gives 160x120.
    copy = copy.scaled(copy.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString copied = dir.filePath("copy." + format);
    QVERIFY(TestPictures::Save(copy, copied, format, quality));

    const Key a = CrossRoomContent::OfPictureFile(original);
    const Key b = CrossRoomContent::OfPictureFile(copied);
    QCOMPARE(a.kind, CrossRoomContent::Picture);
    QCOMPARE(b.kind, CrossRoomContent::Picture);
    // Picture values are compared with Same rather than ==, since re-encoding and resizing change
    // the value slightly while Same still accepts it.
    QCOMPARE(CrossRoomContent::Same(CrossRoomContent::Picture, a.value, b.value), same);
    // A file that does not exist yields a null key.
    QVERIFY(CrossRoomContent::OfPictureFile(dir.filePath("missing.png")).IsNull());
}

void TstCrossRoom::posts_data()
{
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("posts");
    QTest::addColumn<QString>("hits");

    // With a count of 2, B's post punishes both A and B with two rooms seen; C's later post is
    // punished alone with three rooms, and A and B are not named again.
    QTest::newRow("two rooms of three suffice") << 10000 << 2 << "0:m:A:x 1000:m:B:x 2000:m:C:x" << "- AB/2 C/3";
    QTest::newRow("three rooms needed") << 10000 << 3 << "0:m:A:x 1000:m:B:x 2000:m:C:x" << "- - ABC/3";
    QTest::newRow("exactly the window") << 10000 << 2 << "0:m:A:x 10000:m:B:x" << "- AB/2";
    QTest::newRow("outside the window") << 10000 << 2 << "0:m:A:x 10001:m:B:x" << "- -";
    // Posts may arrive out of time order: B's post at 1000 is still within 10000 ms of A's at
    // 5000.
    QTest::newRow("a late arrival counts") << 10000 << 2 << "5000:m:A:x 1000:m:B:x" << "- AB/2";
    QTest::newRow("one room twice") << 10000 << 2 << "0:m:A:x 1:m:A:x" << "- -";
    QTest::newRow("other content") << 10000 << 2 << "0:m:A:x 1:m:B:y" << "- -";
    QTest::newRow("other member") << 10000 << 2 << "0:m:A:x 1:n:B:x" << "- -";
    // After x is punished in A and B, repeating x there gives no hit; the new content y starts its
    // own count and hits again.
    QTest::newRow("once per room and content") << 10000 << 2 << "0:m:A:x 1:m:B:x 2:m:A:x 3:m:B:x 4:m:A:y 5:m:B:y"
                                               << "- AB/2 - - - AB/2";
    // At 30000 the first posts of x are over 10000 ms old and gone, so the same content can be
    // punished once more.
    QTest::newRow("again once everything expired") << 10000 << 2 << "0:m:A:x 1:m:B:x 30000:m:A:x 30001:m:B:x"
                                                   << "- AB/2 - AB/2";
    QTest::newRow("pictures six bits apart") << 10000 << 2 << "0:m:A:p0 1:m:B:p3f" << "- AB/2";
    QTest::newRow("pictures seven bits apart") << 10000 << 2 << "0:m:A:p0 1:m:B:p7f" << "- -";
    QTest::newRow("count 0 is off") << 10000 << 0 << "0:m:A:x 1:m:B:x" << "- -";
}

void TstCrossRoom::posts()
{
    QFETCH(int, windowMs);
    QFETCH(int, count);
    QFETCH(QString, posts);
    QFETCH(QString, hits);

    CCrossRoomTracker tracker;
    QStringList got;
    for (const QString &token : posts.split(' '))
        got << shown(tracker.Add(post(token), windowMs, count));
    QCOMPARE(got.join(' '), hits);
}

// Members who stop posting are forgotten and one member's flood is capped: memory follows the
// window, not the history.
void TstCrossRoom::memoryKeepsOnlyTheWindow()
{
    CCrossRoomTracker tracker;
    constexpr int kWindowMs = 100;
    constexpr int kMembers = 20000;
    // Every post has its own content and one room, so nothing ever hits and only memory use is
    // measured.
    const auto add = [&](const QString &member, const QString &room, quint64 content, qint64 time) {
        tracker.Add(CCrossRoomTracker::Post{member, room, Key{CrossRoomContent::Text, content, QString()}, time},
                    kWindowMs, 2);
    };
    int most = 0;
    for (int i = 0; i < kMembers; ++i) {
        // Member i posts at time i ms, so with a 100 ms window only about the last 100 members are
        // still inside it.
        add(QStringLiteral("m%1").arg(i), QStringLiteral("A"), quint64(i), i);
        most = qMax(most, tracker.MemberCount());
    }
    // The window's members plus at most one sweep's worth not yet forgotten.
    QVERIFY2(most <= kWindowMs + 1 + 1024, qPrintable(QString::number(most)));
    // Every remaining member keeps a single post, so the post count equals the member count.
    QCOMPARE(tracker.PostCount(), tracker.MemberCount());

    for (int i = 0; i < 3000; ++i)
        add(QStringLiteral("flood"), QStringLiteral("B"), 1, 1000000);
    QCOMPARE(tracker.MemberCount(), 1);
    QCOMPARE(tracker.PostCount(), CCrossRoomTracker::MaxPostsPerMember);

    tracker.Clear();
    QCOMPARE(tracker.PostCount(), 0);
}

QTEST_MAIN(TstCrossRoom)
#include "tst_crossroom.moc"

/*
 * Tests CKeywordMatcher, which splits newline-separated keyword lists and finds the first keyword
 * of an ordered list of modes that occurs in a text. Each case checks the indexed Find against
 * FindByLoop, the plain reference search, so the loop's order is the rule. Modes are tried in
 * their position in the list and keywords in list order; a mode-0 entry takes no part. A miss
 * gives mode 0 with an empty keyword. The file also checks that CAdvanceRoomPlan builds its
 * keyword and nickname mode lists from a plan. It then runs Find on two shared matchers from four
 * threads at once.
 */
#include "advance/advanceroomplan.h"
#include "advance/keywordmatcher.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>

using Modes = QList<CKeywordMatcher::ModeKeywords>;
// Registers the list type so it can serve as a QTest data column through addColumn<Modes> and
// QFETCH.
Q_DECLARE_METATYPE(Modes)

class TstKeywordMatcher : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void firstMatch_data();
    void firstMatch();
    void sameAsLoopOnRandomTexts();
    void modesOfAPlan();
    void usableFromManyThreads();
};

// Lines split on "\n", "\r\n" and a lone "\r", and empty lines are dropped. Spaces inside a
// keyword are kept, so "a\r\n\r\nb\r\n" gives {"a", "b"} and " a " stays as written.
void TstKeywordMatcher::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("crlf and blank lines") << "a\r\n\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone cr") << "\ra\rb" << QStringList{"a", "b"};
    QTest::newRow("spaces stay") << " a \n b" << QStringList{" a ", " b"};
}

void TstKeywordMatcher::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QCOMPARE(CKeywordMatcher::SplitKeywords(text), keywords);
}

// Each row lists the modes, the text and the expected mode and keyword, where 0 and "" mean no
// match. The position of a keyword in its list decides the result, not its position in the text.
// For example, "world\nhello" on "hello world" yields "world".
void TstKeywordMatcher::firstMatch_data()
{
    QTest::addColumn<Modes>("modes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keyword");

    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, a surrogate pair
    const QString hanA = QString(QChar(0x6100));                   // bytes 00 61 in UTF-16LE

    QTest::newRow("no modes") << Modes() << "anything" << 0 << "";
    QTest::newRow("empty lists") << Modes{{2, ""}, {1, "\n\r\n"}} << "anything" << 0 << "";
    QTest::newRow("empty text") << Modes{{2, "a"}} << "" << 0 << "";
    QTest::newRow("list order, not text order") << Modes{{2, "world\nhello"}} << "hello world" << 2 << "world";
    // The first entry of the list wins even though its mode number is larger and its keyword
    // appears later in the text.
    QTest::newRow("mode order wins over list order") << Modes{{2, "zz\nyy"}, {1, "hello"}} << "hello yy" << 2
                                                     << "yy";
    QTest::newRow("later mode when earlier misses") << Modes{{2, "zz"}, {1, "hello"}, {3, "h"}} << "hello" << 1
                                                    << "hello";
    QTest::newRow("keyword inside another") << Modes{{4, "abcd\nbc"}} << "xbcx abcd" << 4 << "abcd";
    // No longest-match rule applies: "bc" is listed before "abcd" and is returned.
    QTest::newRow("inner keyword listed first") << Modes{{4, "bc\nabcd"}} << "abcd" << 4 << "bc";
    QTest::newRow("overlapping keywords") << Modes{{5, "cde\nabc"}} << "abcde" << 5 << "cde";
    QTest::newRow("same keyword in two modes") << Modes{{2, "x\nspam"}, {1, "spam"}} << "spam" << 2 << "spam";
    QTest::newRow("repeated in a list") << Modes{{3, "b\na\nb"}} << "ab" << 3 << "b";
    QTest::newRow("case matters") << Modes{{2, "Spam"}} << "spam SPAM" << 0 << "";
    QTest::newRow("crlf separated") << Modes{{2, "foo\r\nbar\r\r\nbaz"}} << "xxbaz" << 2 << "baz";
    QTest::newRow("keyword with spaces") << Modes{{2, "a b"}} << "ab a  b a b" << 2 << "a b";
    QTest::newRow("chinese") << Modes{{2, "加微信\n代购"}} << "欢迎代购，加微信" << 2 << "加微信";
    QTest::newRow("surrogate pair") << Modes{{2, smile}} << "hi " + smile << 2 << smile;
    // Matching works on UTF-16 code units, so a lone high surrogate is found inside the pair.
    QTest::newRow("half of a surrogate pair") << Modes{{2, smile.left(1)}} << smile << 2 << smile.left(1);
    // "a" is 61 00; the text 00 61 | 00 62 holds "61 00" only across a character boundary.
    QTest::newRow("no match across characters") << Modes{{2, "a"}} << hanA + QString(QChar(0x6200)) << 0 << "";
    QTest::newRow("whole text") << Modes{{1, "exact"}} << "exact" << 1 << "exact";
    // The mode-0 entry is skipped even though "a" occurs first, so mode 4 with "b" is the answer.
    QTest::newRow("mode 0 ignored") << Modes{{0, "a"}, {4, "b"}} << "ab" << 4 << "b";
}

void TstKeywordMatcher::firstMatch()
{
    QFETCH(Modes, modes);
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, keyword);

    const CKeywordMatcher matcher(modes);
    const CKeywordMatcher::Match expected{mode, keyword};
    // The reference loop is checked against the table first, so a bad row fails there rather than
    // blaming the matcher. The fields are then compared one at a time to show which of them
    // differs.
    QCOMPARE(CKeywordMatcher::FindByLoop(modes, text), expected);
    const CKeywordMatcher::Match found = matcher.Find(text);
    QCOMPARE(found.mode, mode);
    QCOMPARE(found.keyword, keyword);
}

namespace {

// Short strings over a small alphabet mixing ASCII, CJK, line breaks, a surrogate pair and
// characters whose UTF-16 bytes look like ASCII ones when read across a boundary.
QString randomText(QRandomGenerator &rng, int maxLen)
{
    // The emoji takes two QChars and at() picks single code units, so random texts can hold lone
    // surrogate halves. QChar(0x0061) repeats 'a', which gives it twice the weight.
    static const QString alphabet = QString::fromUtf8("abcAB 加微信代购\xF0\x9F\x98\x80") + QChar(0x6100)
        + QChar(0x0061) + QChar(0x6200);
    // bounded() excludes its upper bound, so the length runs from 0 to maxLen inclusive; maxLen 3
    // gives 0 to 3 characters.
    const int len = int(rng.bounded(maxLen + 1));
    QString text;
    for (int i = 0; i < len; ++i)
        text += alphabet.at(int(rng.bounded(alphabet.size())));
    return text;
}

} // namespace

void TstKeywordMatcher::sameAsLoopOnRandomTexts()
{
    // A fixed seed makes any failing round repeat the same way on every run.
    QRandomGenerator rng(20240607);
    int matched = 0;
    for (int round = 0; round < 200; ++round) {
        Modes modes;
        const QList<int> order{2, 1, 3, 4, 5};
        for (int mode : order) {
            // One time in five a mode is left out entirely.
            if (rng.bounded(5) == 0)
                continue; // a mode that takes no part
            QStringList words;
            // Up to 7 words, including none. A word may itself be empty, and the join then leaves
            // blank lines that SplitKeywords must drop.
            const int count = int(rng.bounded(8));
            for (int i = 0; i < count; ++i)
                words << randomText(rng, 3);
            // The separators cover every line-break form split handles; "\n\n" also produces empty
            // lines.
            const char *separators[] = {"\n", "\r\n", "\r", "\n\n"};
            modes.append({mode, words.join(QLatin1String(separators[rng.bounded(4)]))});
        }
        const CKeywordMatcher matcher(modes);
        for (int i = 0; i < 50; ++i) {
            const QString text = randomText(rng, 24);
            const CKeywordMatcher::Match expected = CKeywordMatcher::FindByLoop(modes, text);
            const CKeywordMatcher::Match found = matcher.Find(text);
            if (found != expected) {
                QFAIL(qPrintable(QStringLiteral("round %1: \"%2\" gave %3/%4, loop %5/%6")
                                     .arg(round).arg(text).arg(found.mode).arg(found.keyword)
                                     .arg(expected.mode).arg(expected.keyword)));
            }
            // There are 200 rounds of 50 texts, 10000 texts in all, so the bounds below need at
            // least a tenth to match and a tenth to miss.
            matched += expected.mode != 0;
        }
    }
    // The texts must exercise both outcomes.
    QVERIFY(matched > 1000);
    QVERIFY(matched < 9000);
}

void TstKeywordMatcher::modesOfAPlan()
{
    // Mode 4 is closed and mode 3 has its keyword rule off, while every mode has its nickname rule
    // on.
    CPlanViolationCfg plan;
    for (int mode = 1; mode <= 5; ++mode) {
        PunishmentCfg cfg;
        cfg.open = mode != 4;
        cfg.keyword_open = mode != 3;
        cfg.nickname_open = true;
        cfg.keywords = QStringLiteral("kw%1").arg(mode);
        cfg.nicknames = QStringLiteral("nick%1").arg(mode);
        plan.SetPunishment(RemoveMemberType(mode), cfg);
    }
    // Order 2, 1, 3, 4, 5; a mode takes part only when open with its rule on.
    const Modes keywords = CAdvanceRoomPlan::KeywordModes(plan);
    // Only modes 2, 1 and 5 remain for keywords: 3 has its rule off and 4 is closed.
    QCOMPARE(keywords.size(), 3);
    QCOMPARE(keywords.at(0).mode, 2);
    QCOMPARE(keywords.at(1).mode, 1);
    QCOMPARE(keywords.at(2).mode, 5);
    const Modes nicknames = CAdvanceRoomPlan::NicknameModes(plan);
    // Only closed mode 4 drops out of the nicknames, giving 2, 1, 3, 5, so index 2 is mode 3.
    QCOMPARE(nicknames.size(), 4);
    QCOMPARE(nicknames.at(2).mode, 3);
    QCOMPARE(nicknames.at(2).text, QStringLiteral("nick3"));

    const CAdvanceRoomPlan prepared(plan);
    QVERIFY(prepared.HasOpenKeywordRule());
    QVERIFY(prepared.HasOpenNicknameRule());
    // kw4 and kw3 belong to modes left out of the matcher, so only kw5 matches.
    QCOMPARE(prepared.MsgKeywords().Find("kw4 kw3 kw5").mode, 5);
    // nick4 belongs to the closed mode, so nothing matches.
    QCOMPARE(prepared.NicknameKeywords().Find("nick4").mode, 0);
}

void TstKeywordMatcher::usableFromManyThreads()
{
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words << QStringLiteral("词%1号").arg(i);
    const Modes modes{{2, words.join('\n')}};
    const CKeywordMatcher first(modes);
    const CKeywordMatcher second(Modes{{1, "other"}});
    // This confirms the 500-keyword matcher took the accelerated path, so the threads exercise it.
    QVERIFY(first.IsAccelerated());
    QCOMPARE(first.KeywordCount(), 500);

    QAtomicInt wrong;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference, which is sound because waitForDone below keeps the
        // locals alive. Since 7 and 500 share no factor, (i * 7) % 500 visits each word once per
        // task; for example, i = 72 gives word 4. No other word can match, because each word ends
        // in its own closing character.
        pool.start(QRunnable::create([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Two databases on one thread share its scratch.
                const QString text = QStringLiteral("这是 %1 词%2号 other").arg(t).arg((i * 7) % 500);
                if (first.Find(text).keyword != QStringLiteral("词%1号").arg((i * 7) % 500))
                    wrong.ref();
                // "other" ends every text, so the second matcher must always report mode 1.
                if (second.Find(text).mode != 1)
                    wrong.ref();
            }
        }));
    }
    // The counter is read only after every task has finished.
    pool.waitForDone();
    QCOMPARE(wrong.loadRelaxed(), 0);
}

QTEST_GUILESS_MAIN(TstKeywordMatcher)
#include "tst_keywordmatcher.moc"

/*
 * Drives CConsecutiveMsgWindow::Add through per-sender message sequences and checks which calls
 * report a trigger. Each data row gives a window width in milliseconds, a message count,
 * space-separated "time:sender" tokens and one 0/1 per message; sequences() builds the same 0/1
 * string from Add's return values and compares the two. triggerForgetsOnlyThatSender then checks
 * the per-sender counts and the total size the window keeps after a trigger and after old entries
 * expire.
 */
#include "advance/consecutivemsgwindow.h"

#include <QtTest>

// A message is "time:sender"; the expected column marks which messages trigger ("1").
class TstConsecutiveMsgWindow : public QObject
{
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void triggerForgetsOnlyThatSender();
};

void TstConsecutiveMsgWindow::sequences_data()
{
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("msgCount");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("triggers");

    QTest::newRow("tenth within the window") << 10000 << 10
        << "0:a 1000:a 2000:a 3000:a 4000:a 5000:a 6000:a 7000:a 8000:a 9000:a" << "0000000001";
    QTest::newRow("count restarts after a trigger") << 10000 << 3
        << "0:a 1:a 2:a 3:a 4:a 5:a" << "001001";
    // 0 and 10000 are exactly 10000 ms apart and still count together, so the window's edge is
    // inclusive; the next row, 1 ms later, drops the first message.
    QTest::newRow("exactly the window stays") << 10000 << 2 << "0:a 10000:a" << "01";
    QTest::newRow("one more falls out") << 10000 << 2 << "0:a 10001:a" << "00";
    QTest::newRow("one sender twice in a millisecond") << 10000 << 3 << "5:a 5:a 5:a" << "001";
    QTest::newRow("two senders in a millisecond") << 10000 << 2 << "5:a 5:b 6:b 6:a" << "0011";
    QTest::newRow("others do not count") << 10000 << 3 << "0:a 1:b 2:c 3:a 4:b 5:a" << "000001";
    QTest::newRow("count 0 never triggers") << 10000 << 0 << "0:a 0:a 0:a" << "000";
    QTest::newRow("count 1 triggers every time") << 10000 << 1 << "0:a 0:a" << "11";
    QTest::newRow("zero window keeps only the same millisecond") << 0 << 2 << "0:a 1:a 1:a" << "001";
}

void TstConsecutiveMsgWindow::sequences()
{
    QFETCH(int, windowMs);
    QFETCH(int, msgCount);
    QFETCH(QString, messages);
    QFETCH(QString, triggers);

    CConsecutiveMsgWindow window;
    QString got;
    const QStringList list = messages.split(' ');
    for (const QString &message : list) {
        const qint64 time = message.section(':', 0, 0).toLongLong();
        // section(':', 1) keeps everything after the first colon as the sender name.
        got += window.Add(time, message.section(':', 1), windowMs, msgCount) ? '1' : '0';
    }
    QCOMPARE(got, triggers);
}

void TstConsecutiveMsgWindow::triggerForgetsOnlyThatSender()
{
    CConsecutiveMsgWindow window;
    window.Add(0, "a", 10000, 3);
    window.Add(1, "b", 10000, 3);
    window.Add(2, "a", 10000, 3);
    window.Add(3, "b", 10000, 3);
    // Sender a has entries at 0 and 2, so its third entry at 4 reaches the count of 3; the trigger
    // clears only a's entries, leaving b's two.
    QVERIFY(window.Add(4, "a", 10000, 3));
    QCOMPARE(window.CountOf("a"), 0);
    QCOMPARE(window.CountOf("b"), 2);
    QCOMPARE(window.Size(), 2);
    // Entries that fall out of the window leave the counts too.
    QVERIFY(!window.Add(20000, "b", 10000, 3));
    // At 20000 the b entries at 1 and 3 are over 10000 ms old and drop out; only the new b entry
    // stays, below the count of 3.
    QCOMPARE(window.CountOf("b"), 1);
    QCOMPARE(window.Size(), 1);
}

QTEST_GUILESS_MAIN(TstConsecutiveMsgWindow)
#include "tst_consecutivemsgwindow.moc"

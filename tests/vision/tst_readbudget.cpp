// The budget of one read: CPU time of the reading thread, with a wall-clock cap as a safety net.
#include "vision/readbudget.h"

#include <QtTest>

#include <QThread>

#include <memory>

using Vision::CReadTimer;
using Vision::ReadBudget;

namespace {

// Clocks the test moves by hand; they start far from zero, as real ones do.
struct FakeClocks
{
    qint64 cpuNs = 123456789;
    qint64 wallNs = 987654321000;
};

constexpr qint64 kNsPerMs = 1000000;

// Spends about `ms` of the calling thread's CPU time.
void spin(qint64 ms)
{
    const qint64 start = CReadTimer::ThreadCpuNs();
    volatile quint64 sink = 0;
    while (CReadTimer::ThreadCpuNs() - start < ms * kNsPerMs)
        sink = sink + 1;
}

} // namespace

class TstReadBudget : public QObject
{
    Q_OBJECT
private slots:
    void expiry_data();
    void expiry();
    void waitingCostsNoCpuTime();
    void otherThreadsWorkIsNotCounted();
};

void TstReadBudget::expiry_data()
{
    QTest::addColumn<qint64>("cpuMs");
    QTest::addColumn<qint64>("wallMs");
    QTest::addColumn<qint64>("cpuSpentMs");
    QTest::addColumn<qint64>("wallSpentMs");
    QTest::addColumn<bool>("expired");
    QTest::newRow("within both") << qint64(5000) << qint64(60000) << qint64(4999) << qint64(59999) << false;
    QTest::newRow("CPU time spent") << qint64(5000) << qint64(60000) << qint64(5000) << qint64(5200) << true;
    QTest::newRow("starved reader keeps its budget")
        << qint64(5000) << qint64(60000) << qint64(300) << qint64(45000) << false;
    QTest::newRow("wall-clock cap reached") << qint64(5000) << qint64(60000) << qint64(300) << qint64(60000) << true;
    QTest::newRow("no CPU time at all") << qint64(0) << qint64(-1) << qint64(0) << qint64(0) << true;
    QTest::newRow("no bounds") << qint64(-1) << qint64(-1) << qint64(1000000) << qint64(1000000) << false;
    QTest::newRow("CPU bound only") << qint64(5000) << qint64(-1) << qint64(10) << qint64(1000000) << false;
}

void TstReadBudget::expiry()
{
    QFETCH(qint64, cpuMs);
    QFETCH(qint64, wallMs);
    QFETCH(qint64, cpuSpentMs);
    QFETCH(qint64, wallSpentMs);
    QFETCH(bool, expired);
    auto clocks = std::make_shared<FakeClocks>();
    const CReadTimer timer(
        ReadBudget{cpuMs, wallMs}, [clocks] { return clocks->cpuNs; }, [clocks] { return clocks->wallNs; });
    QVERIFY(cpuMs == 0 || !timer.HasExpired());
    clocks->cpuNs += cpuSpentMs * kNsPerMs;
    clocks->wallNs += wallSpentMs * kNsPerMs;
    QCOMPARE(timer.CpuElapsedMs(), cpuSpentMs);
    QCOMPARE(timer.WallElapsedMs(), wallSpentMs);
    QCOMPARE(timer.HasExpired(), expired);
}

// The real clocks: a thread that sleeps (as one at idle priority waits for a core) spends wall
// time but no CPU time.
void TstReadBudget::waitingCostsNoCpuTime()
{
    const CReadTimer cpuOnly(ReadBudget{20, -1});
    const CReadTimer capped(ReadBudget{20, 20});
    QThread::msleep(60);
    QVERIFY(!cpuOnly.HasExpired());
    QVERIFY(capped.HasExpired());
    spin(25);
    QVERIFY(cpuOnly.HasExpired());
}

// The CPU clock is the calling thread's, not the process's: other threads' work (message
// analysis, other readers) does not eat a read's budget.
void TstReadBudget::otherThreadsWorkIsNotCounted()
{
    const CReadTimer timer(ReadBudget{20, -1});
    std::unique_ptr<QThread> busy(QThread::create([] { spin(60); }));
    busy->start();
    QVERIFY(busy->wait(60000));
    QVERIFY2(!timer.HasExpired(), qPrintable(QString::number(timer.CpuElapsedMs())));
}

QTEST_APPLESS_MAIN(TstReadBudget)
#include "tst_readbudget.moc"

// Writes committed together from many threads (PostgreSQL: one account's together), and reads
// that do not wait for a writer; on both backends.

#include "serverfixture.h"

#include "server/dbconnection.h"
#include "server/membersummary.h"
#include "server/planstore.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"
#include "server/violationlist.h"
#include "server/violationstore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Guards against a read that would wait for the writer forever; never a speed check.
constexpr auto kDeadlockGuard = std::chrono::seconds(60);

// Reads the summary count for one member of a plan under account 1, the account created in
// initTestCase; returns -1 when the query fails or the page is empty, so a missing row never
// passes as a real count.
int ListedTimes(CViolationStore &store, qint64 plan, const QString &wxid)
{
    ViolationListQuery query;
    query.wxid = wxid;
    QList<MemberSummary> page;
    int total = 0;
    if (!store.Summaries(1, plan, query, &page, &total).IsOk() || page.isEmpty())
        return -1;
    return page.first().times;
}

} // namespace

class TestServerWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readersDoNotWaitForWriters();
    void concurrentWritesAreEachCountedOnce();

private:
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so m_db closes before the database and the temporary
    // directory that hold the file go away.
    std::unique_ptr<TestDatabase> m_database;
    CServerDb m_db;
    qint64 m_plan = 0;
};

// Both tests rely on account 1 and the plan stored in m_plan; the account row must exist before
// CPlanStore::Add is called.
void TestServerWrites::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    QVERIFY(m_dir.isValid());
    m_database = std::make_unique<TestDatabase>(m_dir.filePath("w.db"));
    QString error;
    QVERIFY2(m_db.Open(m_database->Target(), &error), qPrintable(error));
    {
        CDbLease db(m_db);
        QVERIFY(db->Execute("INSERT INTO accounts (id, wxid, token_hash, key_serial, created) VALUES (1, 'a', 't', 1, 0);"));
    }
    QVERIFY(CPlanStore(m_db).Add(1, {{"name", "P"}, {"room_wxids", "r"}}, &m_plan).IsOk());
}

void TestServerWrites::readersDoNotWaitForWriters()
{
    CViolationStore store(m_db);
    ViolationInput input;
    input.planId = m_plan;
    input.roomId = "r";
    input.member.wxid = "seen";
    input.isCount = 1;
    qint64 id = 0;
    int times = 0;
    // Commits the first write, so the committed count for "seen" is 1.
    QVERIFY(store.Add(1, input, &id, &times).IsOk());

    // The writer holds the database with a write not yet committed.
    auto writer = std::make_unique<CDbLease>(m_db);
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once, so the reader below really runs
    // while a writer holds it.
    QVERIFY((*writer)->Execute(TestDatabase::IsPostgres() ? "BEGIN;" : "BEGIN IMMEDIATE;"));
    QVERIFY((*writer)->Execute("UPDATE member_summaries SET times = 99 WHERE wxid = 'seen';"));
    // The read runs on its own thread so that a read stuck behind the writer makes wait_for time
    // out instead of hanging the test.
    auto read = std::async(std::launch::async, [&] { return ListedTimes(store, m_plan, "seen"); });
    QVERIFY(read.wait_for(kDeadlockGuard) == std::future_status::ready);
    QCOMPARE(read.get(), 1); // only what was committed
    QVERIFY((*writer)->Execute("COMMIT;"));
    // Releasing the lease after COMMIT hands the connection back before the next read.
    writer.reset();
    QCOMPARE(ListedTimes(store, m_plan, "seen"), 99);
}

void TestServerWrites::concurrentWritesAreEachCountedOnce()
{
    // 8 threads of 25 writes give 200 attempts; i = 4, 9, 14, 19 and 24 fail in each thread, so 40
    // are refused and 160 stored.
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    CViolationStore store(m_db);
    // Each thread touches only its own slot in these vectors, so they need no lock.
    std::vector<std::vector<int>> counted(kThreads);
    std::vector<int> refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ViolationInput input;
                // Every fifth write names no plan of the account: it fails alone, in its group.
                input.planId = i % 5 == 4 ? 999999 : m_plan;
                input.roomId = "r";
                input.member.wxid = "busy";
                input.member.nickname = QStringLiteral("n%1").arg(t);
                input.reason = 1 + i % 3;
                input.isCount = 1;
                qint64 id = 0;
                int times = 0;
                const StoreResult result = store.Add(1, input, &id, &times);
                // A failure with any other code is neither counted nor refused, so it makes the
                // totals below mismatch.
                if (result.IsOk())
                    counted[size_t(t)].push_back(times);
                else if (result.code == StoreResult::NotFound)
                    ++refused[size_t(t)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QList<int> all;
    int refusals = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (const int times : counted[size_t(t)])
            all.append(times);
        refusals += refused[size_t(t)];
    }
    // Sorted, the 160 returned counts must be exactly 1 through 160 with no gaps or repeats.
    std::sort(all.begin(), all.end());
    const int stored = kThreads * kEach * 4 / 5;
    QCOMPARE(refusals, kThreads * kEach / 5);
    QCOMPARE(all.size(), stored);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i), i + 1); // each count handed out once: no write saw another's half
    // The summary total and the stored rows must both agree with the 160 successful writes.
    QCOMPARE(ListedTimes(store, m_plan, "busy"), stored);
    QList<ViolationRow> rows;
    QVERIFY(store.Rows(1, m_plan, "r", "busy", &rows).IsOk());
    QCOMPARE(rows.size(), stored);
}

QTEST_GUILESS_MAIN(TestServerWrites)
#include "tst_serverwrites.moc"

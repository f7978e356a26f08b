// Servers killed with SIGKILL in the middle of concurrent writes, two servers on one database, and
// the database restarted while serving: every acknowledged write is kept, counts stay exact, and
// the database stays sound.

#include "serverfixture.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr int kRounds = 3;
constexpr int kWriters = 4;

// (room, member) of every stored violation.
QSet<QString> StoredViolations(const QString &db)
{
    QSet<QString> stored;
    for (const QString &row : QueryDatabase(db, "SELECT room_id, wxid FROM violations;"))
        stored.insert(row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('/') + row.section(QLatin1Char('|'), 1, 1));
    return stored;
}

// SQLite's own check of the file; PostgreSQL keeps itself sound.
QString Integrity(const QString &db)
{
    if (TestDatabase::IsPostgres())
        return QStringLiteral("ok");
    return QueryDatabase(db, "PRAGMA integrity_check;").join(QString()).remove(QLatin1Char('|'));
}

// The counts the member's stored violations carry, oldest first: exact counting gives 1, 2, ... n.
QList<int> StoredTimes(const QString &db, const QString &wxid)
{
    QList<int> times;
    const QByteArray sql = "SELECT times FROM violations WHERE wxid = '" + wxid.toLatin1() + "' ORDER BY id;";
    for (const QString &row : QueryDatabase(db, sql))
        times.append(row.section(QLatin1Char('|'), 0, 0).toInt());
    return times;
}

// Runs scripts/pg-cluster.sh on the test cluster; its exit code.
int ClusterScript(const char *command, const QString &cluster, QByteArray *out = nullptr)
{
    QProcess script;
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("QKA_SOURCE_DIR") + QStringLiteral("/scripts/pg-cluster.sh"),
                                          QString::fromLatin1(command), cluster});
    if (!script.waitForFinished(60000))
        return -1;
    if (out)
        *out = script.readAllStandardOutput();
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

QList<int> OneTo(int n)
{
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out.append(i);
    return out;
}

// Writers adding counted violations of one shared member through the given servers, each also
// adding one of its own members per request; they stop when told or after `failuresAllowed`.
class Writers
{
public:
    Writers(const QList<int> &ports, const Account &account, qint64 plan, int failuresAllowed)
    {
        for (int w = 0; w < kWriters; ++w) {
            const int port = ports.at(w % ports.size());
            m_threads.emplace_back([=] {
                const ApiClient client(port, account);
                int failures = 0;
                for (int i = 0; !m_stop.load(); ++i) {
                    const QString room = QStringLiteral("r%1").arg(w);
                    const QString member = QStringLiteral("m%1_%2").arg(port).arg(i);
                    const int own = client.AddViolation(plan, room, member, 3);
                    const int shared = own < 0 ? -1 : client.AddViolation(plan, QStringLiteral("shared"), QStringLiteral("same"), 3);
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (own > 0)
                        m_acknowledged.insert(room + QLatin1Char('/') + member);
                    if (shared > 0) {
                        m_sharedCounts.append(shared);
                        ++m_written;
                    }
                    if ((own < 0 || shared < 0) && ++failures > failuresAllowed)
                        return;
                    if (own < 0 || shared < 0)
                        QThread::msleep(20);
                }
            });
        }
    }
    ~Writers() { Join(); }

    void Join()
    {
        m_stop = true;
        for (std::thread &t : m_threads) {
            if (t.joinable())
                t.join();
        }
    }
    int Written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    QSet<QString> Acknowledged()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_acknowledged;
    }
    QList<int> SharedCounts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sharedCounts;
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    int m_written = 0;
    QSet<QString> m_acknowledged;
    QList<int> m_sharedCounts;
    std::vector<std::thread> m_threads;
};

} // namespace

class TestServerCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedServerKeepsAcknowledgedWrites();
    void twoServersCountExactly();
    void killOneOfTwoServers();
    void databaseRestartWhileServing();
};

void TestServerCrash::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
}

void TestServerCrash::killedServerKeepsAcknowledgedWrites()
{
    ServerProcess server;
    QVERIFY(server.Start());
    const Account account = server.AddAccount(QStringLiteral("wxid_crash"));
    qint64 plan = ApiClient(server.Port(), account).AddPlan({{"name", "Crash"}, {"room_wxids", "r"}});
    QVERIFY(plan > 0);

    QSet<QString> acknowledged;
    for (int round = 0; round < kRounds; ++round) {
        const ApiClient client(server.Port(), account);
        std::mutex mutex;
        std::atomic<int> written{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                // Each writer stops at its first failed request: the server is gone.
                for (int i = 0;; ++i) {
                    const QString room = QStringLiteral("r%1_%2").arg(round).arg(w);
                    const QString member = QStringLiteral("m%1").arg(i);
                    if (client.AddViolation(plan, room, member, 3) < 0)
                        return;
                    ++written;
                    std::lock_guard<std::mutex> lock(mutex);
                    acknowledged.insert(room + QLatin1Char('/') + member);
                }
            });
        }
        // Kill while the writers are busy, after some writes went through.
        QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 20 * (round + 1), 20000);
        server.Kill();
        for (std::thread &writer : writers)
            writer.join();
        QVERIFY(!server.IsRunning());

        QCOMPARE(Integrity(server.DbPath()), QStringLiteral("ok"));
        const QSet<QString> stored = StoredViolations(server.DbPath());
        const QSet<QString> lost = acknowledged - stored;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1Char(' '))));

        // The restarted server serves the same data.
        QVERIFY(server.Start());
        QCOMPARE(ApiClient(server.Port(), account).List(plan).value("pager").toObject().value("numRecords").toInt(), stored.size());
    }
    QCOMPARE(server.Stop(), 0);
}

void TestServerCrash::twoServersCountExactly()
{
    ServerProcess first;
    ServerProcess second(first);
    QVERIFY(first.Start());
    QVERIFY(second.Start());
    const Account account = first.AddAccount(QStringLiteral("wxid_two"));
    const ApiClient one(first.Port(), account);
    const ApiClient two(second.Port(), account);

    // The same plan name through both servers at once: exactly one is stored.
    std::atomic<int> stored{0};
    std::atomic<int> refused{0};
    {
        std::vector<std::thread> adders;
        for (int i = 0; i < 6; ++i) {
            adders.emplace_back([&, i] {
                const ApiReply reply = (i % 2 ? two : one).Post("/member-remove/addPlan", {{"name", "Same"}, {"room_wxids", "shared"}});
                if (reply.sealed && reply.Code() == 0)
                    ++stored;
                else if (reply.sealed && reply.Message() == QStringLiteral("计划名称已存在"))
                    ++refused;
            });
        }
        for (std::thread &t : adders)
            t.join();
    }
    QCOMPARE(stored.load(), 1);
    QCOMPARE(refused.load(), 5);
    const QJsonArray plans = two.Get("/member-remove/plans").object.value("data").toArray();
    QCOMPARE(plans.size(), 1);
    const qint64 plan = plans.first().toObject().value("id").toString().toLongLong();

    // What one server stores the other sees, and counts through both are exact.
    Writers writers({first.Port(), second.Port()}, account, plan, 0);
    QTRY_VERIFY_WITH_TIMEOUT(writers.Written() >= 60, 30000);
    writers.Join();
    QList<int> counts = writers.SharedCounts();
    std::sort(counts.begin(), counts.end());
    QCOMPARE(counts, OneTo(counts.size()));
    QCOMPARE(StoredTimes(first.DbPath(), "same"), OneTo(counts.size()));
    QCOMPARE(one.List(plan).value("pager").toObject().value("numRecords").toInt(),
             two.List(plan).value("pager").toObject().value("numRecords").toInt());
    QCOMPARE(second.Stop(), 0);
    QCOMPARE(first.Stop(), 0);
}

void TestServerCrash::killOneOfTwoServers()
{
    ServerProcess first;
    ServerProcess second(first);
    QVERIFY(first.Start());
    QVERIFY(second.Start());
    const Account account = first.AddAccount(QStringLiteral("wxid_kill"));
    const qint64 plan = ApiClient(first.Port(), account).AddPlan({{"name", "Kill"}, {"room_wxids", "shared"}});
    QVERIFY(plan > 0);

    // Writers on the killed server stop at their first failure; the others go on.
    Writers writers({first.Port(), second.Port()}, account, plan, 0);
    QTRY_VERIFY_WITH_TIMEOUT(writers.Written() >= 30, 30000);
    first.Kill();
    const int atKill = writers.Written();
    QTRY_VERIFY_WITH_TIMEOUT(writers.Written() >= atKill + 20, 30000);
    writers.Join();

    QCOMPARE(Integrity(second.DbPath()), QStringLiteral("ok"));
    const QSet<QString> lost = writers.Acknowledged() - StoredViolations(second.DbPath());
    QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1Char(' '))));
    // A write cut off by the kill may be stored unacknowledged; counts still run 1..n without a gap or repeat.
    const QList<int> times = StoredTimes(second.DbPath(), "same");
    QCOMPARE(times, OneTo(times.size()));
    QVERIFY(times.size() >= writers.SharedCounts().size());
    QCOMPARE(second.Stop(), 0);
}

void TestServerCrash::databaseRestartWhileServing()
{
    if (!TestDatabase::IsPostgres())
        QSKIP("a database server restart applies to PostgreSQL");
    // A cluster of its own: restarting the shared one would cut off the tests running beside this one.
    // The folder itself (not one inside it) is handed to the cluster's user when run as root.
    QTemporaryDir dir;
    const QString cluster = dir.path();
    QByteArray uri;
    QCOMPARE(ClusterScript("start", cluster, &uri), 0);
    struct Stopper {
        QString dir;
        QByteArray shared;
        ~Stopper()
        {
            qputenv("QKA_TEST_PG", shared);
            ClusterScript("stop", dir);
        }
    } stopper{cluster, qgetenv("QKA_TEST_PG")};
    qputenv("QKA_TEST_PG", uri.trimmed());
    ServerProcess first;
    ServerProcess second(first);
    QVERIFY(first.Start());
    QVERIFY(second.Start());
    const Account account = first.AddAccount(QStringLiteral("wxid_restart"));
    const ApiClient client(second.Port(), account);
    const qint64 plan = client.AddPlan({{"name", "Restart"}, {"room_wxids", "shared"}});
    QVERIFY(plan > 0);

    Writers writers({first.Port(), second.Port()}, account, plan, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(writers.Written() >= 20, 30000);
    QCOMPARE(ClusterScript("restart", cluster), 0);
    // Both servers reconnect by themselves.
    const int atRestart = writers.Written();
    QTRY_VERIFY_WITH_TIMEOUT(writers.Written() >= atRestart + 40, 30000);
    writers.Join();

    const QSet<QString> lost = writers.Acknowledged() - StoredViolations(first.DbPath());
    QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1Char(' '))));
    const QList<int> times = StoredTimes(first.DbPath(), "same");
    QCOMPARE(times, OneTo(times.size()));
    QList<int> counts = writers.SharedCounts();
    std::sort(counts.begin(), counts.end());
    QCOMPARE(QSet<int>(counts.begin(), counts.end()).size(), counts.size()); // no count given twice

    // While the database is down requests fail at once with 503; then serving resumes.
    QCOMPARE(ClusterScript("stop", cluster), 0);
    const ApiReply down = client.Get("/member-remove/plans");
    QCOMPARE(down.httpStatus, 503);
    QVERIFY(!down.sealed);
    QCOMPARE(down.Code(), 503);
    QCOMPARE(ClusterScript("start", cluster), 0);
    const ApiReply up = client.Get("/member-remove/plans");
    QVERIFY(up.sealed);
    QCOMPARE(up.Code(), 0);
    QCOMPARE(first.Stop(), 0);
    QCOMPARE(second.Stop(), 0);
}


QTEST_GUILESS_MAIN(TestServerCrash)
#include "tst_servercrash.moc"

// The server process killed with SIGKILL in the middle of concurrent writes keeps every write it
// acknowledged, and its database stays sound.

#include "serverfixture.h"

#include <sqlite3.h>

#include <QSet>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr int kRounds = 3;
constexpr int kWriters = 4;

// (room, member) of every stored violation, and the verdict of SQLite's own check.
QSet<QString> StoredViolations(const QString &dbPath, QString *integrity)
{
    QSet<QString> stored;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        *integrity = QStringLiteral("cannot open");
        return stored;
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &stmt, nullptr);
    integrity->clear();
    while (sqlite3_step(stmt) == SQLITE_ROW)
        *integrity += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "SELECT room_id, wxid FROM violations;", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        stored.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) + QLatin1Char('/')
                      + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return stored;
}

} // namespace

class TestServerCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedServerKeepsAcknowledgedWrites();
};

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

        QString integrity;
        const QSet<QString> stored = StoredViolations(server.DbPath(), &integrity);
        QCOMPARE(integrity, QStringLiteral("ok"));
        const QSet<QString> lost = acknowledged - stored;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1Char(' '))));

        // The restarted server serves the same data.
        QVERIFY(server.Start());
        QCOMPARE(ApiClient(server.Port(), account).List(plan).value("pager").toObject().value("numRecords").toInt(), stored.size());
    }
    QCOMPARE(server.Stop(), 0);
}

QTEST_GUILESS_MAIN(TestServerCrash)
#include "tst_servercrash.moc"

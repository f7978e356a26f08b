// The server library used in-process, as the desktop host embeds it.

#include "serverfixture.h"

#include "server/qkaserver.h"

#include <QtTest>

#include <mutex>

class TestServerEmbedded : public QObject
{
    Q_OBJECT

private slots:
    void startServeStop();
    void refusesNonLoopbackAndUnopened();
};

void TestServerEmbedded::startServeStop()
{
    std::mutex mutex;
    std::vector<std::string> lines;
    CQkaServer::SetLogSink([&](const std::string &line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });

    QTemporaryDir dir;
    CQkaServer server;
    QString error;
    QVERIFY2(server.Open(dir.filePath("e.db"), &error), qPrintable(error));
    AccountCredentials credentials;
    QVERIFY2(server.CreateAccount("wxid_host", &credentials, &error), qPrintable(error));
    QCOMPARE(credentials.wxid, QStringLiteral("wxid_host"));
    QCOMPARE(credentials.key.size(), 64);

    const int port = server.Start("127.0.0.1", 0, &error);
    QVERIFY2(port > 0, qPrintable(error));
    QCOMPARE(server.Port(), port);
    QVERIFY(server.IsRunning());
    QCOMPARE(server.Start("127.0.0.1", 0, &error), -1); // already serving

    const ApiClient client(port, Account{credentials.wxid, credentials.token,
                                         QByteArray::fromHex(credentials.key.toLatin1())});
    const qint64 plan = client.AddPlan({{"name", "Embedded"}, {"room_wxids", "r"}});
    QVERIFY(plan > 0);
    QCOMPARE(client.AddViolation(plan, "r", "m", 3, 1, 1), 1);

    QJsonArray records;
    QVERIFY(server.Violations("wxid_host", &records, &error));
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first().toObject();
    QCOMPARE(record.value("plan_name").toString(), QStringLiteral("Embedded"));
    QCOMPARE(record.value("violation_wxid").toString(), QStringLiteral("m"));
    QCOMPARE(record.value("violation_reason").toInt(), 3);
    QCOMPARE(record.value("is_kick").toInt(), 1);
    QCOMPARE(record.value("violation_times").toInt(), 1);
    QVERIFY(!server.Violations("nobody", &records, &error));

    server.Stop();
    QVERIFY(!server.IsRunning());
    QCOMPARE(client.Get("/member-remove/plans").httpStatus, 0); // nothing listens any more
    // The same object serves again after a stop.
    QVERIFY(server.Start("127.0.0.1", 0, &error) > 0);
    server.Stop();

    CQkaServer::SetLogSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const std::string &l) { return l == "POST /member-remove/addPlan 200"; }));
    for (const std::string &line : lines)
        QVERIFY(line.find(credentials.token.toStdString()) == std::string::npos);
}

void TestServerEmbedded::refusesNonLoopbackAndUnopened()
{
    QString error;
    CQkaServer unopened;
    QCOMPARE(unopened.Start("127.0.0.1", 0, &error), -1);
    QVERIFY(!error.isEmpty());

    QTemporaryDir dir;
    CQkaServer server;
    QVERIFY(server.Open(dir.filePath("e.db"), &error));
    for (const char *host : {"0.0.0.0", "192.168.1.1", "example.com", "::"}) {
        error.clear();
        QCOMPARE(server.Start(host, 0, &error), -1);
        QVERIFY(error.contains("loopback"));
    }
    QVERIFY(CQkaServer::IsLoopback("127.0.0.2"));
    QVERIFY(CQkaServer::IsLoopback("::1"));
    QVERIFY(CQkaServer::IsLoopback("localhost"));
}

QTEST_GUILESS_MAIN(TestServerEmbedded)
#include "tst_serverembedded.moc"

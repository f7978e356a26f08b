// The server library used in-process, as the desktop host embeds it.

#include "serverfixture.h"

#include "server/qkaserver.h"

#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

// MSG_NOSIGNAL makes a write to a connection the server has closed return an error instead of
// raising SIGPIPE in the test process.
void Send(int fd, const QByteArray &bytes)
{
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

} // namespace

// Runs the server library inside the test process. Each test opens a TestDatabase target and
// starts CQkaServer on a loopback port, then talks to it through ApiClient or raw sockets.
class TestServerEmbedded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startServeStop();
    void refusesNonLoopbackAndUnopened();
    void stopEndsOpenConnections();
};

void TestServerEmbedded::initTestCase()
{
    // On the PostgreSQL rows without a cluster, every test of this case is skipped.
    QKA_REQUIRE_TEST_DATABASE();
}

void TestServerEmbedded::startServeStop()
{
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink captures mutex and lines by reference; the lock guards the vector, which the test
    // reads at the end under the same lock.
    CQkaServer::SetLogSink([&](const std::string &line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });

    QTemporaryDir dir;
    const TestDatabase db(dir.filePath("e.db"));
    CQkaServer server;
    QString error;
    QVERIFY2(server.Open(db.Target(), &error, db.KeyFile()), qPrintable(error));
    AccountCredentials credentials;
    QVERIFY2(server.CreateAccount("wxid_host", &credentials, &error), qPrintable(error));
    QCOMPARE(credentials.wxid, QStringLiteral("wxid_host"));
    // The key arrives as hex text: 64 characters are the 32 raw bytes that fromHex turns into the
    // client's key below.
    QCOMPARE(credentials.key.size(), 64);

    // Port 0 lets the system pick a free port; Start returns the port it bound, or -1 with the
    // error filled.
    const int port = server.Start("127.0.0.1", 0, &error);
    QVERIFY2(port > 0, qPrintable(error));
    QCOMPARE(server.Port(), port);
    QVERIFY(server.IsRunning());
    QCOMPARE(server.Start("127.0.0.1", 0, &error), -1); // already serving

    const ApiClient client(port, Account{credentials.wxid, credentials.token,
                                         QByteArray::fromHex(credentials.key.toLatin1())});
    const qint64 plan = client.AddPlan({{"name", "Embedded"}, {"room_wxids", "r"}});
    QVERIFY(plan > 0);
    // With isKick 1 and isCount 1, the first violation of member m yields count 1; Violations
    // below must then show is_kick 1 and violation_times 1.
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
    // An unknown account makes Violations fail rather than return an empty list.
    QVERIFY(!server.Violations("nobody", &records, &error));

    server.Stop();
    QVERIFY(!server.IsRunning());
    // Status 0 means no HTTP reply came back at all.
    QCOMPARE(client.Get("/member-remove/plans").httpStatus, 0); // nothing listens any more
    // The same object serves again after a stop.
    QVERIFY(server.Start("127.0.0.1", 0, &error) > 0);
    server.Stop();

    // The sink refers to locals of this method, so it is cleared before they go out of scope and
    // before the lines are checked.
    CQkaServer::SetLogSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const std::string &l) { return l == "POST /member-remove/addPlan 200"; }));
    // No log line may contain the account's token.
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
    const TestDatabase db(dir.filePath("e.db"));
    CQkaServer server;
    QVERIFY(server.Open(db.Target(), &error, db.KeyFile()));
    for (const char *host : {"0.0.0.0", "192.168.1.1", "example.com", "::"}) {
        error.clear();
        QCOMPARE(server.Start(host, 0, &error), -1);
        QVERIFY(error.contains("loopback"));
    }
    QVERIFY(CQkaServer::IsLoopback("127.0.0.2"));
    QVERIFY(CQkaServer::IsLoopback("::1"));
    QVERIFY(CQkaServer::IsLoopback("localhost"));
}

void TestServerEmbedded::stopEndsOpenConnections()
{
    // A sink that drops every line keeps this test's requests out of the log.
    CQkaServer::SetLogSink([](const std::string &) {});
    QTemporaryDir dir;
    const TestDatabase db(dir.filePath("s.db"));
    CQkaServer server;
    QString error;
    QVERIFY2(server.Open(db.Target(), &error, db.KeyFile()), qPrintable(error));
    const int port = server.Start("127.0.0.1", 0, &error);
    QVERIFY2(port > 0, qPrintable(error));

    // A kept-alive connection after one answer, one that never sent a byte, one half-way through a request.
    const int kept = ConnectLoopback(port);
    const int idle = ConnectLoopback(port);
    const int partial = ConnectLoopback(port);
    QVERIFY(kept >= 0 && idle >= 0 && partial >= 0);
    Send(kept, "GET /member-remove/plans HTTP/1.1\r\nHost: x\r\n\r\n");
    // The header announces 50 body bytes but only one is sent, leaving the server waiting in the
    // middle of the request.
    Send(partial, "POST /config/set HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{");
    char buffer[4096];
    // The keep-alive header in the reply shows that the server holds this connection open, so only
    // Stop can end it.
    const ssize_t answered = ::recv(kept, buffer, sizeof(buffer), 0);
    QVERIFY(answered > 0);
    QVERIFY(QByteArray(buffer, static_cast<int>(answered)).contains("Connection: keep-alive"));

    server.Stop();
    QVERIFY(!server.IsRunning());
    for (const int fd : {kept, idle, partial}) {
        // Closed by the stop: end of stream or a reset, never the receive time-out.
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // ConnectLoopback sets a 15 s receive wait, so EAGAIN or EWOULDBLOCK here would mean the
        // connection outlived the stop.
        QVERIFY(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
        ::close(fd);
    }
    CQkaServer::SetLogSink(nullptr);
}

QTEST_GUILESS_MAIN(TestServerEmbedded)
#include "tst_serverembedded.moc"

// The transport in process, with small limits: many connections from one address, connections
// given up under pressure, replies that nobody takes.

#include "server/httpfront.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A blocking client socket from the loopback address `from` to the port; -1 on failure.
int ConnectFrom(const char *from, int port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof(server)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const QByteArray &bytes)
{
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

QByteArray Get(const char *path, bool close = false)
{
    return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

// Reads one response (headers and the announced body); empty when the connection ends first.
QByteArray ReadResponse(int fd)
{
    QByteArray in;
    char buffer[65536];
    for (;;) {
        const int split = in.indexOf("\r\n\r\n");
        if (split >= 0) {
            const int at = in.indexOf("Content-Length: ");
            const int length = in.mid(at + 16, in.indexOf("\r\n", at) - at - 16).toInt();
            if (in.size() >= split + 4 + length)
                return in.left(split + 4 + length);
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return {};
        in.append(buffer, static_cast<int>(n));
    }
}

// Reads until the marker has arrived; false when the connection ends first.
bool ReadUntil(int fd, const QByteArray &marker)
{
    QByteArray in;
    char c = 0;
    while (!in.endsWith(marker)) {
        if (::recv(fd, &c, 1, 0) != 1)
            return false;
        in.append(c);
    }
    return true;
}

int StatusOf(const QByteArray &reply)
{
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

// Whether the server ended the connection (a refusal, or EOF) while the client sent nothing more.
bool Ended(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
    }
    return n == 0 || (n < 0 && errno != EAGAIN);
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets()
    {
        for (const int fd : fds)
            ::close(fd);
    }
};

} // namespace

class TstHttpFront : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneAddressCannotTakeEveryConnection_data();
    void oneAddressCannotTakeEveryConnection();
    void idleConnectionsGiveWayUnderPressure_data();
    void idleConnectionsGiveWayUnderPressure();
    void untakenRepliesHoldBackNewWork();

private:
    int Start(const CHttpFront::Limits &limits);

    std::unique_ptr<CHttpFront> m_front;
    std::atomic<int> m_handled{0};
};

void TstHttpFront::init()
{
    m_handled = 0;
}

void TstHttpFront::cleanup()
{
    m_front.reset();
}

int TstHttpFront::Start(const CHttpFront::Limits &limits)
{
    auto handler = [this](const HttpRequest &request) {
        ++m_handled;
        HttpResponse response;
        response.body = request.path == "/big" ? std::string(8 * 1024 * 1024, 'b') : std::string("ok");
        return response;
    };
    auto refusal = [](int status, const HttpRequest &) {
        HttpResponse response;
        response.status = status;
        response.body = "refused";
        return response;
    };
    m_front = std::make_unique<CHttpFront>(handler, refusal, limits);
    std::string error;
    const int port = m_front->Bind("127.0.0.1", 0, &error);
    return port > 0 && m_front->Start(&error) ? port : -1;
}

void TstHttpFront::oneAddressCannotTakeEveryConnection_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("idle") << QByteArray();
    QTest::newRow("half a request") << QByteArray("GET / HTTP/1.1\r\nX-Slow: a");
}

void TstHttpFront::oneAddressCannotTakeEveryConnection()
{
    QFETCH(QByteArray, sent);
    CHttpFront::Limits limits;
    limits.maxPerAddress = 8;
    limits.maxConnections = 64;
    const int port = Start(limits);
    QVERIFY(port > 0);
    Sockets flood;
    for (int i = 0; i < 300; ++i) {
        const int fd = ConnectFrom("127.0.0.2", port);
        QVERIFY(fd >= 0);
        Send(fd, sent);
        flood.fds.push_back(fd);
    }
    // Accepted in order: once the later client is answered, every flood connection was taken or refused.
    for (int i = 0; i < 5; ++i) {
        Sockets normal{{ConnectFrom("127.0.0.1", port)}};
        Send(normal.fds[0], Get("/small", true));
        QCOMPARE(StatusOf(ReadResponse(normal.fds[0])), 200);
    }
    int open = 0;
    for (const int fd : flood.fds)
        open += Ended(fd, 0) ? 0 : 1;
    QCOMPARE(open, 8);
}

void TstHttpFront::idleConnectionsGiveWayUnderPressure_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("awaited"); // what shows that the server has read `held`
    QTest::addColumn<int>("newcomer");
    QTest::newRow("never sent a byte") << QByteArray() << QByteArray() << 200;
    QTest::newRow("kept alive after a reply") << Get("/small") << QByteArray("\r\n\r\nok") << 200;
    QTest::newRow("request under way")
        << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\nExpect: 100-continue\r\n\r\n")
        << QByteArray("100 Continue\r\n\r\n") << 503;
}

void TstHttpFront::idleConnectionsGiveWayUnderPressure()
{
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, awaited);
    QFETCH(int, newcomer);
    CHttpFront::Limits limits;
    limits.maxConnections = 16;
    const int port = Start(limits);
    QVERIFY(port > 0);
    Sockets others;
    for (int i = 0; i < 16; ++i) {
        const int fd = ConnectFrom("127.0.0.3", port);
        QVERIFY(fd >= 0);
        Send(fd, held);
        if (!awaited.isEmpty())
            QVERIFY(ReadUntil(fd, awaited));
        others.fds.push_back(fd);
    }
    Sockets late{{ConnectFrom("127.0.0.1", port)}};
    Send(late.fds[0], Get("/small", true));
    QCOMPARE(StatusOf(ReadResponse(late.fds[0])), newcomer);
    if (newcomer == 200) {
        // The connection idle the longest made room, and only that one.
        QVERIFY(Ended(others.fds.front(), 2000));
        for (size_t i = 1; i < others.fds.size(); ++i)
            QVERIFY(!Ended(others.fds[i], 0));
    }
}

void TstHttpFront::untakenRepliesHoldBackNewWork()
{
    CHttpFront::Limits limits;
    limits.replyBudget = 1024 * 1024;
    const int port = Start(limits);
    QVERIFY(port > 0);
    // A small receive window keeps most of the 8 MiB reply in the server.
    Sockets slow{{ConnectFrom("127.0.0.1", port, 4096)}};
    Send(slow.fds[0], Get("/big"));
    // Its first bytes arriving show that the reply is out of the handler and waiting in the server.
    pollfd first{slow.fds[0], POLLIN, 0};
    QCOMPARE(::poll(&first, 1, 10000), 1);
    Sockets other{{ConnectFrom("127.0.0.1", port)}};
    Send(other.fds[0], Get("/small", true));
    pollfd p{other.fds[0], POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 300), 0);
    QCOMPARE(m_handled.load(), 1);
    // Once the reply is taken, the held request runs.
    const QByteArray big = ReadResponse(slow.fds[0]);
    QCOMPARE(big.size() - big.indexOf("\r\n\r\n") - 4, 8 * 1024 * 1024);
    QCOMPARE(StatusOf(ReadResponse(other.fds[0])), 200);
    QCOMPARE(m_handled.load(), 2);
}

QTEST_GUILESS_MAIN(TstHttpFront)
#include "tst_httpfront.moc"

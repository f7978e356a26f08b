// Hostile and concurrent input against the real server process, secrets at rest, the command line.

#include "serverfixture.h"

#include "server/servercrypto.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <tuple>
#include <thread>

namespace {

// Whether the bytes hold a whole HTTP response (headers and a body of the announced length).
bool CompleteResponse(const QByteArray &reply)
{
    // Headers end at the first empty line; with no such line yet, the response is still
    // incomplete.
    const int split = reply.indexOf("\r\n\r\n");
    if (split < 0)
        return false;
    const QByteArray lower = reply.left(split).toLower();
    // Header names are matched in lower case, so "Content-Length" is found in any casing.
    const int at = lower.indexOf("content-length:");
    // 15 is the length of "content-length:". When this is the last header line, no CRLF follows it
    // inside the header block, indexOf gives -1 and mid with a negative length takes the rest;
    // with no such header the body is taken as empty.
    const int length = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toInt();
    // Example: headers ending at byte 100 with Content-Length 12 are complete once the buffer
    // holds 116 bytes (100 + 4 + 12).
    return reply.size() - split - 4 >= length;
}

// Sends raw bytes on a fresh connection and returns the response (or what came before the server closed).
// With halfClose the sending side is shut first, for requests the server would otherwise wait on.
QByteArray RawExchange(int port, const QByteArray &bytes, bool halfClose)
{
    // ConnectLoopback gives a negative value on failure, and the caller then gets an empty reply.
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return {};
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    if (halfClose)
        ::shutdown(fd, SHUT_WR);
    QByteArray reply;
    char buffer[4096];
    ssize_t n = 0;
    // Reading stops when a whole response has arrived, or when recv returns 0 (the server closed)
    // or an error, so a reply cut short is returned as read so far.
    while (!CompleteResponse(reply) && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        reply.append(buffer, static_cast<int>(n));
    ::close(fd);
    return reply;
}

QByteArray RandomBytes(QRandomGenerator &rng, int size)
{
    // Each byte is drawn from 0 to 255, so NUL, CR and LF can all appear.
    QByteArray out(size, '\0');
    for (char &c : out)
        c = static_cast<char>(rng.bounded(256));
    return out;
}

// One JSON endpoint to fuzz: its path, a body it would accept, and the fields BrokenBody may drop
// or give the wrong type.
struct Endpoint {
    const char *path;
    const char *validBody;
    QStringList required;
};

// The word PLAN in a body is replaced by the real plan id; where it sits inside quotes, that
// endpoint takes the id as text.
const Endpoint kEndpoints[] = {
    {"/config/set", R"({"config_name":"room_member_remove","config_value":{"is_insert_black":1}})",
     {"config_name", "config_value"}},
    {"/member-remove/addPlan", R"({"name":"Fuzz","room_wxids":"r1","qr_code_config":1})", {"name"}},
    {"/member-remove/modifyPlan", R"({"id":PLAN,"name":"Fuzz2"})", {"id"}},
    {"/member-remove/delPlanRoom", R"({"id":"PLAN","room_id":"r1"})", {"id", "room_id"}},
    {"/member-remove/addViolation", R"({"plan_id":PLAN,"room_id":"r1","violation_wxid":"u","violation_reason":3})",
     {"plan_id", "room_id", "violation_wxid", "violation_reason"}},
    {"/member-remove/kick",
     R"({"violation_reason":10,"room_ids":[{"room_id":"r1","violation_times":0,"kick_status":1,"violation_wxids":[{"wxid":"u"}]}]})",
     {"violation_reason", "room_ids"}},
    {"/member-remove/relationPunish",
     R"({"plan_id":"PLAN","room_id":"r1","violation_wxid":"u","is_kick":1,"kick_status":1,"violation_sub_wxids":[{"wxid":"c"}]})",
     {"plan_id", "room_id", "violation_wxid", "is_kick", "kick_status", "violation_sub_wxids"}},
};

// A body that is certainly refused: truncated, garbage, a non-object, or a required field of the wrong type.
QByteArray BrokenBody(QRandomGenerator &rng, const Endpoint &endpoint, qint64 plan)
{
    QByteArray valid(endpoint.validBody);
    // All cases start from the same accepted body with the plan id filled in.
    valid.replace("PLAN", QByteArray::number(plan));
    // bounded(6) gives 0 to 5, so cases 4 and 5 both reach the field mutation, making it twice as
    // likely as each other case.
    switch (rng.bounded(6)) {
    case 0:
        // Keeps 0 to size-2 bytes, so at least the last two bytes are always lost and the JSON is
        // never whole.
        return valid.left(rng.bounded(valid.size() - 1));
    case 1:
        // The leading 'x' means the body can never parse as JSON, whatever the random bytes are.
        return 'x' + RandomBytes(rng, rng.bounded(1, 200));
    case 2: {
        const QByteArray values[] = {"[1,2]", "42", "\"text\"", "null", "true"};
        return values[rng.bounded(5)];
    }
    case 3:
        // 1 to 4999 opening and 0 to 4999 closing brackets: mostly unbalanced, and even when the
        // counts match the result is an array, not an object.
        return QByteArray(rng.bounded(1, 5000), '[') + QByteArray(rng.bounded(0, 5000), ']');
    default: {
        QJsonObject object = QJsonDocument::fromJson(valid).object();
        // Picks one required field and either removes it or gives it one of five values: an array,
        // an object, a boolean, null or a fraction.
        const QString key = endpoint.required.at(rng.bounded(endpoint.required.size()));
        const QJsonValue wrong[] = {QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{{"a", 1}}), QJsonValue(true),
                                    QJsonValue(QJsonValue::Null), QJsonValue(2.5)};
        if (rng.bounded(2) == 0)
            object.remove(key);
        else
            object.insert(key, wrong[rng.bounded(5)]);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    }
}

struct RawRequest {
    QByteArray bytes;
    // Rows with expectReply false are sent with halfClose, since the server may keep waiting for
    // more bytes otherwise.
    bool expectReply = true; // false: the server may drop the connection once the client stops sending
};

// Malformed HTTP: garbage, oversized or lying headers, unknown methods, bad escapes.
RawRequest BrokenRequest(QRandomGenerator &rng, const QString &token)
{
    // Connection: close in the shared head makes the server end the connection after replying,
    // which ends RawExchange's read loop.
    const QByteArray head = "Host: x\r\nConnection: close\r\nAuthorization: Bearer " + token.toLatin1() + "\r\n";
    // bounded(10) gives 0 to 9, and 9 takes the default case.
    switch (rng.bounded(10)) {
    case 0:
        return {RandomBytes(rng, rng.bounded(1, 2000)), false};
    case 1:
        return {"GET /member-remove/plans HTTP/1.1\r\n" + head + "X-Long: " + QByteArray(20000, 'a') + "\r\n\r\n"};
    case 2:
        // The lying or negative lengths in this case and the next two may leave the server
        // waiting, so they are marked as not needing a reply.
        return {"POST /member-remove/addPlan HTTP/1.1\r\n" + head + "Content-Length: -5\r\n\r\n{}", false};
    case 3:
        return {"POST /member-remove/addPlan HTTP/1.1\r\n" + head + "Content-Length: 400\r\n\r\n{\"name\":", false};
    case 4:
        return {"POST /member-remove/addPlan HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                + RandomBytes(rng, 30) + "\r\n"};
    case 5:
        return {"BREW /member-remove/plans HTTP/1.1\r\n" + head + "\r\n"};
    case 6:
        return {"GET /../../etc/passwd HTTP/1.1\r\n" + head + "\r\n"};
    case 7:
        return {"GET /member-remove/plans HTTP/1.1\r\nConnection: close\r\nAuthorization: Bearer "
                + RandomBytes(rng, 64).replace('\r', 'a').replace('\n', 'b') + "\r\n\r\n"};
    case 8:
        return {"GET /member-remove/violationRecord?plan_id=%ZZ&page=%00 HTTP/1.1\r\n" + head + "\r\n"};
    default:
        return {"POST /member-remove/addViolation HTTP/1.1\r\n" + head
                + "Content-Length: 99999999999999999999\r\n\r\n", false};
    }
}

// The error code a raw HTTP reply carries: "code" of a plain reply or "errcode" of a sealed one; 0 if none.
int RawReplyCode(const QByteArray &reply, const QByteArray &key)
{
    // With no header end, split is -1 and mid reads from byte 3; the text then fails to parse and
    // gives an empty object, so the result is 0.
    const int split = reply.indexOf("\r\n\r\n");
    const QJsonObject object = QJsonDocument::fromJson(reply.mid(split + 4)).object();
    // A plain reply is read directly; a sealed one is deciphered with the account key first.
    if (!object.contains("encdata"))
        return object.value("code").toInt();
    QByteArray plain;
    // If the sealed body cannot be opened, 0 is returned, so 0 means either success or no readable
    // code.
    if (!CServerCrypto::Open(key, object.value("encdata").toString().toLatin1(), &plain))
        return 0;
    return QJsonDocument::fromJson(plain).object().value("errcode").toInt();
}

int StatusOf(const QByteArray &reply)
{
    // The three digits after "HTTP/1.1 " are the status; any other start gives 0.
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

QByteArray Chunk(const QByteArray &data)
{
    // One chunk: size in hex, CRLF, data, CRLF; 65536 bytes give the size line "10000".
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

class TestServerRobustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fuzzedBodiesAndRequestsChangeNothing();
    void oversizedBodyIsRefused();
    void transportRefusesAtOnce_data();
    void transportRefusesAtOnce();
    void chunkedBodyWithinLimitIsServed();
    void requestFormsAreRead_data();
    void requestFormsAreRead();
    void pipelinedRequestsOnKeptAliveConnection();
    void slowClientsDoNotHoldOthers();
    void unknownPathGetsPlainError();
    void concurrentClientsAreSerialised();
    void secretsAreNotKeptInClear();
    void renewedAccountKeepsDataAndDropsOldToken();
    void restartKeepsDataAndRefusesNewerSchema();
    void commandLine_data();
    void commandLine();

private:
    // One server for all slots; slots run in order and renewedAccountKeepsDataAndDropsOldToken
    // replaces m_a for the slots that follow it.
    ServerProcess m_server;
    std::unique_ptr<ApiClient> m_a;
    qint64 m_plan = 0;
};

void TestServerRobustness::initTestCase()
{
    QKA_REQUIRE_TEST_DATABASE();
    QVERIFY(m_server.Start());
    m_a = std::make_unique<ApiClient>(m_server.Port(), m_server.AddAccount("wxid_alice"));
    m_plan = m_a->AddPlan({{"name", "Base"}, {"room_wxids", "r1"}});
    QVERIFY(m_plan > 0);
    // One plan with one violation, so the database dumps in later tests have something in them.
    QCOMPARE(m_a->AddViolation(m_plan, "r1", "u", 3), 1);
}

void TestServerRobustness::fuzzedBodiesAndRequestsChangeNothing()
{
    const QString before = DumpDatabase(m_server.DbPath());
    // A fixed seed gives the same bodies and requests on every run, so a failing round can be run
    // again.
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 300; ++i) {
        // The endpoint for each round is chosen at random from the whole table.
        const Endpoint &endpoint = kEndpoints[rng.bounded(int(sizeof(kEndpoints) / sizeof(kEndpoints[0])))];
        const ApiReply reply = m_a->PostRaw(endpoint.path, BrokenBody(rng, endpoint, m_plan).toStdString());
        // Broken bodies still get a sealed reply with code 400; the round number and path name the
        // body that failed.
        QVERIFY2(reply.sealed, qPrintable(QStringLiteral("round %1 %2").arg(i).arg(endpoint.path)));
        QCOMPARE(reply.Code(), 400);
    }
    for (int i = 0; i < 100; ++i) {
        const RawRequest request = BrokenRequest(rng, m_a->account().token);
        const QByteArray reply = RawExchange(m_server.Port(), request.bytes, !request.expectReply);
        // An error reply with a non-zero code, or (for garbage) a dropped connection; never a success.
        if (request.expectReply || !reply.isEmpty())
            QVERIFY2(RawReplyCode(reply, m_a->account().key) != 0, reply.left(300).constData());
    }
    QVERIFY(m_server.IsRunning());
    QCOMPARE(m_a->Get("/member-remove/plans").Code(), 0);
    // After 400 bad inputs the server still runs, still answers a normal request, and the database
    // is as before.
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

void TestServerRobustness::oversizedBodyIsRefused()
{
    const QString before = DumpDatabase(m_server.DbPath());
    // The name alone is 1 MiB, so the whole body is over the 1 MiB limit.
    const std::string name(1024 * 1024, 'n');
    const ApiReply reply = m_a->PostRaw("/member-remove/addPlan", "{\"name\":\"" + name + "\"}");
    // Too large a body is refused at the HTTP level: status 413 and a plain, unsealed body with
    // code 413 and a message.
    QCOMPARE(reply.httpStatus, 413);
    QVERIFY(!reply.sealed);
    QCOMPARE(reply.object.value("code").toInt(), 413);
    QVERIFY(!reply.object.value("msg").toString().isEmpty());
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
    QCOMPARE(m_a->Get("/member-remove/plans").Code(), 0);
}

void TestServerRobustness::transportRefusesAtOnce_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // None of these requests carries Connection: close; the server must end each connection
    // itself.
    const QByteArray get = "GET /member-remove/plans HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer TOKEN\r\n";
    const QByteArray post = "POST /config/set HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer TOKEN\r\n";
    QByteArray manyLines;
    for (int i = 0; i < 100; ++i)
        manyLines += "X-Fill-" + QByteArray::number(i) + ": " + QByteArray(1000, 'a') + "\r\n";
    QByteArray chunked = post + "Transfer-Encoding: chunked\r\n\r\n"
        + Chunk(R"({"config_name":"big","config_value":{"v":")");
    // 17 chunks of 65536 bytes are 1,114,112 bytes, over 1 MiB (1,048,576) even before the JSON
    // around them.
    for (int i = 0; i < 17; ++i)
        chunked += Chunk(QByteArray(65536, 'x'));
    chunked += Chunk("\"}}") + "0\r\n\r\n";

    // Each is answered while the client still holds its side open: no waiting for bytes that never come.
    QTest::newRow("header block over 64 KiB") << get + manyLines + "\r\n" << 431;
    QTest::newRow("header line over 8 KiB") << get + "X-Long: " + QByteArray(9000, 'a') + "\r\n\r\n" << 431;
    QTest::newRow("chunked body over 1 MiB") << chunked << 413;
    QTest::newRow("announced body over 1 MiB") << post + "Content-Length: 100000000\r\n\r\n" << 413;
    QTest::newRow("negative length") << post + "Content-Length: -1\r\n\r\n" << 400;
    // 18446744073709551616 is one more than the largest 64-bit unsigned value.
    QTest::newRow("length beyond 64 bits") << post + "Content-Length: 18446744073709551616\r\n\r\n" << 400;
    QTest::newRow("length with letters") << post + "Content-Length: 12abc\r\n\r\n" << 400;
    QTest::newRow("two different lengths") << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n" << 400;
    QTest::newRow("length and chunked") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" << 400;
    QTest::newRow("unknown transfer coding") << post + "Transfer-Encoding: gzip\r\n\r\n" << 501;
    QTest::newRow("chunk size not hex") << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400;
    // A line starting with a space continues the previous header; that form is refused.
    QTest::newRow("folded header") << get + " folded\r\n\r\n" << 400;
    // The explicit length of 12 keeps the NUL byte, which would end a plain C string literal.
    QTest::newRow("NUL in a header") << get + QByteArray("X-A: a\0b\r\n\r\n", 12) << 400;
    QTest::newRow("CR in a header") << get + "X-A: a\rb\r\n\r\n" << 400;
    QTest::newRow("HTTP/1.1 without Host")
        << QByteArray("GET /member-remove/plans HTTP/1.1\r\nAuthorization: Bearer TOKEN\r\n\r\n") << 400;
    QTest::newRow("two Host headers") << get + "Host: y\r\n\r\n" << 400;
    // get already holds one Authorization header, so this row sends two.
    QTest::newRow("two Authorization headers") << get + "Authorization: Bearer TOKEN\r\n\r\n" << 400;
    // The request line names HTTP/2.0, and the expected status is 505.
    QTest::newRow("other protocol version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
}

void TestServerRobustness::transportRefusesAtOnce()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    const QString before = DumpDatabase(m_server.DbPath());
    // TOKEN is replaced here because the token only exists once initTestCase has run.
    request.replace("TOKEN", m_a->account().token.toLatin1());
    // No half-close: the reply must come while the client still holds its side open.
    const QByteArray reply = RawExchange(m_server.Port(), request, false);
    QCOMPARE(StatusOf(reply), status);
    // The plain error body's code equals the HTTP status for every row.
    QCOMPARE(RawReplyCode(reply, m_a->account().key), status);
    QVERIFY(reply.contains("Connection: close"));
    QCOMPARE(DumpDatabase(m_server.DbPath()), before);
    QCOMPARE(m_a->Get("/member-remove/plans").Code(), 0);
}

void TestServerRobustness::chunkedBodyWithinLimitIsServed()
{
    // The body arrives in four chunks of differing sizes, then a zero chunk and a trailer header,
    // with 100000 bytes of data, under the 1 MiB limit.
    const QByteArray request = "POST /config/set HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
        + m_a->account().token.toLatin1() + "\r\nTransfer-Encoding: chunked\r\n\r\n"
        + Chunk(R"({"config_name":"chunked",)") + Chunk(R"("config_value":{"v":")") + Chunk(QByteArray(100000, 'y'))
        + Chunk("\"}}") + "0\r\nX-Trailer: t\r\n\r\n";
    const QByteArray reply = RawExchange(m_server.Port(), request, false);
    QCOMPARE(StatusOf(reply), 200);
    QCOMPARE(RawReplyCode(reply, m_a->account().key), 0);
    // Reading the setting back proves all 100000 bytes were joined into one stored value.
    const ApiReply stored = m_a->Get("/config/get", QUrlQuery{{"config_name", "chunked"}});
    QVERIFY(stored.sealed);
    QCOMPARE(stored.object.value("v").toString().size(), 100000);
}

void TestServerRobustness::requestFormsAreRead_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");     // errcode of the sealed reply, or code of the plain one
    QTest::addColumn<bool>("closes"); // the server ends the connection after the reply
    // No Connection: close, so the connection stays open after the reply unless the server ends
    // it.
    const QByteArray chunked = "POST /config/set HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n";
    // body ends after the zero-size chunk line, so each row appends its own trailer lines and
    // final CRLF.
    const QByteArray body = Chunk(R"({"config_name":"trailer","config_value":{"v":1}})") + "0\r\n";
    QByteArray tiny = Chunk(R"({"config_name":"tiny","config_value":{"v":")");
    // Each Chunk("t") is 6 bytes ("1\r\nt\r\n") for one byte of data.
    for (int i = 0; i < 20000; ++i)
        tiny += Chunk("t");
    tiny += Chunk("\"}}") + "0\r\n\r\n";

    // A request target with scheme and host is routed by its path; the host and port in it play no
    // part.
    QTest::newRow("absolute form") << QByteArray("GET http://127.0.0.1:1/member-remove/plans HTTP/1.1\r\nHost: x\r\n"
                                                 "Authorization: Bearer TOKEN\r\n\r\n")
                                   << 0 << false;
    // A token sent only in a trailer does not authorise the request, and one in a trailer does not
    // replace a wrong header token either: both give 401.
    QTest::newRow("token only in a trailer") << chunked + "\r\n" + body + "Authorization: Bearer TOKEN\r\n\r\n" << 401
                                             << false;
    QTest::newRow("trailer after a wrong token")
        << chunked + "Authorization: Bearer 00\r\n\r\n" + body + "Authorization: Bearer TOKEN\r\n\r\n" << 401 << false;
    // Framing counts toward the body's budget: 120 KB of it for 20 KB of data is within 1 MiB.
    QTest::newRow("many tiny chunks") << chunked + "Authorization: Bearer TOKEN\r\n\r\n" + tiny << 0 << false;
    // An HTTP/1.0 request asking for keep-alive is still answered with Connection: close.
    QTest::newRow("HTTP/1.0 chunked with keep-alive")
        << QByteArray("POST /config/set HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n"
                      "Authorization: Bearer TOKEN\r\n\r\n")
            + Chunk(R"({"config_name":"old","config_value":{"v":1}})") + "0\r\n\r\n"
        << 0 << true;
}

void TestServerRobustness::requestFormsAreRead()
{
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(bool, closes);
    const QString before = DumpDatabase(m_server.DbPath());
    request.replace("TOKEN", m_a->account().token.toLatin1());
    const int fd = ConnectLoopback(m_server.Port());
    QVERIFY(fd >= 0);
    // The whole request must be sent in one call, or the reply would be read before the server had
    // it all.
    QCOMPARE(::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
    QByteArray reply;
    char buffer[4096];
    ssize_t n = 0;
    while (!CompleteResponse(reply) && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        reply.append(buffer, static_cast<int>(n));
    // Only a connection the server ends reads its end at once; a kept-alive one would wait here.
    const bool ended = closes && ::recv(fd, buffer, sizeof(buffer), 0) == 0;
    ::close(fd);
    QCOMPARE(StatusOf(reply), 200);
    QCOMPARE(RawReplyCode(reply, m_a->account().key), code);
    QCOMPARE(reply.contains("Connection: close"), closes);
    QCOMPARE(ended, closes);
    // Successful rows store a setting, so the database is only compared when the request was
    // refused.
    if (code != 0)
        QCOMPARE(DumpDatabase(m_server.DbPath()), before);
}

void TestServerRobustness::pipelinedRequestsOnKeptAliveConnection()
{
    const QByteArray auth = "Authorization: Bearer " + m_a->account().token.toLatin1() + "\r\n";
    const QByteArray body = R"({"name":"Piped"})";
    // Three requests in one send: a read, an add, and a read that asks for close, so the server
    // must answer them in order on one connection.
    const QByteArray requests = "GET /member-remove/plans HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n"
        + "POST /member-remove/addPlan HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body
        + "GET /member-remove/plans HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "\r\n";
    const int fd = ConnectLoopback(m_server.Port());
    QVERIFY(fd >= 0);
    QCOMPARE(::send(fd, requests.constData(), static_cast<size_t>(requests.size()), MSG_NOSIGNAL), ssize_t(requests.size()));
    QByteArray replies;
    char buffer[4096];
    ssize_t n = 0;
    // Reading runs until the server closes after the third reply.
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        replies.append(buffer, static_cast<int>(n));
    ::close(fd);
    // Two replies keep the connection alive and only the last closes it.
    QCOMPARE(replies.count("HTTP/1.1 200 OK"), 3);
    QCOMPARE(replies.count("Connection: keep-alive"), 2);
    QCOMPARE(replies.count("Connection: close"), 1);
    const QJsonArray plans = m_a->Get("/member-remove/plans").object.value("data").toArray();
    // The middle request really ran: its plan shows up in a fresh listing.
    QVERIFY(std::any_of(plans.begin(), plans.end(), [](const QJsonValue &p) { return p["name"] == "Piped"; }));
}

void TestServerRobustness::slowClientsDoNotHoldOthers()
{
    // Far more half-sent requests than the server has workers.
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = ConnectLoopback(m_server.Port());
        QVERIFY(fd >= 0);
        // Odd connections stop partway through a header line; even ones announce 1000 body bytes
        // and send one.
        const QByteArray part = i % 2 ? QByteArray("GET /member-remove/plans HTTP/1.1\r\nX-Slow: a")
                                      : QByteArray("POST /config/set HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{");
        ::send(fd, part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    // While all 40 connections hang, five normal requests must still succeed.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_a->Get("/member-remove/plans").Code(), 0);
    for (const int fd : slow)
        ::close(fd);
}

void TestServerRobustness::unknownPathGetsPlainError()
{
    // Unknown paths, and a known path with an extra segment, get HTTP 404 with a plain, unsealed
    // code 404 and a message.
    for (const char *path : {"/member-remove/nothing", "/", "/config/get/extra"}) {
        const ApiReply reply = m_a->Get(path);
        QCOMPARE(reply.httpStatus, 404);
        QVERIFY(!reply.sealed);
        QCOMPARE(reply.object.value("code").toInt(), 404);
        QVERIFY(!reply.object.value("msg").toString().isEmpty());
    }
    // A known path with the wrong method is no route either.
    QCOMPARE(m_a->Post("/member-remove/plans", {}).object.value("code").toInt(), 404);
}

void TestServerRobustness::concurrentClientsAreSerialised()
{
    const qint64 plan = m_a->AddPlan({{"name", "Busy"}});
    constexpr int threads = 4;
    // 4 threads × 20 reports against the same plan, room and member give 80 reports in all.
    constexpr int perThread = 20;
    // Each thread appends only to its own vector, so the vectors need no lock.
    std::vector<std::vector<int>> counts(threads);
    std::atomic<int> created{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                counts[t].push_back(m_a->AddViolation(plan, "r", "m", 3));
            // All four threads also try to add a plan with the same name; since names are unique
            // per account, exactly one may succeed.
            if (m_a->AddPlan({{"name", "Race"}}) > 0)
                ++created;
        });
    }
    for (std::thread &w : workers)
        w.join();
    QList<int> all;
    for (const auto &list : counts)
        all += QList<int>(list.begin(), list.end());
    std::sort(all.begin(), all.end());
    QList<int> expected;
    // Sorted counts must be exactly 1 to 80: a repeat or a gap would mean two reports read the
    // same count.
    for (int i = 1; i <= threads * perThread; ++i)
        expected.append(i);
    QCOMPARE(all, expected); // every report saw its own distinct count
    QCOMPARE(created.load(), 1);
}

void TestServerRobustness::secretsAreNotKeptInClear()
{
    // Under PostgreSQL only the table dump is checked; there is no key file beside a database
    // file.
    if (TestDatabase::IsPostgres()) {
        // Tokens hashed, reply keys enciphered with the master key: neither in clear in any table.
        const QString dump = DumpDatabase(m_server.DbPath());
        QVERIFY(dump.contains(QLatin1String("wxid_alice")));
        QVERIFY(!dump.contains(m_a->account().token));
        QVERIFY(!dump.contains(QString::fromLatin1(m_a->account().key.toHex())));
        QVERIFY(!dump.contains(QString::fromLatin1(m_a->account().key.toBase64())));
        QVERIFY(!QFile::exists(m_server.DbPath() + ".keys.json"));
        return;
    }
    const QString keys = m_server.DbPath() + ".keys.json";
    // Of the user, group and other bits, the key file may have only the owner's read and write.
    QCOMPARE(QFileInfo(keys).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                               | QFile::WriteOther | QFile::ReadUser | QFile::WriteUser),
             QFile::ReadUser | QFile::WriteUser);
    QVERIFY(!(QFileInfo(m_server.DbPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup)));
    const QByteArray token = m_a->account().token.toLatin1();
    const QByteArray keyHex = m_a->account().key.toHex();
    // Files that do not exist (for example no -wal file) are skipped; each one that does is
    // searched for the token and the hex key.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(m_server.DbPath() + suffix);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        QVERIFY(!content.contains(token));
        QVERIFY(!content.contains(keyHex));
    }
    // QTRY_VERIFY waits and retries until the request line shows up in the log, so the check below
    // reads a log that holds requests.
    QTRY_VERIFY(m_server.StdErr().contains("GET /member-remove/plans 200"));
    const QByteArray log = m_server.StdErr();
    QVERIFY(!log.contains(token));
    QVERIFY(!log.contains(keyHex));
}

void TestServerRobustness::renewedAccountKeepsDataAndDropsOldToken()
{
    // Adding an account again for the same wxid gives a new token and key.
    const Account renewed = m_server.AddAccount("wxid_alice");
    QVERIFY(renewed.token != m_a->account().token);
    // The old token is refused with 401 at once.
    QCOMPARE(m_a->Get("/member-remove/plans").object.value("code").toInt(), 401);
    const ApiClient client(m_server.Port(), renewed);
    const ApiReply reply = client.Get("/member-remove/plans");
    QVERIFY(reply.sealed); // deciphers with the new key
    // The plans made under the old token are still listed for the renewed account.
    QVERIFY(!reply.object.value("data").toArray().isEmpty());
    // Later slots use the renewed account.
    m_a = std::make_unique<ApiClient>(m_server.Port(), renewed);
}

void TestServerRobustness::restartKeepsDataAndRefusesNewerSchema()
{
    // A fresh database in a temporary directory, apart from the running server.
    QTemporaryDir dir;
    const TestDatabase db(dir.filePath("s.db"));
    QByteArray out;
    QByteArray err;
    QCOMPARE(ServerProcess::Run(QStringList{"account", "add", "w1"} + db.ServerArgs(), &out, &err), 0);
    // The second account add opens the database the first one created.
    QCOMPARE(ServerProcess::Run(QStringList{"account", "add", "w2"} + db.ServerArgs(), &out, &err), 0); // reopens
    QString error;
    // The schema version is set to 999 in whichever form the backend keeps it.
    QVERIFY2(db.Exec(TestDatabase::IsPostgres() ? "UPDATE schema_version SET version = 999;" : "PRAGMA user_version = 999;",
                     &error),
             qPrintable(error));
    // Run gives the process exit code: serve must stop with 1 and say the schema is newer.
    QCOMPARE(ServerProcess::Run(QStringList{"serve"} + db.ServerArgs(), &out, &err), 1);
    QVERIFY(err.contains("newer"));
}

void TestServerRobustness::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("account add WXID --db FILE");
    // No command and an unknown command both exit with 2 and print usage or an error.
    QTest::newRow("nothing") << QStringList{} << 2 << QByteArray("Usage");
    QTest::newRow("unknown") << QStringList{"frobnicate"} << 2 << QByteArray("unknown command");
    QTest::newRow("serve without db") << QStringList{"serve"} << 2 << QByteArray("--db");
    // A listen address that is not loopback is refused with exit code 1, while a malformed one
    // gives 2.
    QTest::newRow("not loopback") << QStringList{"serve", "--db", "DB", "--listen", "0.0.0.0:0"} << 1
                                  << QByteArray("loopback");
    QTest::newRow("bad listen") << QStringList{"serve", "--db", "DB", "--listen", "127.0.0.1"} << 2
                                << QByteArray("--listen");
    QTest::newRow("bad wxid") << QStringList{"account", "add", "a b", "--db", "DB"} << 1 << QByteArray("invalid");
    // PostgreSQL keeps reply keys enciphered: no start without a private master key (checked before connecting).
    QTest::newRow("postgres without key file")
        << QStringList{"serve", "--db", "postgresql:///nowhere?host=/nonexistent"} << 1 << QByteArray("--key-file");
    QTest::newRow("key file others may read")
        << QStringList{"account", "add", "w", "--db", "postgresql:///nowhere?host=/nonexistent", "--key-file", "OPENKEY"}
        << 1 << QByteArray("chmod 600");
    QTest::newRow("malformed key file")
        << QStringList{"serve", "--db", "postgresql:///nowhere?host=/nonexistent", "--key-file", "SHORTKEY"} << 1
        << QByteArray("64 hex");
}

void TestServerRobustness::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    // Only an argument that is exactly "DB" is replaced, by a database path in the temporary
    // directory.
    args.replaceInStrings(QRegularExpression("^DB$"), dir.filePath("c.db"));
    // Both key files are written for every row: OPENKEY has 64 'a' characters and is also readable
    // by the group, SHORTKEY has four characters and only owner bits. Inside this loop text is the
    // file's content and hides the expected text fetched above.
    for (const auto &[name, text, mode] : {std::make_tuple("OPENKEY", QByteArray(64, 'a'), QFile::ReadGroup),
                                           std::make_tuple("SHORTKEY", QByteArray("abcd"), QFile::ReadOwner)}) {
        QFile key(dir.filePath(name));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(text);
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | mode);
        // The key name is replaced only where it is a whole argument, as with DB above.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(name)), key.fileName());
    }
    QByteArray out;
    QByteArray err;
    QCOMPARE(ServerProcess::Run(args, &out, &err), exitCode);
    // The expected text may be on stdout or stderr; on failure both are shown.
    QVERIFY2((out + err).contains(text), (out + err).constData());
}

void TestServerRobustness::cleanupTestCase()
{
    // A clean stop: no crash, no sanitizer report.
    QCOMPARE(m_server.Stop(), 0);
    // On failure the message shows the last 2000 bytes of the server's stderr.
    QVERIFY2(!m_server.StdErr().contains("Sanitizer"), m_server.StdErr().right(2000).constData());
}

QTEST_GUILESS_MAIN(TestServerRobustness)
#include "tst_serverrobustness.moc"

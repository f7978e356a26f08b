/*
 * Starts the server executable as a QProcess, learns its port from the first line it prints, and
 * reads its memory from /proc; AddAccount runs the same executable's account command on the
 * temporary database. CBenchClient writes HTTP/1.1 requests by hand on a non-blocking socket and
 * splits replies from m_buffer by Content-Length. Bytes past one reply stay buffered for the next
 * request on a kept-alive connection. The BenchKit helpers open loopback sockets, take
 * nearest-rank percentiles and decipher sealed replies with CServerCrypto.
 */
#include "benchserverkit.h"

#include "server/servercrypto.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

QString ServerExecutable()
{
    const QByteArray chosen = qgetenv("QKA_BENCH_SERVER");
    // QKA_SERVER_EXE is fixed at build time; an unset or empty variable falls back to it.
    return chosen.isEmpty() ? QStringLiteral(QKA_SERVER_EXE) : QString::fromLocal8Bit(chosen);
}

// Waits until the socket is readable or writable; false on time-out.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    // With no time left, poll would return at once, so a spent deadline counts as a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd p{fd, events, 0};
    // A time-out (0), an error or an interrupting signal (-1) all give false.
    return ::poll(&p, 1, static_cast<int>(left.count())) > 0;
}

} // namespace

CBenchServer::CBenchServer() = default;

CBenchServer::~CBenchServer()
{
    // Sends a termination request first, then kills after 10 s; the last wait reaps the process.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool CBenchServer::Start()
{
    // AddAccount always writes to this same file, whichever database Start was given.
    return Start(m_dir.filePath("bench.db"));
}

bool CBenchServer::Start(const QString &db, const QString &keyFile)
{
    // The request log would dominate the figures.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("serve"), QStringLiteral("--db"), db};
    if (!keyFile.isEmpty())
        args << QStringLiteral("--key-file") << keyFile;
    m_process.start(ServerExecutable(), args);
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!m_process.waitForReadyRead(10000))
            return false;
        line += m_process.readAllStandardOutput();
    }
    const QByteArray prefix("listening on http://127.0.0.1:");
    // Any other first line leaves the port 0 and Start returns false.
    m_port = line.startsWith(prefix) ? line.mid(prefix.size()).trimmed().toInt() : 0;
    return m_port > 0;
}

qint64 CBenchServer::StatusField(const char *name) const
{
    // With no running process Pid is 0 and the file does not open, so the field reads 0.
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "VmRSS:    12345 kB" yields 12345: the name is cut, the rest trimmed and the first
    // space-separated word parsed.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(static_cast<int>(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 CBenchServer::RssKb() const
{
    return StatusField("VmRSS:");
}

qint64 CBenchServer::PeakRssKb() const
{
    return StatusField("VmHWM:");
}

CBenchServer::Account CBenchServer::AddAccount(const QString &wxid)
{
    QProcess process;
    // Waits up to 10 s; output that is not a JSON object gives an empty token and key.
    process.start(ServerExecutable(),
                  {QStringLiteral("account"), QStringLiteral("add"), wxid, QStringLiteral("--db"), m_dir.filePath("bench.db")});
    process.waitForFinished(10000);
    const QJsonObject line = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    return {line.value(QStringLiteral("token")).toString(),
            QByteArray::fromHex(line.value(QStringLiteral("key")).toString().toLatin1())};
}

CBenchClient::~CBenchClient()
{
    Close();
}

void CBenchClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

bool CBenchClient::Request(const std::string &method, const std::string &target, const std::string &token,
                           const std::string &body, int timeoutMs, int *status, std::string *replyBody)
{
    // One deadline covers both attempts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A kept-alive connection the server closed in the meantime is retried once on a fresh one.
    const bool reused = m_fd >= 0;
    // Exchange sets answered once any reply byte arrives; a retry only follows a reused connection
    // that gave nothing back, so a request the server already answered is not sent twice.
    bool answered = false;
    if (Exchange(method, target, token, body, deadline, status, replyBody, &answered))
        return true;
    return reused && !answered && Exchange(method, target, token, body, deadline, status, replyBody, &answered);
}

bool CBenchClient::Exchange(const std::string &method, const std::string &target, const std::string &token,
                            const std::string &body, std::chrono::steady_clock::time_point deadline, int *status,
                            std::string *replyBody, bool *answered)
{
    // Connects lazily on a non-blocking socket.
    if (m_fd < 0 && (m_fd = BenchKit::Connect(m_port, true)) < 0)
        return false;
    std::string request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
        + "\r\nConnection: " + (m_keepAlive ? "keep-alive" : "close") + "\r\n";
    // A POST declares its length even when the body is empty.
    if (!body.empty() || method == "POST")
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    size_t sent = 0;
    // Partial sends continue; EAGAIN waits for room until the deadline; anything else closes the
    // connection and fails.
    while (sent < request.size()) {
        const ssize_t n = ::send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN && WaitFor(m_fd, POLLOUT, deadline)) {
            continue;
        } else {
            Close();
            return false;
        }
    }
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
        // The header is parsed once, on a lowercased copy so the field name matches in any case;
        // 15 skips "content-length:", and offset 9 skips "HTTP/1.1 " to the status, e.g. 200.
        if (headerEnd == std::string::npos && (headerEnd = m_buffer.find("\r\n\r\n")) != std::string::npos) {
            std::string head = m_buffer.substr(0, headerEnd);
            std::transform(head.begin(), head.end(), head.begin(), ::tolower);
            const size_t at = head.find("content-length:");
            length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
            *status = std::atoi(m_buffer.c_str() + 9);
        }
        // With the header ending at 100 and length 50, the reply is complete at 154 bytes; only
        // those are erased. A reply without Content-Length counts as an empty body.
        if (headerEnd != std::string::npos && m_buffer.size() >= headerEnd + 4 + length) {
            *replyBody = m_buffer.substr(headerEnd + 4, length);
            m_buffer.erase(0, headerEnd + 4 + length);
            if (!m_keepAlive)
                Close();
            return true;
        }
        char chunk[16384];
        // A closed connection (recv 0) takes the failing branch.
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            *answered = true;
            m_buffer.append(chunk, static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN && WaitFor(m_fd, POLLIN, deadline)) {
            continue;
        } else {
            Close();
            return false;
        }
    }
}

namespace BenchKit {

int Connect(int port, bool nonBlocking, const char *from)
{
    // The socket is blocking so connect completes here; O_NONBLOCK is set only afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from, &local.sin_addr) != 1
            || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

double Percentile(std::vector<double> &samples, double percent)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank: 99 % of 100 samples gives rank 99, index 98; 50 % of 5 gives rank 3, index 2;
    // 0 % gives index 0.
    const size_t index = static_cast<size_t>(std::ceil(percent / 100.0 * samples.size()));
    return samples[std::min(samples.size() - 1, index == 0 ? 0 : index - 1)];
}

QJsonObject SealedData(const QByteArray &key, const std::string &body)
{
    const QJsonObject outer = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    QByteArray plain;
    // A missing encdata field or a failed decipher gives an empty object.
    if (!CServerCrypto::Open(key, outer.value(QStringLiteral("encdata")).toString().toLatin1(), &plain))
        return {};
    return QJsonDocument::fromJson(plain).object();
}

int SealedErrcode(const QByteArray &key, const std::string &body)
{
    // A missing or non-numeric errcode, or an undecipherable reply, gives -1.
    return SealedData(key, body).value(QStringLiteral("errcode")).toInt(-1);
}

} // namespace BenchKit

// Hostile clients against a real qka-server, in three short runs:
// - an idle flood: 3,000 connections from 127.0.0.2 that send nothing and reconnect a second after
//   the server ends them, while a normal client from 127.0.0.1 asks for its plans on a fresh
//   connection every 20 ms; at descriptor limits of 1024 and 65536 for the server. Goal: p99 <= 1 s,
//   the server's CPU low.
// - eight authenticated clients that pipeline requests for the largest reply (a full page of every
//   record, each as long as stored records get) and never read: the server's peak resident memory
//   (goal <= 200 MB) and what it holds once idle again.
// - a token sent only in a chunked body's trailer: it must not authenticate.

#include "benchserverkit.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFloodConnections = 3000;
constexpr int kFloodSeconds = 5;
constexpr int kReaders = 8;
constexpr int kQuietSeconds = 6;
constexpr int kRecords = 1000; // a full page of allViolations

// Ticks of CPU time the process has used (user and system).
long long CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

// A non-blocking connection from 127.0.0.2; -1 when none could be made.
int ConnectFromSecondAddress(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
        || (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof(server)) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct FloodReport {
    long opened = 0;
};

// Keeps kFloodConnections open from 127.0.0.2, reopening each a second after the server ends it.
void Flood(int port, const std::atomic<bool> &stop, FloodReport *report)
{
    struct Slot {
        int fd = -1;
        Clock::time_point closedAt{};
    };
    std::vector<Slot> pool(kFloodConnections);
    while (!stop) {
        const auto now = Clock::now();
        for (Slot &slot : pool) {
            if (slot.fd >= 0) {
                char byte = 0;
                const ssize_t n = ::recv(slot.fd, &byte, 1, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || n > 0) {
                    ::close(slot.fd);
                    slot.fd = -1;
                    slot.closedAt = now;
                }
            } else if (now - slot.closedAt >= std::chrono::seconds(1)) {
                slot.fd = ConnectFromSecondAddress(port);
                report->opened += slot.fd >= 0 ? 1 : 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const Slot &slot : pool) {
        if (slot.fd >= 0)
            ::close(slot.fd);
    }
}

// Sets this process's descriptor limit (as far as the hard limit allows, which only a privileged
// process can raise); the limit set.
rlim_t SetFileLimit(rlim_t soft)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < soft) {
        rlimit raised{soft, soft};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return soft;
    }
    limit.rlim_cur = std::min(soft, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

void IdleFlood(rlim_t fileLimit)
{
    // The server inherits the limit; the benchmark itself needs more for the flood.
    fileLimit = SetFileLimit(fileLimit);
    CBenchServer server;
    const bool started = server.Start();
    SetFileLimit(65536);
    if (!started) {
        std::printf("| idle flood, limit %-5lu | skipped: the server did not start |\n",
                    static_cast<unsigned long>(fileLimit));
        return;
    }
    const CBenchServer::Account account = server.AddAccount(QStringLiteral("wxid_flood"));
    std::atomic<bool> stop{false};
    FloodReport flood;
    std::thread attacker([&] { Flood(server.Port(), stop, &flood); });
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<double> latencies;
    long failed = 0;
    const long long cpuBefore = CpuTicks(server.Pid());
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::seconds(kFloodSeconds);
    while (Clock::now() < end) {
        CBenchClient client(server.Port(), false);
        int status = 0;
        std::string body;
        const auto t0 = Clock::now();
        const bool ok = client.Request("GET", "/member-remove/plans", account.token.toStdString(), std::string(), 5000,
                                       &status, &body);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ok || status != 200 || BenchKit::SealedErrcode(account.key, body) != 0)
            ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = 100.0 * static_cast<double>(CpuTicks(server.Pid()) - cpuBefore)
        / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    stop = true;
    attacker.join();
    const size_t count = latencies.size();
    const double p50 = BenchKit::Percentile(latencies, 50);
    const double p99 = BenchKit::Percentile(latencies, 99);
    std::printf("| idle flood, limit %-5lu | %zu requests, %ld failed, p50 %.1f ms, p99 %.1f ms; server CPU %.1f %%; "
                "flood opened %ld connections |\n",
                static_cast<unsigned long>(fileLimit), count, failed, p50, p99, cpu, flood.opened);
}

// Records as large as stored records get (long names are cut, evidence is bounded), so each client
// asks for the largest page a reply can be.
void NeverReading(int nicknameChars)
{
    CBenchServer server;
    if (!server.Start()) {
        std::printf("| never-reading clients | skipped: the server did not start |\n");
        return;
    }
    const CBenchServer::Account account = server.AddAccount(QStringLiteral("wxid_quiet"));
    const std::string token = account.token.toStdString();
    CBenchClient setup(server.Port(), true);
    int status = 0;
    std::string body;
    setup.Request("POST", "/member-remove/addPlan", token, R"({"name":"Quiet","room_wxids":"r1"})", 10000, &status,
                  &body);
    const qint64 plan = BenchKit::SealedData(account.key, body).value(QStringLiteral("id")).toString().toLongLong();
    const std::string nickname(static_cast<size_t>(nicknameChars), 'n');
    const std::string evidence = R"({"keyword":")" + std::string(1024, 'k') + R"(","content":")" + std::string(1024, 'c')
        + R"("})";
    for (int i = 0; i < kRecords; ++i) {
        const std::string record = "{\"plan_id\":" + std::to_string(plan) + R"(,"room_id":"r1","violation_wxid":"u)"
            + std::to_string(i) + R"(","violation_reason":3,"nickname":")" + nickname + "\",\"evidence\":" + evidence
            + "}";
        setup.Request("POST", "/member-remove/addViolation", token, record, 10000, &status, &body);
    }
    setup.Request("GET", "/member-remove/allViolations", token, std::string(), 30000, &status, &body);
    const size_t replyBytes = body.size();
    const qint64 before = server.RssKb();

    // Each client pipelines requests for the large reply as far as its socket takes them, then waits.
    std::string request = "GET /member-remove/allViolations HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
        + token + "\r\n\r\n";
    std::vector<int> quiet;
    for (int i = 0; i < kReaders; ++i) {
        const int fd = BenchKit::Connect(server.Port(), true);
        for (int r = 0; r < 200 && fd >= 0; ++r) {
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                break;
        }
        quiet.push_back(fd);
    }
    qint64 peak = 0;
    const auto end = Clock::now() + std::chrono::seconds(kQuietSeconds);
    while (Clock::now() < end) {
        peak = std::max(peak, server.RssKb());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const int fd : quiet) {
        if (fd >= 0)
            ::close(fd);
    }
    // Requests already read still run (the server cannot tell a closed client from a half-closed
    // one); memory is measured once the server has been idle for a second.
    const auto left = Clock::now();
    long long ticks = CpuTicks(server.Pid());
    for (int i = 0; i < 30; ++i) {
        for (int sample = 0; sample < 20; ++sample) {
            peak = std::max(peak, server.RssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const long long now = CpuTicks(server.Pid());
        if (now == ticks)
            break;
        ticks = now;
    }
    std::printf("| never-reading clients | %d clients, replies of %.1f MB: server RSS before %lld MB, peak %lld MB, "
                "%.0f s after they left %lld MB |\n",
                kReaders, static_cast<double>(replyBytes) / 1e6, static_cast<long long>(before / 1024),
                static_cast<long long>(peak / 1024), std::chrono::duration<double>(Clock::now() - left).count(),
                static_cast<long long>(server.RssKb() / 1024));
}

void TrailerToken()
{
    CBenchServer server;
    if (!server.Start()) {
        std::printf("| trailer token | skipped: the server did not start |\n");
        return;
    }
    const CBenchServer::Account account = server.AddAccount(QStringLiteral("wxid_trailer"));
    const std::string data = R"({"config_name":"t","config_value":{"v":1}})";
    char size[16];
    std::snprintf(size, sizeof(size), "%zx", data.size());
    const std::string request = "POST /config/set HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"
        + std::string(size) + "\r\n" + data + "\r\n0\r\nAuthorization: Bearer " + account.token.toStdString()
        + "\r\n\r\n";
    const int fd = BenchKit::Connect(server.Port(), false);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        reply.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    const size_t split = reply.find("\r\n\r\n");
    const QJsonObject object = QJsonDocument::fromJson(
        QByteArray::fromStdString(split == std::string::npos ? std::string() : reply.substr(split + 4))).object();
    const bool sealed = object.contains(QStringLiteral("encdata"));
    std::printf("| trailer token | %s (%s) |\n", sealed ? "AUTHENTICATED" : "not authenticated",
                sealed ? "sealed reply" : qPrintable(QStringLiteral("code %1").arg(object.value("code").toInt())));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("| run | figures |\n|---|---|\n");
    IdleFlood(1024);
    IdleFlood(65536);
    NeverReading(50000);
    TrailerToken();
    return 0;
}

// Hostile clients against the server: 50 connections of each kind (headers sent one byte a second,
// a 100 MB body announced and never sent, malformed Content-Length, an endless chunked body, an
// endless header block), all from 127.0.0.2, while a normal client on 127.0.0.1 asks for its plans
// on a fresh connection every 20 ms. Goal: the normal client answered within 100 ms at p99, server memory under 100 MB.

#include "benchserverkit.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The server limits connections per address: the attack must not count against the normal client.
constexpr const char *kAttackerAddress = "127.0.0.2";
constexpr int kPerKind = 50;
constexpr int kSeconds = 15;
constexpr int kNormalTimeoutMs = 5000;
constexpr size_t kChunkedTotal = 30u * 1024 * 1024;
constexpr int kHeaderLines = 10000;
constexpr size_t kHeaderLineBytes = 5000;

enum class Kind { SlowHeaders, HugeBodyAnnounced, MalformedLength, ChunkedOversize, HugeHeaderBlock };

const char *Name(Kind kind)
{
    switch (kind) {
    case Kind::SlowHeaders:
        return "slow headers (1 byte/s)";
    case Kind::HugeBodyAnnounced:
        return "100 MB announced, not sent";
    case Kind::MalformedLength:
        return "malformed Content-Length";
    case Kind::ChunkedOversize:
        return "chunked 30 MB";
    case Kind::HugeHeaderBlock:
        return "10,000 header lines of 5 KB";
    }
    return "";
}

struct Slot {
    int fd = -1;
    size_t sent = 0;      // bytes of the body or header stream sent so far
    std::string pending;  // bytes queued but not yet taken by the socket
    std::string received;
    Clock::time_point last{};
};

struct KindReport {
    long connections = 0;
    std::map<std::string, long> statuses; // first status line seen, or "closed" without a reply
};

std::string Opening(Kind kind, int index)
{
    const std::string line = "POST /member-remove/addPlan HTTP/1.1\r\nHost: x\r\n";
    switch (kind) {
    case Kind::SlowHeaders:
        return "GET /member-remove/plans HTTP/1.1\r\n";
    case Kind::HugeBodyAnnounced:
        return line + "Content-Length: 100000000\r\n\r\n";
    case Kind::MalformedLength: {
        const char *values[] = {"-1", "18446744073709551616", "12abc"};
        return line + "Content-Length: " + values[index % 3] + "\r\n\r\n";
    }
    case Kind::ChunkedOversize:
        return line + "Transfer-Encoding: chunked\r\n\r\n";
    case Kind::HugeHeaderBlock:
        return "GET /member-remove/plans HTTP/1.1\r\nHost: x\r\n";
    }
    return {};
}

// The next piece a connection sends once its opening is out, empty when it has nothing more to send.
std::string NextPiece(Kind kind, Slot &slot, Clock::time_point now)
{
    switch (kind) {
    case Kind::SlowHeaders:
        if (now - slot.last < std::chrono::seconds(1))
            return {};
        slot.last = now;
        return slot.sent++ == 0 ? "X" : "a";
    case Kind::ChunkedOversize:
        if (slot.sent >= kChunkedTotal)
            return {};
        slot.sent += 65536;
        return "10000\r\n" + std::string(65536, 'c') + "\r\n";
    case Kind::HugeHeaderBlock:
        if (slot.sent >= static_cast<size_t>(kHeaderLines))
            return {};
        return "X-Fill-" + std::to_string(slot.sent++) + ": " + std::string(kHeaderLineBytes, 'h') + "\r\n";
    default:
        return {};
    }
}

void Record(KindReport *report, Slot &slot)
{
    const std::string status = slot.received.compare(0, 5, "HTTP/") == 0 ? slot.received.substr(9, 3) : "closed";
    ++report->statuses[status];
    ::close(slot.fd);
    slot = Slot();
    slot.last = Clock::now();
}

// Keeps kPerKind connections of one kind open, reopening those the server ends (at most once a second each).
void Attack(int port, Kind kind, const std::atomic<bool> &stop, KindReport *report)
{
    std::vector<Slot> pool(kPerKind);
    while (!stop) {
        const auto now = Clock::now();
        for (int i = 0; i < kPerKind; ++i) {
            Slot &slot = pool[static_cast<size_t>(i)];
            if (slot.fd < 0) {
                if (now - slot.last < std::chrono::seconds(1) && report->connections >= kPerKind)
                    continue;
                slot.fd = BenchKit::Connect(port, true, kAttackerAddress);
                if (slot.fd < 0)
                    continue;
                ++report->connections;
                slot.pending = Opening(kind, i);
                slot.last = now;
            }
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(slot.fd, buffer, sizeof(buffer), 0)) > 0)
                slot.received.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, 64)));
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                Record(report, slot);
                continue;
            }
            for (int round = 0; round < 4; ++round) {
                if (slot.pending.empty())
                    slot.pending = NextPiece(kind, slot, now);
                if (slot.pending.empty())
                    break;
                const ssize_t sent = ::send(slot.fd, slot.pending.data(), slot.pending.size(), MSG_NOSIGNAL);
                if (sent < 0 && errno != EAGAIN) {
                    Record(report, slot);
                    break;
                }
                if (sent <= 0)
                    break;
                slot.pending.erase(0, static_cast<size_t>(sent));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (Slot &slot : pool) {
        if (slot.fd >= 0)
            ::close(slot.fd);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CBenchServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "cannot start qka-server\n");
        return 1;
    }
    const CBenchServer::Account account = server.AddAccount(QStringLiteral("wxid_probe"));
    const std::string token = account.token.toStdString();
    const qint64 idleRss = server.RssKb();

    std::atomic<bool> stop{false};
    const Kind kinds[] = {Kind::SlowHeaders, Kind::HugeBodyAnnounced, Kind::MalformedLength, Kind::ChunkedOversize,
                          Kind::HugeHeaderBlock};
    std::vector<KindReport> reports(std::size(kinds));
    std::vector<std::thread> attackers;
    for (size_t k = 0; k < std::size(kinds); ++k)
        attackers.emplace_back([&, k] { Attack(server.Port(), kinds[k], stop, &reports[k]); });

    std::vector<double> latencies;
    long failed = 0;
    qint64 peakRss = 0;
    const auto end = Clock::now() + std::chrono::seconds(kSeconds);
    while (Clock::now() < end) {
        CBenchClient client(server.Port(), false);
        int status = 0;
        std::string body;
        const auto t0 = Clock::now();
        const bool ok = client.Request("GET", "/member-remove/plans", token, std::string(), kNormalTimeoutMs, &status,
                                       &body);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ok || status != 200 || BenchKit::SealedErrcode(account.key, body) != 0)
            ++failed;
        peakRss = std::max(peakRss, server.RssKb());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (std::thread &t : attackers)
        t.join();
    std::this_thread::sleep_for(std::chrono::seconds(2));

    std::printf("%d connections of each kind for %d s (goal: normal client p99 < 100 ms, server < 100 MB)\n", kPerKind,
                kSeconds);
    for (size_t k = 0; k < std::size(kinds); ++k) {
        std::printf("  %-28s opened %4ld, ended by", Name(kinds[k]), reports[k].connections);
        if (reports[k].statuses.empty())
            std::printf(" nothing");
        for (const auto &[status, count] : reports[k].statuses)
            std::printf(" %s x%ld", status.c_str(), count);
        std::printf("\n");
    }
    const size_t count = latencies.size();
    const double p50 = BenchKit::Percentile(latencies, 50);
    const double p99 = BenchKit::Percentile(latencies, 99);
    std::printf("normal client: %zu requests, failed %ld, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", count, failed, p50,
                p99, latencies.empty() ? 0.0 : latencies.back());
    std::printf("server memory: idle %lld MiB, peak during the attack %lld MiB, 2 s after %lld MiB\n",
                static_cast<long long>(idleRss / 1024), static_cast<long long>(peakRss / 1024),
                static_cast<long long>(server.RssKb() / 1024));
    return 0;
}

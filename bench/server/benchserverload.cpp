// Server under load: 16 clients of two accounts add violations and list the records of their plan,
// on kept-alive connections and with a fresh connection per request. Prints requests per second
// and latency percentiles. Goal: 2,000 requests per second or more, p99 under 50 ms.

#include "benchserverkit.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Sixteen client threads share two accounts: client c uses account c % 2, so eight clients load
// each account. kTimeoutMs bounds each single request, and kSeconds is the length of each of the
// two measured runs.
constexpr int kClients = 16;
constexpr int kAccounts = 2;
constexpr int kSeconds = 5;
constexpr int kTimeoutMs = 10000;

// One account, with the id of the single plan that AddPlan creates for it; the clients send that
// id with every request.
struct Tenant {
    CBenchServer::Account account;
    std::string planId;
};

// Creates the plan over a one-off connection without keep-alive. The id comes from the reply's
// sealed data, opened with the account's key; a request that fails or a reply without an id both
// yield false.
bool AddPlan(int port, Tenant *tenant, const char *name)
{
    CBenchClient client(port, false);
    int status = 0;
    std::string body;
    const std::string request = std::string("{\"name\":\"") + name + "\",\"room_wxids\":\"r1\"}";
    if (!client.Request("POST", "/member-remove/addPlan", tenant->account.token.toStdString(), request, kTimeoutMs,
                        &status, &body))
        return false;
    tenant->planId = BenchKit::SealedData(tenant->account.key, body).value(QStringLiteral("id")).toString().toStdString();
    return !tenant->planId.empty();
}

void Run(int port, const std::vector<Tenant> &tenants, bool keepAlive)
{
    // Each thread gathers its latencies in its own vector and appends them under the mutex once,
    // after its loop, so the measured loop takes no lock.
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> clients;
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const Tenant &tenant = tenants[static_cast<size_t>(c % kAccounts)];
            const std::string token = tenant.account.token.toStdString();
            CBenchClient client(port, keepAlive);
            std::vector<double> own;
            for (int i = 0; !stop; ++i) {
                // Even iterations add a violation and odd ones list records, so each client
                // alternates strictly: 0 add, 1 list, 2 add, and so on.
                const bool add = i % 2 == 0;
                // Room r<c> belongs to this client alone, so the list it asks for holds only its
                // own additions; violation_wxid cycles from m0 to m39 through i % 40.
                const std::string body = add ? "{\"plan_id\":\"" + tenant.planId + "\",\"room_id\":\"r" + std::to_string(c)
                        + "\",\"violation_wxid\":\"m" + std::to_string(i % 40)
                        + "\",\"nickname\":\"n\",\"violation_reason\":3,\"is_count_violation_times\":1}"
                                             : std::string();
                const std::string target = add ? "/member-remove/addViolation"
                                               : "/member-remove/violationRecord?plan_id=" + tenant.planId
                        + "&room_id=r" + std::to_string(c) + "&page=1";
                int status = 0;
                std::string reply;
                const auto t0 = std::chrono::steady_clock::now();
                const bool ok = client.Request(add ? "POST" : "GET", target, token, body, kTimeoutMs, &status, &reply);
                // The latency is kept for failed requests too, so failures weigh on the
                // percentiles as well as on the failure count.
                own.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                // A request counts as failed when it cannot complete, when the HTTP status is not
                // 200, or when the sealed reply carries a nonzero errcode.
                if (!ok || status != 200 || BenchKit::SealedErrcode(tenant.account.key, reply) != 0)
                    ++failures;
            }
            std::lock_guard<std::mutex> lock(mutex);
            latencies.insert(latencies.end(), own.begin(), own.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    // Requests still in flight finish after the flag is set; join waits for them, and their
    // latencies are kept.
    stop = true;
    for (std::thread &t : clients)
        t.join();
    // Elapsed time is taken after the joins, so it covers the tail requests that finished after
    // the stop; for example, 11,000 requests over 5.5 s print 2,000 req/s.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const size_t count = latencies.size();
    const double p50 = BenchKit::Percentile(latencies, 50);
    const double p99 = BenchKit::Percentile(latencies, 99);
    std::printf("%-10s %2d clients: %6zu requests, %7.0f req/s, p50 %6.2f ms, p99 %6.2f ms, max %7.2f ms, failed %ld\n",
                keepAlive ? "keep-alive" : "close", kClients, count, count / seconds, p50, p99, latencies.back(),
                failures.load());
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
    std::vector<Tenant> tenants;
    for (int a = 0; a < kAccounts; ++a) {
        // The accounts are named wxid_bench0 and wxid_bench1. Any failed plan creation ends the
        // program with status 1 before the load starts.
        Tenant tenant{server.AddAccount(QStringLiteral("wxid_bench%1").arg(a)), std::string()};
        if (!AddPlan(server.Port(), &tenant, "Bench")) {
            std::fprintf(stderr, "cannot create the plans\n");
            return 1;
        }
        tenants.push_back(tenant);
    }
    std::printf("add violation + list records, two accounts, %d s per mode (goal: >= 2000 req/s, p99 < 50 ms)\n",
                kSeconds);
    // Both modes use the same plans, so the close run lists rooms that already hold the keep-alive
    // run's records.
    Run(server.Port(), tenants, true);
    Run(server.Port(), tenants, false);
    std::printf("server peak memory %lld MiB\n", static_cast<long long>(server.PeakRssKb() / 1024));
    return 0;
}

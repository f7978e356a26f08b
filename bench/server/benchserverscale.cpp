// The two database backends side by side under one load: SQLite with one server, PostgreSQL with
// one server, PostgreSQL with two servers on one database (clients spread over both). 1,000
// accounts; one plan holds 1,000,000 records (spread over many members and rooms), the other
// accounts a small plan each. 16 clients on kept-alive connections alternate adding a violation
// (the plug-in's route) and asking for page 1 of 20 of the list (unfiltered, by state, by reason),
// half of them on the big plan, half on small accounts.
// Goals: list page p99 <= 50 ms at 1,000,000 records in one plan; PostgreSQL with two servers
// >= 3,000 requests/s with p99 <= 50 ms; SQLite no slower than qka-bench-serverload.
//
//   qka-bench-serverscale [--records N] [--accounts N] [--small-records N] [--seconds N]
//                         [--setups sqlite,pg1,pg2] [--pg URI]
//
// PostgreSQL: --pg (or QKA_BENCH_PG) names a cluster the benchmark may create databases in;
// without one it starts a throw-away cluster with scripts/pg-cluster.sh, commits reaching the disk.

#include "benchserverkit.h"
#include "benchserverseed.h"

#include "server/servercrypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Sixteen load threads run in every setup. Client c connects to port c % number of servers, so
// with two servers the even clients use the first and the odd ones the second.
constexpr int kClients = 16;
constexpr int kTimeoutMs = 10000;
// Requests start at once, but those begun within the first kWarmupSeconds are neither sampled nor
// counted as failures.
constexpr int kWarmupSeconds = 3;
// Reason codes the load sends. Adds take entry i % 4 at even i, which is only 1 or 3; list filters
// take entry (i / 6) % 4, so they use all four.
constexpr int kListReasons[] = {1, 2, 3, 6};

// Defaults, which ParseOptions may change: the shape of the seeded data, 60 measured seconds, all
// three setups, and no PostgreSQL URI unless QKA_BENCH_PG or --pg gives one.
struct Options
{
    ScaleSeed::Shape shape;
    int seconds = 60;
    QStringList setups{QStringLiteral("sqlite"), QStringLiteral("pg1"), QStringLiteral("pg2")};
    QString pgUri;
};

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bit flags of a sample: List marks a list request and its absence an add, while Big marks the big
// plan; a big-plan list is List | Big = 3.
enum SampleKind : unsigned char { Add = 0, List = 1, Big = 2 };

struct Sample
{
    float ms;
    unsigned char kind;
};

// Results of one setup's run. All times are in milliseconds, and only samples taken after the
// warm-up feed them.
struct Figures
{
    QString setup;
    int servers = 1;
    size_t requests = 0;
    double seconds = 0;
    long failures = 0;
    double p50 = 0, p99 = 0;
    double listP50 = 0, listP99 = 0;
    double bigListP99 = 0;
    double addP99 = 0;
};

// Keeps the latencies whose kind, masked, equals want. Mask 0 with want 0 keeps every sample; mask
// List with want Add keeps the adds of both kinds of plan.
std::vector<double> Select(const std::vector<Sample> &samples, unsigned char mask, unsigned char want)
{
    std::vector<double> out;
    for (const Sample &s : samples) {
        if ((s.kind & mask) == want)
            out.push_back(s.ms);
    }
    return out;
}

Figures Run(const QString &setup, const std::vector<int> &ports, const std::vector<ScaleSeed::Tenant> &tenants,
            const ScaleSeed::Shape &shape, int seconds)
{
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    std::mutex mutex;
    std::vector<Sample> samples;
    // Start of the measured window: the warm-up ends kWarmupSeconds after the threads are
    // launched.
    const Clock::time_point measured = Clock::now() + std::chrono::seconds(kWarmupSeconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            CBenchClient client(ports[size_t(c) % ports.size()], true);
            // A fixed seed per client makes every run draw the same sequence of tenants and
            // members; client 2, for example, seeds with 15839.
            std::mt19937 random(unsigned(c) * 7919u + 1);
            std::vector<Sample> own;
            for (int i = 0; !stop; ++i) {
                const bool add = i % 2 == 0;
                // With one tenant every request goes to the big plan. Otherwise half go to it and
                // half to a small account drawn evenly from indices 1 to n - 1.
                const bool big = tenants.size() == 1 || random() % 2 == 0;
                const ScaleSeed::Tenant &tenant = tenants[big ? 0 : 1 + random() % (tenants.size() - 1)];
                // Members and rooms follow the seeding. Big-plan members range over the shape and
                // use their home room; small-plan members run from 0 to 19 in room member % 2.
                const int member = static_cast<int>(random() % unsigned(big ? shape.Members() : 20));
                const int room = big ? ScaleSeed::HomeRoom(member, shape) : member % 2;
                std::string target;
                std::string body;
                if (add) {
                    target = "/member-remove/addViolation";
                    // The add mirrors the plug-in's call; is_kick is 1 on every tenth iteration (i
                    // = 0, 10, 20 and so on).
                    body = "{\"plan_id\":\"" + tenant.planId.toStdString() + "\",\"room_id\":\""
                        + ScaleSeed::RoomId(room).toStdString() + "\",\"violation_wxid\":\""
                        + ScaleSeed::MemberId(member).toStdString() + "\",\"violation_reason\":"
                        + std::to_string(kListReasons[i % 4]) + ",\"nickname\":\"member " + std::to_string(member)
                        + "\",\"is_kick\":" + (i % 10 == 0 ? "1" : "0") + ",\"is_count_violation_times\":1}";
                } else {
                    target = "/member-remove/violationRecord?plan_id=" + tenant.planId.toStdString()
                        + "&page=1&pagesize=20";
                    // List requests come at odd i and cycle through three forms: i = 1 unfiltered,
                    // i = 3 by status 1, i = 5 by reason 1, i = 7 unfiltered again. The status
                    // toggles and the reason advances every six iterations, so i = 9 filters by
                    // status 2.
                    const int variant = (i / 2) % 3;
                    if (variant == 1)
                        target += "&status=" + std::to_string(1 + (i / 6) % 2);
                    else if (variant == 2)
                        target += "&violation_reason=" + std::to_string(kListReasons[(i / 6) % 4]);
                }
                int status = 0;
                std::string reply;
                const Clock::time_point t0 = Clock::now();
                const bool ok = client.Request(add ? "POST" : "GET", target, tenant.account.token.toStdString(), body,
                                               kTimeoutMs, &status, &reply);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // Warm-up requests are dropped here, before the failure check, so neither their
                // latency nor their outcome is counted.
                if (t0 < measured)
                    continue;
                // The kind byte combines List and Big; an add on a small plan, for example, is 0.
                own.push_back({float(ms), static_cast<unsigned char>((add ? Add : List) | (big ? Big : 0))});
                if (!ok || status != 200 || BenchKit::SealedErrcode(tenant.account.key, reply) != 0)
                    ++failures;
            }
            std::lock_guard<std::mutex> lock(mutex);
            samples.insert(samples.end(), own.begin(), own.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(kWarmupSeconds + seconds));
    stop = true;
    for (std::thread &t : clients)
        t.join();
    Figures f;
    f.setup = setup;
    f.servers = static_cast<int>(ports.size());
    // Requests per second divide by the time since the warm-up ended, taken after the joins.
    f.seconds = Since(measured);
    f.requests = samples.size();
    f.failures = failures;
    std::vector<double> all = Select(samples, 0, 0);
    std::vector<double> lists = Select(samples, List, List);
    std::vector<double> bigLists = Select(samples, List | Big, List | Big);
    std::vector<double> adds = Select(samples, List, Add);
    f.p50 = BenchKit::Percentile(all, 50);
    f.p99 = BenchKit::Percentile(all, 99);
    f.listP50 = BenchKit::Percentile(lists, 50);
    f.listP99 = BenchKit::Percentile(lists, 99);
    f.bigListP99 = BenchKit::Percentile(bigLists, 99);
    f.addP99 = BenchKit::Percentile(adds, 99);
    return f;
}

// Page 1 of the big plan against the records themselves: the entry count, and the newest entry's
// latest record and counted violations.
bool CheckSeeded(int port, const ScaleSeed::Tenant &big, const QString &sqlitePath)
{
    CBenchClient client(port, true);
    int status = 0;
    std::string reply;
    const std::string target = "/member-remove/violationRecord?plan_id=" + big.planId.toStdString() + "&page=1&pagesize=20";
    if (!client.Request("GET", target, big.account.token.toStdString(), std::string(), 60000, &status, &reply))
        return false;
    const QJsonObject data = BenchKit::SealedData(big.account.key, reply);
    // numRecords reads as -1 when it is missing, and no count matches that.
    const int listed = data.value("pager").toObject().value("numRecords").toInt(-1);
    const QJsonObject first = data.value("data").toArray().at(0).toObject();
    sqlite3 *db = nullptr;
    // The expected values always come from the SQLite file, even for PostgreSQL setups. That holds
    // because SQLite runs last and the PostgreSQL seed was copied from this file before any load
    // touched it.
    sqlite3_open_v2(sqlitePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray plan = big.planId.toUtf8();
    const QByteArray sqls[] = {
        "SELECT COUNT(*) FROM (SELECT DISTINCT room_id, wxid FROM violations WHERE account_id = 1 AND plan_id = " + plan
            + ");",
        "SELECT MAX(id) FROM violations WHERE account_id = 1 AND plan_id = " + plan + ";",
        "SELECT COUNT(*) FROM violations WHERE account_id = 1 AND plan_id = " + plan + " AND room_id = '"
            + first.value("room_id").toString().toUtf8() + "' AND wxid = '"
            + first.value("violation_wxid").toString().toUtf8() + "' AND kind <> 2 AND mistaken = 0;"};
    // A query that yields no row leaves -1, which makes the comparison fail.
    qint64 values[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sqls[i].constData(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            values[i] = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    const bool ok = listed == values[0] && first.value("id").toString().toLongLong() == values[1]
        && first.value("violation_times").toString().toLongLong() == values[2];
    std::printf("  check: list says %d entries, newest record %s, %s violations; the records say %lld, %lld, %lld: %s\n",
                listed, qPrintable(first.value("id").toString()), qPrintable(first.value("violation_times").toString()),
                static_cast<long long>(values[0]), static_cast<long long>(values[1]),
                static_cast<long long>(values[2]), ok ? "same" : "MISMATCH");
    return ok;
}

// Starts count servers on the same database and collects their ports. It stops at the first
// failure; servers already started stay in the vector for the caller to destroy.
bool StartServers(int count, const QString &db, const QString &keyFile,
                  std::vector<std::unique_ptr<CBenchServer>> *servers, std::vector<int> *ports)
{
    for (int i = 0; i < count; ++i) {
        servers->push_back(std::make_unique<CBenchServer>());
        if (!servers->back()->Start(db, keyFile))
            return false;
        ports->push_back(servers->back()->Port());
    }
    return true;
}

// Reads one server setting with SHOW over a short-lived connection; any failure prints as "?".
QString PgSetting(const QString &uri, const char *name)
{
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    PGresult *result = PQexec(conn, (QByteArray("SHOW ") + name + ';').constData());
    const QString value = PQresultStatus(result) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : "?";
    PQclear(result);
    PQfinish(conn);
    return value;
}

// Every option takes a value, so a last argument without one fails. Numbers that fail to parse
// become 0. --accounts and --seconds are raised to at least 1, but --records and --small-records
// are not. An unknown setup name fails.
bool ParseOptions(const QStringList &args, Options *options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (!hasValue)
            return false;
        const QString value = args.at(++i);
        if (arg == "--records")
            options->shape.records = value.toInt();
        else if (arg == "--accounts")
            options->shape.accounts = qMax(1, value.toInt());
        else if (arg == "--small-records")
            options->shape.smallRecords = value.toInt();
        else if (arg == "--seconds")
            options->seconds = qMax(1, value.toInt());
        else if (arg == "--setups")
            options->setups = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == "--pg")
            options->pgUri = value;
        else
            return false;
    }
    for (const QString &setup : options->setups) {
        if (setup != "sqlite" && setup != "pg1" && setup != "pg2")
            return false;
    }
    return true;
}

// Writes 32 random bytes as 64 hex digits plus a newline into a file only its owner can read and
// write; the PostgreSQL servers open it as their key file.
bool WriteMasterKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(CServerCrypto::RandomBytes(32).toHex() + '\n');
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Line-buffered stdout makes each progress line appear at once, even when output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    options.pgUri = QString::fromLocal8Bit(qgetenv("QKA_BENCH_PG"));
    if (!ParseOptions(app.arguments(), &options)) {
        std::fprintf(stderr, "usage: qka-bench-serverscale [--records N] [--accounts N] [--small-records N]"
                             " [--seconds N] [--setups sqlite,pg1,pg2] [--pg URI]\n");
        return 2;
    }
    const ScaleSeed::Shape &shape = options.shape;
    // The big plan plus one small plan for each other account; 1,000 accounts with 1,000,000
    // records and 100 small records give 1,000,000 + 999 × 100 = 1,099,900.
    const qint64 total = qint64(shape.records) + qint64(shape.accounts - 1) * shape.smallRecords;
    std::printf("fixture: %d accounts; one plan of %d records (%d members, %d rooms), %d plans of %d; %lld records\n",
                shape.accounts, shape.records, shape.Members(), shape.rooms, shape.accounts - 1, shape.smallRecords,
                static_cast<long long>(total));
    // The temporary directory holds the SQLite file and the key file and is removed when main
    // returns.
    QTemporaryDir dir;
    const QString sqlitePath = dir.filePath(QStringLiteral("scale.db"));
    std::vector<ScaleSeed::Tenant> liteTenants;
    QString error;
    Clock::time_point start = Clock::now();
    std::printf("seeding SQLite\n");
    if (!ScaleSeed::FillSqlite(sqlitePath, shape, &liteTenants, &error)) {
        std::fprintf(stderr, "seeding SQLite failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("seeded SQLite in %.0f s\n", Since(start));

    // Measured last on SQLite: the pg setups copy the seeded rows before the load adds to them.
    const bool wantPg = options.setups.contains("pg1") || options.setups.contains("pg2");
    QString clusterDir;
    std::unique_ptr<QTemporaryDir> clusterHolder;
    const QString keyFile = dir.filePath(QStringLiteral("master.key"));
    std::vector<ScaleSeed::Tenant> pgTenants;
    const QString seedDb = QStringLiteral("qka_scale_seed");
    const QString runDb = QStringLiteral("qka_scale_run");
    if (wantPg) {
        // Without a URI, a throw-away cluster is started in a temporary directory with
        // QKA_PG_DURABLE=1 set. The script prints the URI on stdout, and an empty URI or a nonzero
        // exit ends the program.
        if (options.pgUri.isEmpty()) {
            clusterHolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qka-scale-pg-XXXXXX"));
            clusterDir = clusterHolder->path();
            QProcess script;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QKA_PG_DURABLE"), QStringLiteral("1"));
            script.setProcessEnvironment(env);
            script.start(QStringLiteral("bash"), {QStringLiteral(QKA_PG_CLUSTER_SCRIPT), QStringLiteral("start"), clusterDir});
            script.waitForFinished(120000);
            options.pgUri = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
            if (script.exitCode() != 0 || options.pgUri.isEmpty()) {
                std::fprintf(stderr, "cannot start a PostgreSQL cluster: %s\n", script.readAllStandardError().constData());
                return 1;
            }
        }
        start = Clock::now();
        std::printf("seeding PostgreSQL (fsync %s, synchronous_commit %s, shared_buffers %s)\n",
                    qPrintable(PgSetting(options.pgUri, "fsync")),
                    qPrintable(PgSetting(options.pgUri, "synchronous_commit")),
                    qPrintable(PgSetting(options.pgUri, "shared_buffers")));
        // The key file is written before seeding, so the PostgreSQL accounts are made under the
        // same key file the run servers later open.
        if (!WriteMasterKey(keyFile)
            || !ScaleSeed::CopyToPostgres(sqlitePath, options.pgUri, seedDb, keyFile, liteTenants, &pgTenants, &error)) {
            std::fprintf(stderr, "seeding PostgreSQL failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("seeded PostgreSQL in %.0f s\n", Since(start));
    }

    std::vector<Figures> results;
    bool ok = true;
    QStringList order = options.setups;
    // SQLite last: its load adds to the file the PostgreSQL copy is taken from.
    if (order.removeAll(QStringLiteral("sqlite")) > 0)
        order.append(QStringLiteral("sqlite"));
    // Each PostgreSQL setup runs on a fresh clone of the seed database, so pg1 and pg2 start from
    // the same rows; the clone is dropped after its run.
    for (const QString &setup : order) {
        std::vector<std::unique_ptr<CBenchServer>> servers;
        std::vector<int> ports;
        const bool pg = setup != "sqlite";
        if (pg && !ScaleSeed::ClonePostgres(options.pgUri, seedDb, runDb, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(setup), qPrintable(error));
            ok = false;
            continue;
        }
        const QString target = pg ? ScaleSeed::WithDatabase(options.pgUri, runDb) : sqlitePath;
        // pg2 starts two servers on one database. SQLite servers get no key file.
        if (!StartServers(setup == "pg2" ? 2 : 1, target, pg ? keyFile : QString(), &servers, &ports)) {
            std::fprintf(stderr, "%s: cannot start qka-server\n", qPrintable(setup));
            ok = false;
            continue;
        }
        const std::vector<ScaleSeed::Tenant> &tenants = pg ? pgTenants : liteTenants;
        std::printf("%s: %zu server(s), %d clients, %d s\n", qPrintable(setup), servers.size(), kClients,
                    options.seconds);
        // The check runs before the load, while the rows still match the seeding. A mismatch sets
        // the exit status to 1, but the setup is still measured.
        ok = CheckSeeded(ports.front(), tenants.front(), sqlitePath) && ok;
        const Figures f = Run(setup, ports, tenants, shape, options.seconds);
        // Any failed request also makes the exit status 1.
        ok = ok && f.failures == 0;
        results.push_back(f);
        // Destroys the servers before their run database is dropped.
        servers.clear();
        if (pg)
            ScaleSeed::DropPostgres(options.pgUri, runDb, &error);
    }
    // The seed database is dropped, and a throw-away cluster, if one was started, is stopped; a
    // cluster named by --pg or QKA_BENCH_PG keeps running.
    if (wantPg)
        ScaleSeed::DropPostgres(options.pgUri, seedDb, &error);
    if (!clusterDir.isEmpty()) {
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(QKA_PG_CLUSTER_SCRIPT), QStringLiteral("stop"), clusterDir});
    }

    std::printf("\n%d clients, half adds, half list pages (1 of 20: unfiltered, by state, by reason); half on the big plan\n",
                kClients);
    std::printf("%-7s %7s %8s %8s %8s %9s %9s %12s %8s %6s\n", "setup", "servers", "req/s", "p50 ms", "p99 ms",
                "list p50", "list p99", "big list p99", "add p99", "failed");
    // Rows print in run order, so SQLite comes last.
    for (const Figures &f : results)
        std::printf("%-7s %7d %8.0f %8.1f %8.1f %9.1f %9.1f %12.1f %8.1f %6ld\n", qPrintable(f.setup), f.servers,
                    f.requests / f.seconds, f.p50, f.p99, f.listP50, f.listP99, f.bigListP99, f.addP99, f.failures);
    return ok ? 0 : 1;
}

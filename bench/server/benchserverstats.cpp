// The statistics route over a large account: 1,000,000 records of one account over 120 days (and
// 200,000 of another beside it), asked for 90-day ranges under several filters and offsets.
// Goal: p99 ≤ 50 ms. The records are written straight into the server's tables in one
// transaction and the aggregates built from them as a migration builds them; the route then runs
// as served, over HTTP on a loopback port.
//
//   qka-bench-serverstats [--records N] [--members N] [--uniform] [--requests N]
//
// Members are drawn from a Zipf law (s = 1; a few members hold many records, most few), or
// uniformly with --uniform (every member about as busy: the hardest case for the top members).

#include "benchserverkit.h"

#include "server/qkaserver.h"
#include "server/statsaggregates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRooms = 50;
constexpr int kPlans = 3;
constexpr int kDays = 120;
constexpr int kOtherRecords = 200000;
constexpr int kTimeoutMs = 30000;

struct Options
{
    int records = 1000000;
    int members = 100000;
    bool uniform = false;
    int requests = 200;
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sql failed: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Writes the records of one account: rooms, plans, reasons and outcomes drawn with fixed weights.
bool FillAccount(sqlite3 *db, qint64 accountId, const std::vector<qint64> &plans, int records, int members,
                 bool uniform, qint64 now, std::mt19937_64 *random)
{
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "INSERT INTO violations (account_id, plan_id, room_id, wxid, nickname, kind, reason, is_kick,"
            " is_count, kick_status, times, ctime, is_trial, would_punish, is_black, mistaken)"
            " VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, 1, ?8, 0, ?9, ?10, ?11, ?12, ?13);",
            -1, &insert, nullptr)
        != SQLITE_OK)
        return false;
    std::vector<double> weights(size_t(members), 1.0);
    if (!uniform) {
        for (int m = 0; m < members; ++m)
            weights[size_t(m)] = 1.0 / (m + 1);
    }
    std::discrete_distribution<int> member(weights.begin(), weights.end());
    // Links and ads first, then the rarer rules.
    std::discrete_distribution<int> reason({2, 30, 10, 12, 8, 4, 14, 6, 3, 3, 2, 2, 1, 1, 1, 1});
    // removed, warned, recorded, failed, trial, mistaken
    std::discrete_distribution<int> outcome({58, 22, 8, 2, 7, 3});
    std::uniform_int_distribution<qint64> age(0, qint64(kDays) * 86400 - 1);
    for (int i = 0; i < records; ++i) {
        const int m = member(*random);
        const int room = m % kRooms;
        const int kind = outcome(*random);
        const QByteArray wxid = "wxid_m" + QByteArray::number(m);
        const QByteArray roomId = QByteArray::number(100000 + room) + "@chatroom";
        const QByteArray nickname = "member " + QByteArray::number(m);
        sqlite3_bind_int64(insert, 1, accountId);
        sqlite3_bind_int64(insert, 2, plans[size_t(room % int(plans.size()))]);
        sqlite3_bind_text(insert, 3, roomId.constData(), roomId.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, wxid.constData(), wxid.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, nickname.constData(), nickname.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, reason(*random));
        sqlite3_bind_int(insert, 7, kind == 1 ? 0 : kind == 2 ? 2 : 1);
        sqlite3_bind_int(insert, 8, kind == 3 ? 2 : 1);
        sqlite3_bind_int64(insert, 9, now - age(*random));
        sqlite3_bind_int(insert, 10, kind == 4 ? 1 : 0);
        sqlite3_bind_int(insert, 11, kind == 4 ? 1 : 0);
        sqlite3_bind_int(insert, 12, kind == 0 && i % 5 == 0 ? 1 : 0);
        sqlite3_bind_int(insert, 13, kind == 5 ? 1 : 0);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return true;
}

// The records and their aggregates, in one transaction; the record indexes are built after the
// rows (faster than keeping them up to date row by row).
bool Fill(const QString &path, const Options &options, const std::vector<qint64> &plans, qint64 other, qint64 now)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 5000);
    std::vector<QByteArray> indexes;
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'violations'"
                           " AND sql IS NOT NULL;",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            indexes.push_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            indexes.push_back(QByteArray("DROP INDEX ") + reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    std::mt19937_64 random(20261213);
    bool ok = Exec(db, "PRAGMA synchronous = OFF;") && Exec(db, "PRAGMA cache_size = -262144;")
        && Exec(db, "PRAGMA temp_store = MEMORY;") && Exec(db, "BEGIN IMMEDIATE;");
    for (size_t i = 1; ok && i < indexes.size(); i += 2)
        ok = Exec(db, indexes[i].constData());
    const Clock::time_point start = Clock::now();
    ok = ok && FillAccount(db, 1, plans, options.records, options.members, options.uniform, now, &random)
        && FillAccount(db, 2, {other}, kOtherRecords, 20000, false, now, &random);
    std::printf("records written: %.1f s\n", Seconds(start));
    for (size_t i = 0; ok && i < indexes.size(); i += 2)
        ok = Exec(db, indexes[i].constData());
    std::printf("record indexes built: %.1f s\n", Seconds(start));
    ok = ok && Exec(db, StatsAggregates::RebuildSql()) && Exec(db, "COMMIT;");
    std::printf("aggregates built and committed: %.1f s\n", Seconds(start));
    // A served database checkpoints as it goes; one huge write-ahead log would slow every read.
    ok = ok && Exec(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    sqlite3_close(db);
    return ok;
}

qint64 AddPlan(CBenchClient &client, const CBenchServer::Account &account, const QString &name)
{
    const std::string body = QJsonDocument(QJsonObject{{"name", name}}).toJson(QJsonDocument::Compact).toStdString();
    int status = 0;
    std::string reply;
    if (!client.Request("POST", "/member-remove/addPlan", account.token.toStdString(), body, kTimeoutMs, &status,
                        &reply))
        return 0;
    return BenchKit::SealedData(account.key, reply).value("id").toString().toLongLong();
}

// The variant's total and its top member's count straight from the records, to check the figures.
QString Check(const QString &path, qint64 plan, const QString &room, qint64 begin, qint64 end, const QJsonObject &reply)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QJsonObject top = reply.value("top_members").toArray().at(0).toObject();
    const QByteArray filter = QByteArray(" FROM violations WHERE account_id = 1 AND kind <> 2 AND ctime >= ")
        + QByteArray::number(begin) + " AND ctime < " + QByteArray::number(end)
        + (plan != 0 ? " AND plan_id = " + QByteArray::number(plan) : QByteArray())
        + (room.isEmpty() ? QByteArray() : " AND room_id = '" + room.toUtf8() + "'");
    const QByteArray totalSql = "SELECT COUNT(*)" + filter;
    const QByteArray topSql = "SELECT COUNT(*)" + filter + " AND is_trial = 0 AND mistaken = 0 AND wxid = '"
        + top.value("wxid").toString().toUtf8() + "' AND room_id = '" + top.value("room_id").toString().toUtf8() + "'";
    qint64 counts[2] = {-1, -1};
    const QByteArray sqls[2] = {totalSql, topSql};
    for (int i = 0; i < 2; ++i) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sqls[i].constData(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            counts[i] = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    const bool ok = counts[0] == reply.value("total").toInt() && counts[1] == top.value("count").toInt();
    return ok ? QStringLiteral("matches the records")
              : QStringLiteral("MISMATCH: records say total %1, top member %2").arg(counts[0]).arg(counts[1]);
}

struct Variant
{
    const char *name;
    qint64 plan;
    QString room;
    int tz;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == "--uniform")
            options.uniform = true;
        else if (arg == "--records" && i + 1 < args.size())
            options.records = args.at(++i).toInt();
        else if (arg == "--members" && i + 1 < args.size())
            options.members = args.at(++i).toInt();
        else if (arg == "--requests" && i + 1 < args.size())
            options.requests = args.at(++i).toInt();
        else {
            std::fprintf(stderr,
                         "usage: qka-bench-serverstats [--records N] [--members N] [--uniform] [--requests N]\n");
            return 2;
        }
    }
    CQkaServer::SetLogSink([](const std::string &) {});
    QTemporaryDir dir;
    const QString path = dir.filePath("stats.db");
    CQkaServer server;
    QString error;
    AccountCredentials a;
    AccountCredentials b;
    if (!server.Open(path, &error) || !server.CreateAccount("wxid_big", &a, &error)
        || !server.CreateAccount("wxid_other", &b, &error) || server.Start("127.0.0.1", 0, &error) <= 0) {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }
    const CBenchServer::Account big{a.token, QByteArray::fromHex(a.key.toLatin1())};
    const CBenchServer::Account beside{b.token, QByteArray::fromHex(b.key.toLatin1())};
    CBenchClient client(server.Port(), true);
    std::vector<qint64> plans;
    for (int p = 0; p < kPlans; ++p)
        plans.push_back(AddPlan(client, big, QStringLiteral("Plan %1").arg(p + 1)));
    const qint64 other = AddPlan(client, beside, QStringLiteral("Plan 1"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::printf("fixture: %d records of one account (%d members, %s), %d of another; %d rooms, %d plans, %d days\n",
                options.records, options.members, options.uniform ? "uniform" : "Zipf s=1", kOtherRecords, kRooms,
                kPlans, kDays);
    if (!Fill(path, options, plans, other, now)) {
        std::fprintf(stderr, "filling the database failed\n");
        return 1;
    }

    const Variant variants[] = {
        {"all plans, all rooms, +480", 0, QString(), 480},
        {"all plans, all rooms, UTC", 0, QString(), 0},
        {"one plan, -300", plans[0], QString(), -300},
        {"one room, all plans, +330", 0, QStringLiteral("100000@chatroom"), 330},
    };
    std::vector<double> all;
    bool failed = false;
    for (const Variant &variant : variants) {
        const QDate today = QDateTime::fromSecsSinceEpoch(now + variant.tz * 60, Qt::UTC).date();
        QUrlQuery query;
        if (variant.plan != 0)
            query.addQueryItem("plan_id", QString::number(variant.plan));
        if (!variant.room.isEmpty())
            query.addQueryItem("room_id", variant.room);
        query.addQueryItem("begin_date", today.addDays(-89).toString("yyyy-MM-dd"));
        query.addQueryItem("end_date", today.toString("yyyy-MM-dd"));
        query.addQueryItem("tz", QString::number(variant.tz));
        const std::string target = "/member-remove/stats?" + query.toString(QUrl::FullyEncoded).toStdString();
        std::vector<double> samples;
        QJsonObject last;
        for (int i = 0; i < options.requests + 5; ++i) {
            int status = 0;
            std::string reply;
            const Clock::time_point start = Clock::now();
            const bool ok
                = client.Request("GET", target, big.token.toStdString(), std::string(), kTimeoutMs, &status, &reply);
            const double ms = Seconds(start) * 1000;
            last = BenchKit::SealedData(big.key, reply);
            if (!ok || last.value("errcode").toInt(-1) != 0) {
                failed = true;
                break;
            }
            if (i >= 5)
                samples.push_back(ms);
        }
        all.insert(all.end(), samples.begin(), samples.end());
        const QJsonArray top = last.value("top_members").toArray();
        std::printf("%-28s total %7d, %2d days, top member %s %d: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                    variant.name, last.value("total").toInt(), int(last.value("days").toArray().size()),
                    qPrintable(top.isEmpty() ? QString("-") : top.at(0).toObject().value("wxid").toString()),
                    top.isEmpty() ? 0 : top.at(0).toObject().value("count").toInt(), BenchKit::Percentile(samples, 50),
                    BenchKit::Percentile(samples, 99), BenchKit::Percentile(samples, 100));
        const qint64 begin = QDateTime(today.addDays(-89), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - variant.tz * 60;
        const QString check = Check(path, variant.plan, variant.room, begin, begin + 90 * 86400, last);
        std::printf("%-28s %s\n", "", qPrintable(check));
        failed = failed || check.startsWith("MISMATCH");
    }
    const double p99 = BenchKit::Percentile(all, 99);
    std::printf("all variants: p99 %.1f ms (goal 50 ms): %s\n", p99, !failed && p99 <= 50 ? "met" : "NOT met");
    server.Stop();
    return failed ? 1 : 0;
}

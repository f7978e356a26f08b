// The routes in process, without sockets: input "METHOD TARGET\nBODY" from the account of a real
// database. Every answer is a plain error or a sealed JSON object that deciphers.

#include "server/accountstore.h"
#include "server/httprequestparser.h"
#include "server/servercrypto.h"
#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/serverlog.h"
#include "server/serverroutes.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct World {
    // Memory-backed when possible: the database syncs every commit.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/qka-fuzz-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/qka-fuzz-XXXXXX")};
    CServerDb db;
    std::unique_ptr<CAccountStore> accounts;
    std::unique_ptr<CServerRoutes> routes;
    std::string token;
    QByteArray key;
};

World &TheWorld()
{
    static World *world = [] {
        auto *w = new World;
        CServerLog::SetSink([](const std::string &) {});
        QString error;
        if (!w->dir.isValid() || !w->db.Open(w->dir.filePath(QStringLiteral("fuzz.db")), &error))
            std::abort();
        w->accounts = std::make_unique<CAccountStore>(w->db, w->dir.filePath(QStringLiteral("fuzz.db.keys.json")));
        w->routes = std::make_unique<CServerRoutes>(*w->accounts, w->db);
        AccountCredentials credentials;
        if (!w->accounts->Create(QStringLiteral("wxid_fuzz"), &credentials, &error))
            std::abort();
        w->token = credentials.token.toStdString();
        w->key = QByteArray::fromHex(credentials.key.toLatin1());
        return w;
    }();
    return *world;
}

} // namespace

// Every so many inputs the account's stored data goes: a database that only grows makes each
// run slower (a long run slowed from 20,000 to 700 inputs a second).
constexpr int kInputsPerWipe = 2000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    World &world = TheWorld();
    static int inputs = 0;
    if (++inputs % kInputsPerWipe == 0) {
        CDbLease db(world.db);
        if (!db
            || !db->Execute("DELETE FROM violations; DELETE FROM plans; DELETE FROM configs;"
                            " DELETE FROM member_summaries; DELETE FROM member_summary_reasons;"
                            " DELETE FROM stat_times; DELETE FROM stat_rooms; DELETE FROM stat_members;"
                            " DELETE FROM stat_member_days;"))
            std::abort();
    }
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t newline = input.find('\n');
    const std::string line = input.substr(0, newline);
    const size_t space = line.find(' ');
    if (space == std::string::npos || newline == std::string::npos)
        return 0;
    // The request line goes through the real reader, so that the target is decoded as on the wire.
    CHttpRequestParser parser;
    const std::string head = line.substr(0, space) + ' ' + line.substr(space + 1) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    if (parser.Feed(head) != CHttpRequestParser::State::Complete)
        return 0;
    HttpRequest request = parser.Take();
    request.headers.emplace_back("authorization", "Bearer " + world.token);
    request.body = input.substr(newline + 1, CHttpRequestParser::MaxBody);

    const HttpResponse response = world.routes->Handle(request);
    const QJsonObject outer = QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).object();
    if (outer.isEmpty() || (response.status != 200 && response.status != 404))
        std::abort();
    if (outer.contains(QStringLiteral("encdata"))) {
        QByteArray plain;
        if (!CServerCrypto::Open(world.key, outer.value(QStringLiteral("encdata")).toString().toLatin1(), &plain)
            || !QJsonDocument::fromJson(plain).isObject())
            std::abort();
    } else if (!outer.contains(QStringLiteral("code"))) {
        std::abort();
    }
    return 0;
}

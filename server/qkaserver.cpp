/*
 * Runs an in-process server over one database: Open builds the database, the account store and the
 * routes, and Start puts an HTTP front in front of those routes that sends each request to
 * CServerRoutes::Handle. The shared Private state decides what may be called. CreateAccount, Start
 * and Violations fail with "database not open" until Open has succeeded. Start fails while already
 * serving, and Stop, also run by the destructor, drops the front so Start can run again.
 */
#include "server/qkaserver.h"

#include "server/httpfront.h"
#include "server/keyfile.h"
#include "server/serverdb.h"
#include "server/serverlog.h"
#include "server/serverroutes.h"
#include "server/violationlist.h"
#include "server/violationstore.h"

#include <arpa/inet.h>

// accounts and routes are null until Open succeeds; http is set only while serving, and port is -1
// whenever http is null.
struct CQkaServer::Private {
    CServerDb db;
    std::unique_ptr<CAccountStore> accounts;
    std::unique_ptr<CServerRoutes> routes;
    std::unique_ptr<CHttpFront> http;
    int port = -1;
};

CQkaServer::CQkaServer()
    : d(std::make_unique<Private>())
{
}

CQkaServer::~CQkaServer()
{
    Stop();
}

bool CQkaServer::IsLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool CQkaServer::Open(const QString &dbPath, QString *error, const QString &masterKeyFile)
{
    QByteArray masterKey;
    // Only PostgreSQL needs the master key; for SQLite masterKey stays empty and the account store
    // uses the keys file beside the database path.
    if (CServerDb::IsPostgresTarget(dbPath)) {
        if (masterKeyFile.isEmpty()) {
            *error = QStringLiteral("a PostgreSQL database needs --key-file FILE (the master key of the reply keys)");
            return false;
        }
        // The key file is read before the database is opened, so a missing key file fails without
        // creating or migrating anything.
        if (!CKeyFile::ReadMasterKey(masterKeyFile, &masterKey, error))
            return false;
    }
    if (!d->db.Open(dbPath, error))
        return false;
    d->accounts = std::make_unique<CAccountStore>(d->db, CKeyFile::PathForDatabase(dbPath), masterKey);
    // routes keeps references to the accounts and the database, so it is built after both.
    d->routes = std::make_unique<CServerRoutes>(*d->accounts, d->db);
    return true;
}

bool CQkaServer::CreateAccount(const QString &wxid, AccountCredentials *credentials, QString *error)
{
    if (!d->accounts) {
        *error = QStringLiteral("database not open");
        return false;
    }
    return d->accounts->Create(wxid, credentials, error);
}

int CQkaServer::Start(const QString &host, int port, QString *error, int workers)
{
    if (!d->routes) {
        *error = QStringLiteral("database not open");
        return -1;
    }
    if (d->http) {
        *error = QStringLiteral("already serving");
        return -1;
    }
    // Each refusal returns -1 before anything is created, leaving the server's state unchanged.
    if (!IsLoopback(host)) {
        *error = QStringLiteral("%1 is not a loopback address").arg(host);
        return -1;
    }
    if (port < 0 || port > 65535) {
        *error = QStringLiteral("invalid port %1").arg(port);
        return -1;
    }
    CServerRoutes *routes = d->routes.get();
    CHttpFront::Limits limits;
    if (workers > 0)
        limits.workers = workers;
    // The raw routes pointer stays valid because routes lives until the destructor, and the
    // destructor stops and drops http first.
    auto http = std::make_unique<CHttpFront>([routes](const HttpRequest &request) { return routes->Handle(request); },
                                             &CServerRoutes::TransportError, limits);
    const std::string address = host == QLatin1String("localhost") ? std::string("127.0.0.1") : host.toStdString();
    std::string problem;
    // Bind returns the port it bound, so port 0 comes back as the free port chosen; 0 or less
    // means failure.
    const int bound = http->Bind(address, port, &problem);
    if (bound <= 0 || !http->Start(&problem)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(QString::fromStdString(problem));
        return -1;
    }
    // The front is kept only when both Bind and Start succeeded; on failure the local pointer
    // destroys it.
    d->http = std::move(http);
    d->port = bound;
    return bound;
}

void CQkaServer::Stop()
{
    if (!d->http)
        return;
    d->http->Stop();
    d->http.reset();
    d->port = -1;
}

bool CQkaServer::IsRunning() const
{
    return d->http && d->http->IsRunning();
}

int CQkaServer::Port() const
{
    return d->port;
}

bool CQkaServer::Violations(const QString &wxid, QJsonArray *records, QString *error)
{
    qint64 accountId = 0;
    if (!d->accounts || !d->accounts->IdOf(wxid, &accountId)) {
        *error = QStringLiteral("unknown account");
        return false;
    }
    // Page by page, so that writers get the database between pages.
    constexpr int kPage = 1000;
    // Each page is at most 1000 rows and 4 << 20 = 4194304 bytes.
    constexpr qint64 kPageBytes = 4 << 20;
    QJsonArray out;
    CViolationStore store(d->db);
    // A keyset cursor: each page starts after the id of the previous page's last row, starting
    // from 0.
    qint64 after = 0;
    for (bool more = true; more;) {
        QList<ViolationRow> rows;
        const StoreResult result = store.AllViolations(accountId, after, kPage, kPageBytes, &rows, &more);
        if (!result.IsOk()) {
            *error = result.message;
            return false;
        }
        const QJsonArray page = CViolationList::Records(rows);
        for (const QJsonValue &record : page)
            out.append(record);
        if (!rows.isEmpty())
            after = rows.last().id;
        // An empty page ends the loop even if the store reports more, so the loop cannot spin
        // forever.
        more = more && !rows.isEmpty();
    }
    *records = out;
    return true;
}

void CQkaServer::SetLogSink(std::function<void(const std::string &line)> sink)
{
    CServerLog::SetSink(std::move(sink));
}

/*
 * Connects the host to a server through one CHttpMgr. Start either stores the address, token and
 * key given in the options, or opens an embedded CQkaServer on a loopback port, creates the
 * account there and stores its credentials instead. Every later call except embedded Records goes
 * through request. request queues a CServerRequest and runs a local event loop until the reply
 * handler has run, so each public call blocks its caller while other events are still processed.
 * Seed writes the scenario's plans and global setting; Records, Stats and Plans read results back.
 */
#include "hostapp/core/hostserver.h"

#include "host/httpmgr.h"
#include "host/ihttptask.h"
#include "hostapp/core/hostoptions.h"
#include "hostapp/core/serverrequest.h"
#include "hostapp/core/scenario.h"
#include "server/qkaserver.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>

#include <cstdio>

namespace {
const QString kLoopback = QStringLiteral("127.0.0.1");
const QString kName = QStringLiteral("name");
const QString kId = QStringLiteral("id");
const QString kData = QStringLiteral("data");
const QString kAutoAddPlanId = QStringLiteral("AutoAddPlanID");
}

CHostServer::CHostServer()
    : m_http(std::make_unique<CHttpMgr>())
{
}

CHostServer::~CHostServer()
{
    // Teardown runs in reverse order of set-up: first the HTTP manager, then the embedded server,
    // then the log sink that startEmbedded may have replaced.
    m_http.reset();
    if (m_embedded)
        m_embedded->Stop();
    CQkaServer::SetLogSink(nullptr);
}

bool CHostServer::Start(const HostOptions &options, const QString &dataDir, const QString &accountId, QString *error)
{
    // An empty server URL selects the embedded server, and the token and key in the options are
    // then not used.
    if (options.serverUrl.isEmpty())
        return startEmbedded(dataDir, accountId, options.verbose, error);
    return CHttpMgr::SetServerSettings(options.serverUrl, options.token, options.key, error);
}

bool CHostServer::startEmbedded(const QString &dataDir, const QString &accountId, bool verbose, QString *error)
{
    // Unless verbose is set, the server's log lines go to a sink that drops them.
    if (!verbose)
        CQkaServer::SetLogSink([](const std::string &) {});
    m_accountId = accountId;
    m_embedded = std::make_unique<CQkaServer>();
    AccountCredentials credentials;
    // Either step can fail, leaving *error as the server set it. The database is the file
    // "server.db" inside dataDir.
    if (!m_embedded->Open(QDir(dataDir).filePath(QStringLiteral("server.db")), error)
        || !m_embedded->CreateAccount(accountId, &credentials, error))
        return false;
    // Only the plug-in talks to it, and its record writes wait for their group's sync: with
    // more workers more of them share one. Sixteen fill the plug-in's connections (three
    // managers of six); more found no more writes waiting.
    constexpr int kEmbeddedWorkers = 16;
    // Port 0 asks for any free port and the port actually bound is returned. Zero or less means
    // failure, with *error set by Start.
    const int port = m_embedded->Start(kLoopback, 0, error, kEmbeddedWorkers);
    if (port <= 0)
        return false;
    const QString url = QStringLiteral("http://%1:%2").arg(kLoopback).arg(port);
    return CHttpMgr::SetServerSettings(url, credentials.token, credentials.key, error);
}

bool CHostServer::Seed(const CScenario &scenario, QString *error)
{
    QHash<QString, QString> ids;
    // Plans are added one at a time in scenario order. The first failure stops seeding, and the
    // plans added before it stay stored.
    const QList<QJsonObject> plans = scenario.Plans();
    for (const QJsonObject &plan : plans) {
        QJsonObject data;
        QString why;
        if (!request(QStringLiteral("/member-remove/addPlan"), plan, &data, &why)) {
            *error = QStringLiteral("adding plan %1 failed: %2").arg(plan.value(kName).toString(), why);
            return false;
        }
        // Each plan's server id is kept under its name, so if two plans share a name the later id
        // wins.
        ids.insert(plan.value(kName).toString(), IHttpTask::GetStringFromJsonObj(data, kId));
    }
    QJsonObject setting = scenario.GlobalSetting();
    if (!scenario.AutoAddPlanName().isEmpty())
        setting.insert(kAutoAddPlanId, ids.value(scenario.AutoAddPlanName()));
    const QJsonObject body{{QStringLiteral("config_name"), IHttpTask::GetTqrConfigName()},
                           {QStringLiteral("config_value"), setting}};
    QJsonObject data;
    QString why;
    if (!request(QStringLiteral("/config/set"), body, &data, &why)) {
        *error = QStringLiteral("storing the global setting failed: %1").arg(why);
        return false;
    }
    return true;
}

bool CHostServer::Records(QJsonArray *records, QString *error)
{
    // The embedded server is read directly rather than paged over HTTP.
    if (m_embedded)
        return m_embedded->Violations(m_accountId, records, error);
    // The server hands the records out a page at a time; "next" says where the following page begins.
    QJsonArray out;
    // Paging starts with after "0", and each page's "next" becomes the following "after": next 120
    // gives after=120. An empty page or a next of 0 or less ends the loop. *records is written
    // only after every page has been fetched.
    QString after = QStringLiteral("0");
    for (;;) {
        QJsonObject data;
        if (!request(QStringLiteral("/member-remove/allViolations"), QJsonObject(), &data, error,
                     {{QStringLiteral("after"), after}}))
            return false;
        const QJsonArray page = data.value(kData).toArray();
        for (const QJsonValue &record : page)
            out.append(record);
        // A missing "next" reads as 0, which ends the loop.
        const qint64 next = static_cast<qint64>(data.value(QStringLiteral("next")).toDouble());
        if (page.isEmpty() || next <= 0)
            break;
        after = QString::number(next);
    }
    *records = out;
    return true;
}

bool CHostServer::Stats(int tzMinutes, QJsonObject *figures, QString *error)
{
    return request(QStringLiteral("/member-remove/stats"), QJsonObject(), figures, error,
                   {{QStringLiteral("tz"), QString::number(tzMinutes)}});
}

bool CHostServer::Plans(QJsonArray *plans, QString *error)
{
    QJsonObject data;
    if (!request(QStringLiteral("/member-remove/plans"), QJsonObject(), &data, error))
        return false;
    *plans = data.value(kData).toArray();
    return true;
}

bool CHostServer::request(const QString &path, const QJsonObject &body, QJsonObject *data, QString *error,
                          const QList<QPair<QString, QString>> &queryItems)
{
    QEventLoop loop;
    bool done = false;
    bool ok = false;
    // The handler writes these locals by reference, which works because request does not return
    // before the handler has run.
    auto *task = new CServerRequest(path, body, [&](bool success, const QJsonObject &reply) {
        done = true;
        ok = success;
        *data = reply;
        loop.quit();
    });
    for (const auto &item : queryItems)
        task->SetQueryItem(item.first, item.second);
    m_http->AddTask(task);
    // A quit() that comes before exec() would not stop a later exec(), so the loop is entered only
    // if the handler has not run yet.
    if (!done)
        loop.exec();
    if (!ok) {
        // The server's message is used when there is one; otherwise the fallback text is used.
        const QString message = data->value(QStringLiteral("message")).toString();
        *error = QStringLiteral("%1: %2").arg(path, message.isEmpty() ? QStringLiteral("no usable reply") : message);
    }
    return ok;
}

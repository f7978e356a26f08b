/*
 * Builds the fixture the plug-in tests share: a simulated host platform loaded with a fixed world
 * (account, friends, two rooms, black and white lists) and an in-process server on a loopback port
 * that holds the account. SetUp must run first. It points host storage at the temporary folder,
 * opens the server database, creates the account, starts the server and records the port, loads
 * the world, and gives the HTTP manager the server URL and credentials. Seed then posts plans and
 * settings through request, which waits for each reply by running a local event loop. The journal
 * helpers read what the simulated platform recorded.
 */
#include "pluginenv.h"

#include "host/sim/actionjournal.h"
#include "host/hoststorage.h"
#include "host/httpmgr.h"
#include "host/ihttptask.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <functional>

namespace PluginEnv {

namespace {
// A plain request to the server with the account's settings.
class CEnvRequest : public IHttpTask
{
public:
    // One POST of body as compact JSON to path. The parsed reply object is passed to done.
    CEnvRequest(const QString &path, const QJsonObject &body, std::function<void(const QJsonObject &)> done)
        : m_path(path), m_body(body), m_done(std::move(done))
    {
    }
    QString UrlPath() const override { return m_path; }
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override
    {
        return Post(nam, QString::fromUtf8(QJsonDocument(m_body).toJson(QJsonDocument::Compact)), PostRequest);
    }
    // done runs whatever ParseReply returns, so request() decides success from the data alone
    // (empty, or nonzero errcode).
    void HandleReply(QNetworkReply *reply) override
    {
        QJsonObject data;
        ParseReply(reply, data);
        m_done(data);
    }

private:
    QString m_path;
    QJsonObject m_body;
    std::function<void(const QJsonObject &)> m_done;
};
}

QJsonObject World(const QJsonObject &accountSettings)
{
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "friends": [{"wxid": "wxid_mgr", "nickname": "Mgr"},
                  {"wxid": "wxid_friend", "nickname": "Friend", "alias": "friend_alias"},
                  {"wxid": "wxid_good", "nickname": "Good"},
                  {"wxid": "wxid_owner", "nickname": "Owner"}],
      "rooms": [
        {"id": "10001@chatroom", "name": "Room A", "owner": "wxid_admin", "managers": ["wxid_mgr"],
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_mgr", "nickname": "Mgr"},
           {"wxid": "wxid_u1", "nickname": "U1", "display": "U1 in A", "inviter": "wxid_admin"},
           {"wxid": "wxid_u2", "nickname": "U2"},
           {"wxid": "wxid_u3", "nickname": "U3"},
           {"wxid": "wxid_good", "nickname": "Good"},
           {"wxid": "wxid_friend", "nickname": "Friend"},
           {"wxid": "wxid_bad", "nickname": "Bad"}]},
        {"id": "10002@chatroom", "name": "Room B", "owner": "wxid_owner", "managers": ["wxid_admin"],
         "members": [
           {"wxid": "wxid_owner", "nickname": "Owner"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"}]}
      ],
      "blacklist": ["wxid_bad"],
      "whitelist": ["wxid_good", "wxid_u3"]
    })";
    QJsonObject world = QJsonDocument::fromJson(json).object();
    // account_settings is added only when non-empty, so the default argument leaves the key out
    // instead of storing {}.
    if (!accountSettings.isEmpty())
        world.insert(QStringLiteral("account_settings"), accountSettings);
    return world;
}

CEnv::CEnv()
{
    // Silences server logging for the fixture's lifetime; the destructor removes the sink again.
    CQkaServer::SetLogSink([](const std::string &) {});
}

CEnv::~CEnv()
{
    // The server stops before the sink is removed and the data root reset, and before m_dir's
    // folder is deleted with the members.
    m_server.Stop();
    CQkaServer::SetLogSink(nullptr);
    CHostStorage::setDataRoot(QString());
}

QString CEnv::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool CEnv::SetUp(QString *error, const QJsonObject &accountSettings)
{
    // error is written without a null check, so callers of SetUp must pass a valid pointer.
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Host data must point into the temporary folder before anything is stored.
    CHostStorage::setDataRoot(m_dir.path() + QStringLiteral("/host"));
    if (!m_server.Open(m_dir.path() + QStringLiteral("/server.db"), error)
        || !m_server.CreateAccount(kAccount, &m_credentials, error))
        return false;
    // Passes port 0 to Start and keeps the port it returns; a value of 0 or less ends SetUp with
    // false.
    m_port = m_server.Start(QStringLiteral("127.0.0.1"), 0, error);
    if (m_port <= 0)
        return false;
    // && stops at the first failure, so the HTTP settings are stored only after the world has
    // loaded.
    return ReloadWorld(error, accountSettings)
        && CHttpMgr::SetServerSettings(BaseUrl(), m_credentials.token, m_credentials.key, error);
}

bool CEnv::ReloadWorld(QString *error, const QJsonObject &accountSettings)
{
    // Delivers pending posted events before the platform state is replaced. Clearing the journal
    // afterwards leaves only actions recorded from this point on.
    QCoreApplication::sendPostedEvents();
    const bool ok = CSimAccess::Platform()->loadWorld(World(accountSettings), error);
    CSimAccess::Journal()->clear();
    return ok;
}

bool CEnv::Seed(const QList<QJsonObject> &plans, QJsonObject setting, QHash<QString, QString> *ids, QString *error)
{
    // Plans are added in list order and each returned id is stored under the plan's name; a
    // repeated name overwrites the earlier id.
    for (const QJsonObject &plan : plans) {
        QJsonObject data;
        if (!request(QStringLiteral("/member-remove/addPlan"), plan, &data, error))
            return false;
        ids->insert(plan.value(QStringLiteral("name")).toString(), IHttpTask::GetStringFromJsonObj(data, "id"));
    }
    // An AutoAddPlanID such as "@Plan A" becomes that plan's id; an unknown name gives an empty
    // string, because QHash::value returns a default value.
    const QString autoAdd = setting.value(QStringLiteral("AutoAddPlanID")).toString();
    if (autoAdd.startsWith(QLatin1Char('@')))
        setting.insert(QStringLiteral("AutoAddPlanID"), ids->value(autoAdd.mid(1)));
    QJsonObject data;
    // Stores the setting under the config name given by GetTqrConfigName.
    return request(QStringLiteral("/config/set"),
                   {{QStringLiteral("config_name"), IHttpTask::GetTqrConfigName()},
                    {QStringLiteral("config_value"), setting}},
                   &data, error);
}

bool CEnv::request(const QString &path, const QJsonObject &body, QJsonObject *data, QString *error)
{
    // Each call uses its own manager and loop. The callback captures these locals by reference, so
    // request cannot return before the reply arrives or the timer fires.
    CHttpMgr mgr;
    QEventLoop loop;
    bool done = false;
    mgr.AddTask(new CEnvRequest(path, body, [&](const QJsonObject &reply) {
        *data = reply;
        done = true;
        loop.quit();
    }));
    // The 20-second timer has loop as its context, so it is dropped along with the loop if the
    // reply comes first.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Skips exec if AddTask already delivered the reply.
    if (!done)
        loop.exec();
    // A timeout, an empty reply or a nonzero errcode all fail, and error gets the path and the
    // reply JSON.
    if (!done || data->isEmpty() || IHttpTask::GetIntFromJsonObj(*data, QStringLiteral("errcode")) != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(path, QString::fromUtf8(QJsonDocument(*data).toJson()));
        return false;
    }
    return true;
}

// Thin wrappers over the simulated platform's journal, reached through CSimAccess.
QList<QJsonObject> Entries(const QString &op)
{
    return CSimAccess::Journal()->entries(op);
}

int JournalSize()
{
    return CSimAccess::Journal()->size();
}

void ClearJournal()
{
    CSimAccess::Journal()->clear();
}

} // namespace PluginEnv

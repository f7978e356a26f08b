/*
 * Builds a test environment from a temporary folder, an in-process server on a loopback port, and
 * the simulated platform. The folder holds both the host data root and the server database. SetUp
 * must run first. It opens the database, creates two accounts and starts the server. It then logs
 * in the other account and stores its settings, and finally logs in the admin and stores the
 * admin's. World supplies the fixed JSON that each admin login loads. The destructor stops the
 * server, detaches the log sink and clears the data root that SetUp set.
 */
#include "httpfixture.h"

#include "host/httpmgr.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace HttpFixture {

QJsonObject World()
{
    // wxid_u1 has a different nickname and inviter in each room, so anything that looks up
    // inviters must do it per room. wxid_u3's inviter, wxid_gone, is a member of no room.
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "rooms": [
        {"id": "10001@chatroom", "name": "Room A", "owner": "wxid_admin",
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin", "head": "http://img.example/admin.png"},
           {"wxid": "wxid_u1", "nickname": "U1", "inviter": "wxid_admin", "head": "http://img.example/u1.png"},
           {"wxid": "wxid_u2", "nickname": "U2", "inviter": "wxid_u1"},
           {"wxid": "wxid_u3", "nickname": "U3", "inviter": "wxid_gone"},
           {"wxid": "wxid_u4", "nickname": "U4"}]},
        {"id": "10002@chatroom", "name": "Room B", "owner": "wxid_admin",
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1 in B", "inviter": "wxid_u5"},
           {"wxid": "wxid_u5", "nickname": "U5", "head": "http://img.example/u5.png"}]}
      ],
      "blacklist": ["wxid_u2"],
      "whitelist": ["wxid_u4"]
    })";
    // If the text failed to parse, fromJson gives a null document and object() an empty object, so
    // loadWorld would receive an empty world.
    return QJsonDocument::fromJson(json).object();
}

CServerEnv::CServerEnv()
{
    // A no-op sink keeps the server's log lines out of the test output while the environment
    // exists.
    CQkaServer::SetLogSink([](const std::string &) {});
}

CServerEnv::~CServerEnv()
{
    m_server.Stop();
    CQkaServer::SetLogSink(nullptr);
    CHostStorage::setDataRoot(QString());
}

QString CServerEnv::BaseUrl() const
{
    // m_port stays -1 until Start succeeds, so calling this before SetUp gives a URL with port -1.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool CServerEnv::SetUp(QString *error)
{
    // QTemporaryDir may fail to create its folder; without it there is nowhere for the data root
    // or the database.
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The data root is set before anything below stores host data, so settings land in the
    // temporary folder.
    CHostStorage::setDataRoot(DataRoot());
    // Short-circuit order: the first failing step leaves its message in *error and the later steps
    // never run.
    if (!m_server.Open(m_dir.path() + QStringLiteral("/server.db"), error)
        || !m_server.CreateAccount(kAccount, &m_admin, error)
        || !m_server.CreateAccount(kOtherAccount, &m_other, error))
        return false;
    // Port 0 lets the system pick a free port. Start returns the actual port, or a value <= 0 on
    // failure.
    m_port = m_server.Start(QStringLiteral("127.0.0.1"), 0, error);
    if (m_port <= 0)
        return false;
    // Settings are stored while each account is logged in, so each account gets its own token and
    // key. The admin goes last, so it ends as the logged-in user.
    if (!LoginOther(error) || !CHttpMgr::SetServerSettings(BaseUrl(), m_other.token, m_other.key, error))
        return false;
    return LoginAdmin(error) && CHttpMgr::SetServerSettings(BaseUrl(), m_admin.token, m_admin.key, error);
}

bool CServerEnv::LoginAdmin(QString *error)
{
    // Queued events are delivered before switching the login, so they are handled under the
    // previous state.
    QCoreApplication::sendPostedEvents();
    return CSimAccess::Platform()->loadWorld(World(), error);
}

bool CServerEnv::LoginOther(QString *error)
{
    // error is never set here; success is judged only by isLoggedIn.
    Q_UNUSED(error)
    QCoreApplication::sendPostedEvents();
    CSimPlatform *platform = CSimAccess::Platform();
    // Logging out first makes the login below replace any current session.
    platform->logout();
    platform->login(QKaUserInfo(kOtherAccount, QStringLiteral("Second")));
    return platform->isLoggedIn();
}

bool CServerEnv::RenewAdminToken(AccountCredentials *fresh, QString *error)
{
    // m_admin is not updated, so Credentials() keeps returning the old token while *fresh holds
    // the new one.
    return m_server.CreateAccount(kAccount, fresh, error);
}

} // namespace HttpFixture

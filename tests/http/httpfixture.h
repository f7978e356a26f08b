#pragma once

#include "server/qkaserver.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The simulated host with a logged-in account whose server settings point at a real
// in-process server on a loopback port (temporary data root and database).
namespace HttpFixture {

inline const QString kAccount = QStringLiteral("wxid_admin");
inline const QString kOtherAccount = QStringLiteral("wxid_second");
inline const QString kRoomA = QStringLiteral("10001@chatroom");
inline const QString kRoomB = QStringLiteral("10002@chatroom");

// Room A: u1 was invited by the admin, u2 by u1, u3 by someone who left; u4 has no inviter.
QJsonObject World();

class CServerEnv
{
public:
    CServerEnv();
    ~CServerEnv();

    // Starts the server, creates both accounts, loads the world and stores the settings.
    bool SetUp(QString *error);
    int Port() const { return m_port; }
    QString BaseUrl() const;
    QString DataRoot() const { return m_dir.path() + QStringLiteral("/host"); }
    const AccountCredentials &Credentials() const { return m_admin; }

    // Logs the account in (fresh world for the admin, an empty one for the other account).
    bool LoginAdmin(QString *error = nullptr);
    bool LoginOther(QString *error = nullptr);
    // Gives the admin a new token on the server: the stored one becomes unknown.
    bool RenewAdminToken(AccountCredentials *fresh, QString *error);

    CQkaServer &Server() { return m_server; }

private:
    QTemporaryDir m_dir;
    CQkaServer m_server;
    int m_port = -1;
    AccountCredentials m_admin;
    AccountCredentials m_other;
};

} // namespace HttpFixture

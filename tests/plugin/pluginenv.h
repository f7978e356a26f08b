#pragma once

#include "server/qkaserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The simulated host with a logged-in account whose server is a real in-process server on a
// loopback port, in a temporary data root.
//
// Room A: owned by the account, managed by wxid_mgr (a friend). Room B: owned by wxid_owner
// (a friend), managed by the account. wxid_bad is blacklisted; wxid_good (a friend) and
// wxid_u3 are white-listed. wxid_friend is a plain friend.
namespace PluginEnv {

inline const QString kAccount = QStringLiteral("wxid_admin");
inline const QString kRoomA = QStringLiteral("10001@chatroom");
inline const QString kRoomB = QStringLiteral("10002@chatroom");

QJsonObject World(const QJsonObject &accountSettings = QJsonObject());

class CEnv
{
public:
    CEnv();
    ~CEnv();

    // Starts the server, creates the account, loads the world and stores the settings.
    bool SetUp(QString *error, const QJsonObject &accountSettings = QJsonObject());
    // Adds each plan body ("name", "room_wxids", rules...) and stores the global setting;
    // "AutoAddPlanID" of "@name" becomes that plan's id. Returns the ids by plan name.
    bool Seed(const QList<QJsonObject> &plans, QJsonObject setting, QHash<QString, QString> *ids, QString *error);
    // Loads the world again (fresh platform state, same server data) with an empty journal.
    bool ReloadWorld(QString *error = nullptr, const QJsonObject &accountSettings = QJsonObject());
    QString BaseUrl() const;
    QString Dir() const { return m_dir.path(); }

private:
    bool request(const QString &path, const QJsonObject &body, QJsonObject *data, QString *error);

    QTemporaryDir m_dir;
    CQkaServer m_server;
    int m_port = -1;
    AccountCredentials m_credentials;
};

// Journal entries of one operation.
QList<QJsonObject> Entries(const QString &op);
int JournalSize();
void ClearJournal();

} // namespace PluginEnv

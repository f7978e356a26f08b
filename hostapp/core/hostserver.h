#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CHttpMgr;
class CQkaServer;
class CScenario;
struct HostOptions;

// The server the plug-in talks to: the stand-in server embedded on a free loopback port with
// its database under a data folder (seeded from the scenario), or a running server given by
// address, token and key. Call after the scenario's account has logged in.
class CHostServer
{
public:
    CHostServer();
    ~CHostServer();
    CHostServer(const CHostServer &) = delete;
    CHostServer &operator=(const CHostServer &) = delete;

    // The server the options name, or the embedded one: it opens the database under dataDir
    // and creates the account. Either way the account's server settings are stored.
    bool Start(const HostOptions &options, const QString &dataDir, const QString &accountId, QString *error);
    bool IsEmbedded() const { return m_embedded != nullptr; }

    // Adds each plan, then stores the global setting ("@name" replaced by that plan's id).
    // Runs the event loop until done.
    bool Seed(const CScenario &scenario, QString *error);
    // Every violation the server holds for the account, oldest first.
    bool Records(QJsonArray *records, QString *error);
    // The account's figures for all plans and all time, local days at this offset (minutes east of UTC).
    bool Stats(int tzMinutes, QJsonObject *figures, QString *error);
    // The account's plans as the server lists them.
    bool Plans(QJsonArray *plans, QString *error);

private:
    bool startEmbedded(const QString &dataDir, const QString &accountId, bool verbose, QString *error);
    // Sends one request and runs the event loop until its handler has run.
    bool request(const QString &path, const QJsonObject &body, QJsonObject *data, QString *error,
                 const QList<QPair<QString, QString>> &queryItems = {});

    std::unique_ptr<CQkaServer> m_embedded;
    std::unique_ptr<CHttpMgr> m_http;
    QString m_accountId;
};

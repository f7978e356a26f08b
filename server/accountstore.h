#pragma once

#include "server/keyfile.h"

#include <QHash>
#include <QString>

#include <mutex>

class CServerDb;

// An authenticated caller: the account row and its reply key.
struct ServerAccount {
    qint64 id = 0;
    QString wxid;
    QByteArray key;
};

// Credentials handed out once when an account is created.
struct AccountCredentials {
    QString wxid;
    QString token; // 64 hex characters, never stored in clear
    QString key;   // 64 hex characters
};

// Accounts: token hashes in the database, reply keys in the keys file.
class CAccountStore
{
public:
    CAccountStore(CServerDb &db, const QString &keyFilePath);

    // Creates the account, or gives an existing one a fresh token and key (its data stays).
    bool Create(const QString &wxid, AccountCredentials *out, QString *error);
    // The account that holds this token; false for an unknown token.
    bool Resolve(const QString &token, ServerAccount *account);

    // The account id of a platform id; false when there is none.
    bool IdOf(const QString &wxid, qint64 *id);

    static bool IsValidWxid(const QString &wxid);

private:
    bool KeyFor(const QString &wxid, qint64 serial, QByteArray *key);

    CServerDb &m_db;
    CKeyFile m_keyFile;
    std::mutex m_keysMutex;
    QHash<QString, CKeyFile::Entry> m_keys;
};

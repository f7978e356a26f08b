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

// Accounts: token hashes in the database; reply keys in the keys file (SQLite) or in the database
// enciphered with the master key (PostgreSQL).
class CAccountStore
{
public:
    CAccountStore(CServerDb &db, const QString &keyFilePath, const QByteArray &masterKey = QByteArray());

    // Creates the account, or gives an existing one a fresh token and key (its data stays).
    bool Create(const QString &wxid, AccountCredentials *out, QString *error);
    // The account that holds this token; false for an unknown token (or an unreachable database:
    // see CServerDb::HadOutage).
    bool Resolve(const QString &token, ServerAccount *account);

    // The account id of a platform id; false when there is none.
    bool IdOf(const QString &wxid, qint64 *id);

    static bool IsValidWxid(const QString &wxid);

private:
    bool createSealed(const QString &wxid, const QString &tokenHash, const QByteArray &key, QString *error);
    bool KeyFor(const QString &wxid, qint64 serial, QByteArray *key);

    CServerDb &m_db;
    CKeyFile m_keyFile;
    QByteArray m_masterKey;
    std::mutex m_keysMutex;
    QHash<QString, CKeyFile::Entry> m_keys;
};

/*
 * Issues and checks account credentials. Create makes a random token and reply key and stores only
 * the SHA-256 hex hash of the token in the accounts table. The key goes either sealed with the
 * master key into the same row (PostgreSQL) or into the key file under a serial that the row also
 * records (SQLite). Resolve hashes a presented token, finds its row, and returns the account with
 * its key, opening the sealed key or looking it up through KeyFor. On SQLite, m_keys caches the
 * key file under m_keysMutex and is reloaded whenever the wanted wxid is absent or its serial
 * differs from the row's, so renewals made by another process are picked up.
 */
#include "server/accountstore.h"

#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/servercrypto.h"
#include "server/sqlquery.h"

#include <QDateTime>

namespace {
// Raw token length; the hex token a caller presents is twice this, 64 characters, which Resolve
// checks before hashing.
constexpr int kTokenBytes = 32;
// Counted in QString units (UTF-16), so a character outside the Basic Multilingual Plane uses two
// of the 128.
constexpr int kMaxWxidLength = 128;
} // namespace

CAccountStore::CAccountStore(CServerDb &db, const QString &keyFilePath, const QByteArray &masterKey)
    : m_db(db)
    , m_keyFile(keyFilePath)
    , m_masterKey(masterKey)
{
}

bool CAccountStore::IsValidWxid(const QString &wxid)
{
    // Rejects empty ids and ids over 128 units; after that, any control or whitespace character
    // anywhere fails, for example "wx id" or a trailing newline.
    if (wxid.isEmpty() || wxid.size() > kMaxWxidLength)
        return false;
    for (const QChar c : wxid) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    return true;
}

bool CAccountStore::Create(const QString &wxid, AccountCredentials *out, QString *error)
{
    if (!IsValidWxid(wxid)) {
        *error = QStringLiteral("invalid account id");
        return false;
    }
    // Both must come back non-empty; an empty result counts as a generator failure and nothing is
    // written.
    const QByteArray token = CServerCrypto::RandomBytes(kTokenBytes);
    const QByteArray key = CServerCrypto::RandomBytes(CServerCrypto::KeySize);
    if (token.isEmpty() || key.isEmpty()) {
        *error = QStringLiteral("random generator failed");
        return false;
    }
    const QString tokenHex = QString::fromLatin1(token.toHex());
    // The hash is taken of the hex text, not the raw bytes, matching Resolve, which hashes the
    // token string as received.
    const QString tokenHash = CServerCrypto::Sha256Hex(tokenHex.toLatin1());

    // PostgreSQL keeps the key in the row, so neither the key file nor the cache is touched; the
    // renewal serial is worked out inside createSealed.
    if (m_db.Kind() == CServerDb::Backend::Postgres) {
        if (!createSealed(wxid, tokenHash, key, error))
            return false;
        out->wxid = wxid;
        out->token = tokenHex;
        out->key = QString::fromLatin1(key.toHex());
        return true;
    }
    CDbLease db(m_db);
    if (!db) {
        *error = QStringLiteral("database unavailable");
        return false;
    }
    // The write transaction also serialises key-file updates between processes.
    CDbTransaction tx(*db);
    if (!tx.IsActive()) {
        *error = QStringLiteral("database is busy");
        return false;
    }
    // A new wxid starts at serial 1; an existing one gets its stored serial plus one, for example
    // 3 becomes 4, so a cached key with the old serial no longer matches in KeyFor.
    qint64 serial = 1;
    {
        CSqlQuery find(*db, "SELECT key_serial FROM accounts WHERE wxid = ?1;");
        find.Bind(1, wxid);
        if (find.Next())
            serial = find.Int(0) + 1;
        if (find.Failed()) {
            *error = find.Error();
            return false;
        }
    }
    // On conflict, created keeps its first value while the token hash and serial are replaced, so
    // a renewal makes the old token unresolvable.
    CSqlQuery upsert(*db,
                     "INSERT INTO accounts (wxid, token_hash, key_serial, created) VALUES (?1, ?2, ?3, ?4)"
                     " ON CONFLICT (wxid) DO UPDATE SET token_hash = excluded.token_hash,"
                     " key_serial = excluded.key_serial;");
    upsert.Bind(1, wxid).Bind(2, tokenHash).Bind(3, serial).Bind(4, QDateTime::currentSecsSinceEpoch());
    if (!upsert.Exec()) {
        *error = upsert.Error();
        return false;
    }
    QHash<QString, CKeyFile::Entry> entries;
    // The key file is rewritten while the transaction is still open; a Load or Save failure
    // returns before Commit is called.
    if (!m_keyFile.Load(&entries, error))
        return false;
    entries.insert(wxid, CKeyFile::Entry{serial, key});
    if (!m_keyFile.Save(entries, error))
        return false;
    if (!tx.Commit()) {
        *error = QStringLiteral("cannot commit the account");
        return false;
    }
    {
        // The cache is replaced only after the commit, with the whole file content just saved, so
        // it holds the same serial that the row now carries.
        std::lock_guard<std::mutex> keysLock(m_keysMutex);
        m_keys = entries;
    }
    out->wxid = wxid;
    out->token = tokenHex;
    out->key = QString::fromLatin1(key.toHex());
    return true;
}

bool CAccountStore::createSealed(const QString &wxid, const QString &tokenHash, const QByteArray &key, QString *error)
{
    // Sealing happens before a connection is taken; an empty result stops the call before any
    // write.
    const QByteArray sealed = CServerCrypto::Seal(m_masterKey, key);
    if (sealed.isEmpty()) {
        *error = QStringLiteral("cannot encipher the reply key (no master key?)");
        return false;
    }
    CDbLease db(m_db);
    if (!db) {
        *error = QStringLiteral("database unavailable");
        return false;
    }
    // One statement: a renewal by another server at the same time still ends with one serial each.
    CSqlQuery upsert(*db,
                     "INSERT INTO accounts (wxid, token_hash, key_serial, sealed_key, created) VALUES (?1, ?2, 1, ?3, ?4)"
                     " ON CONFLICT (wxid) DO UPDATE SET token_hash = excluded.token_hash,"
                     " key_serial = accounts.key_serial + 1, sealed_key = excluded.sealed_key RETURNING key_serial;");
    // The sealed bytes are bound as Latin-1 text, and Resolve turns them back with toLatin1 before
    // Open.
    upsert.Bind(1, wxid).Bind(2, tokenHash).Bind(3, QString::fromLatin1(sealed)).Bind(4, QDateTime::currentSecsSinceEpoch());
    qint64 serial = 0;
    if (!upsert.ExecReturning(&serial)) {
        *error = upsert.Error();
        return false;
    }
    return true;
}

bool CAccountStore::Resolve(const QString &token, ServerAccount *account)
{
    // Any token that is not exactly 64 characters long is rejected without a database read.
    if (token.size() != kTokenBytes * 2)
        return false;
    const QString tokenHash = CServerCrypto::Sha256Hex(token.toLatin1());
    qint64 serial = 0;
    {
        // The lease lives only inside this block, so the connection is released before KeyFor may
        // reload the key file.
        CDbLease db(m_db, CDbLease::Access::Read);
        if (!db)
            return false;
        if (db->IsPostgres()) {
            CSqlQuery query(*db, "SELECT id, wxid, sealed_key FROM accounts WHERE token_hash = ?1;");
            query.Bind(1, tokenHash);
            if (!query.Next())
                return false;
            account->id = query.Int(0);
            account->wxid = query.Text(1);
            // Succeeds only when the sealed key opens and the result has exactly KeySize bytes.
            return CServerCrypto::Open(m_masterKey, query.Text(2).toLatin1(), &account->key)
                && account->key.size() == CServerCrypto::KeySize;
        }
        CSqlQuery query(*db, "SELECT id, wxid, key_serial FROM accounts WHERE token_hash = ?1;");
        query.Bind(1, tokenHash);
        if (!query.Next())
            return false;
        account->id = query.Int(0);
        account->wxid = query.Text(1);
        // The row's serial tells KeyFor which version of the key belongs to this token.
        serial = query.Int(2);
    }
    return KeyFor(account->wxid, serial, &account->key);
}

bool CAccountStore::KeyFor(const QString &wxid, qint64 serial, QByteArray *key)
{
    // Checks the cache first; a missing wxid or a different serial triggers one reload of the
    // whole file, which replaces the cache, and then the same check again. A load failure, or an
    // entry still missing or still behind (row serial 4, file serial 3), gives false.
    std::lock_guard<std::mutex> lock(m_keysMutex);
    auto it = m_keys.constFind(wxid);
    if (it == m_keys.constEnd() || it->serial != serial) {
        // Another process may have added or renewed the account since the file was read.
        QHash<QString, CKeyFile::Entry> entries;
        QString error;
        if (!m_keyFile.Load(&entries, &error))
            return false;
        m_keys = entries;
        it = m_keys.constFind(wxid);
        if (it == m_keys.constEnd() || it->serial != serial)
            return false;
    }
    *key = it->key;
    return true;
}

bool CAccountStore::IdOf(const QString &wxid, qint64 *id)
{
    // Uses a read lease; false both when no row has this wxid and when the database cannot be
    // reached.
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return false;
    CSqlQuery query(*db, "SELECT id FROM accounts WHERE wxid = ?1;");
    query.Bind(1, wxid);
    if (!query.Next())
        return false;
    *id = query.Int(0);
    return true;
}

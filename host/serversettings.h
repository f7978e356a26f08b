#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where and as whom the host talks to its server: the base address, the access token and
// the reply key of one account. Kept in the account's folder in a file only its owner may
// read; never logged.
class CServerSettings
{
public:
    CServerSettings() = default;

    // Checks the values: an http(s) URL with a host, a token of printable ASCII without
    // blanks, a key of 64 hex characters. On failure *error names the field.
    static bool FromValues(const QString &baseUrl, const QString &token, const QString &keyHex,
                           CServerSettings *out, QString *error = nullptr);

    bool IsValid() const { return m_baseUrl.isValid() && !m_token.isEmpty() && m_key.size() == 32; }
    QUrl BaseUrl() const { return m_baseUrl; }
    QString Token() const { return m_token; }
    QByteArray Key() const { return m_key; } // raw 32 bytes

    // The file of an account ("server.json" in its folder); empty for an empty id.
    static QString FilePath(const QString &wxid);
    // Writes atomically with owner-only permissions.
    static bool Save(const QString &wxid, const CServerSettings &settings, QString *error = nullptr);
    // A missing or unreadable file gives settings that are not valid (the error says why).
    static CServerSettings Load(const QString &wxid, QString *error = nullptr);
    static bool Remove(const QString &wxid);

private:
    QUrl m_baseUrl;
    QString m_token;
    QByteArray m_key;
};

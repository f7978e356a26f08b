/*
 * Checks, stores and reloads one account's server address, token and reply key as a small JSON
 * file in the account folder. FromValues is the single gate: Load passes the file's fields through
 * it, and Save accepts only valid settings. Save writes through QSaveFile, so a failed write
 * leaves the earlier file in place.
 */
#include "host/serversettings.h"

#include "host/hoststorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kFileName = QStringLiteral("server.json");
const QLatin1String kUrl("base_url");
const QLatin1String kToken("token");
const QLatin1String kKey("key");

constexpr int kKeyHexChars = 64;
constexpr int kMaxTokenChars = 512;
constexpr qint64 kMaxFileSize = 64 * 1024;

// Sets the error text only when one was asked for and returns false, so callers can return its
// result directly.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool IsHex(const QString &text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

// The token goes into a header line: no blanks, no control characters.
bool IsTokenText(const QString &text)
{
    for (const QChar c : text) {
        // Rejects space and everything below it (control characters), and DEL and everything above
        // it, so only '!' through '~' pass.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

} // namespace

bool CServerSettings::FromValues(const QString &baseUrl, const QString &token, const QString &keyHex,
                                 CServerSettings *out, QString *error)
{
    // The text is trimmed first, and StrictMode makes a malformed address invalid rather than
    // corrected.
    QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Query and fragment are refused, and so is user info, which keeps credentials out of the
    // stored address.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return Fail(error, QStringLiteral("server address must be an http(s) URL with a host"));
    if (token.isEmpty() || token.size() > kMaxTokenChars || !IsTokenText(token))
        return Fail(error, QStringLiteral("token must be printable ASCII without blanks"));
    if (keyHex.size() != kKeyHexChars || !IsHex(keyHex))
        return Fail(error, QStringLiteral("key must be 64 hex characters"));
    // Paths are appended to the base, so it carries no trailing slash.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    // out is written only after every check has passed, so a failed call leaves it untouched.
    out->m_baseUrl = url;
    out->m_token = token;
    // 64 hex characters give exactly the 32 bytes that IsValid requires.
    out->m_key = QByteArray::fromHex(keyHex.toLatin1());
    return true;
}

QString CServerSettings::FilePath(const QString &wxid)
{
    const QString dir = CHostStorage::accountDir(wxid);
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + kFileName;
}

bool CServerSettings::Save(const QString &wxid, const CServerSettings &settings, QString *error)
{
    // Default settings are not valid, so the empty result of a failed Load cannot be saved back.
    if (!settings.IsValid())
        return Fail(error, QStringLiteral("server settings are not complete"));
    const QString path = FilePath(wxid);
    if (path.isEmpty())
        return Fail(error, QStringLiteral("no account"));
    const QJsonObject obj{{kUrl, settings.m_baseUrl.toString()},
                          {kToken, settings.m_token},
                          {kKey, QString::fromLatin1(settings.m_key.toHex())}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // Restrict the new file before a byte of the secret is written to it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting discards the temporary file, so the existing settings file stays as it
        // was.
        file.cancelWriting();
        return Fail(error, QStringLiteral("cannot restrict %1").arg(path));
    }
    const QByteArray data = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    if (file.write(data) != data.size() || !file.commit()) {
        file.cancelWriting();
        return Fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return true;
}

CServerSettings CServerSettings::Load(const QString &wxid, QString *error)
{
    const QString path = FilePath(wxid);
    QFile file(path);
    if (path.isEmpty() || !file.exists()) {
        Fail(error, QStringLiteral("no server settings for this account"));
        return CServerSettings();
    }
    // Files over 64 KiB are refused before any byte is read.
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        Fail(error, QStringLiteral("cannot read %1").arg(path));
        return CServerSettings();
    }
    // Invalid JSON or a non-object document yields an empty object. FromValues then fails on the
    // address, and its error says so.
    const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
    CServerSettings settings;
    if (!FromValues(obj.value(kUrl).toString(), obj.value(kToken).toString(), obj.value(kKey).toString(), &settings,
                    error))
        return CServerSettings();
    return settings;
}

bool CServerSettings::Remove(const QString &wxid)
{
    const QString path = FilePath(wxid);
    // Returns true when there is nothing to remove, either because there is no account folder or
    // because no file exists.
    return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
}

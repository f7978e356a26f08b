/*
 * Finds the host's data root and keeps files under it. dataRoot prefers the value from
 * setDataRoot, then $QKA_DATA_ROOT, then the generic data location plus /qka-host. encodeName
 * turns an id into one path component, which accountDir uses to make per-account folders.
 * writeFile and writeJson replace a file through QSaveFile, so a failed write leaves the old
 * content. readJson treats a missing file as an empty document and moves an unparsable one aside.
 */
#include "host/hoststorage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {
QMutex g_rootMutex;
QString g_rootOverride;

// Files the host reads are small; anything bigger is not ours.
constexpr qint64 kMaxJsonFileSize = 64 * 1024 * 1024;
// Names up to this long stay as they are; a longer one is its head and a digest (65 bytes).
constexpr int kMaxPlainNameBytes = 120;
// Long names are at most 80 + 1 + 64 = 145 bytes, above the 120-byte limit for plain names.
constexpr int kLongNameHeadBytes = 80;
}

QString CHostStorage::dataRoot()
{
    {
        QMutexLocker lock(&g_rootMutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    const QString env = qEnvironmentVariable("QKA_DATA_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/qka-host");
}

void CHostStorage::setDataRoot(const QString &path)
{
    QMutexLocker lock(&g_rootMutex);
    // An empty path clears the override, so the environment or default applies again.
    g_rootOverride = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString CHostStorage::encodeName(const QString &name)
{
    // Percent-encode everything but [A-Za-z0-9_-~]; '.' too, so ".." cannot climb.
    const QByteArray encoded = QUrl::toPercentEncoding(name, QByteArray(), QByteArrayLiteral("."));
    if (encoded.size() <= kMaxPlainNameBytes)
        return QString::fromLatin1(encoded);
    // A file name holds at most 255 bytes: keep a readable head and the digest of the whole id.
    // Longer than any plain name, so the two kinds never meet.
    QByteArray head = encoded.left(kLongNameHeadBytes);
    const int cut = head.lastIndexOf('%');
    // Drops an escape cut in half: a head ending in "%2" has cut at size-2, so the partial escape
    // goes; a full "%2E" at the end (cut == size-3) stays.
    if (cut >= 0 && cut > head.size() - 3)
        head.truncate(cut);
    // The digest covers the whole name, so ids sharing the same head still differ.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(head + '~' + digest);
}

QString CHostStorage::accountDir(const QString &wxid)
{
    if (wxid.isEmpty())
        return QString();
    const QString dir = dataRoot() + QStringLiteral("/accounts/") + encodeName(wxid);
    // Each call makes the folder if it is missing, so callers can write into it straight away.
    QDir().mkpath(dir);
    return dir;
}

bool CHostStorage::writeFile(const QString &path, const QByteArray &data, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so the parent
    // must exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // A short write or failed commit leaves the target with its old content.
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CHostStorage::writeJson(const QString &path, const QJsonDocument &doc, QString *error)
{
    return writeFile(path, doc.toJson(QJsonDocument::Indented), error);
}

bool CHostStorage::readJson(const QString &path, QJsonDocument *doc, QString *error)
{
    *doc = QJsonDocument();
    QFile file(path);
    // Absence is not an error: the caller gets true and a null document.
    if (!file.exists())
        return true;
    // The size is checked before opening, so an oversized file is never read into memory.
    if (file.size() > kMaxJsonFileSize) {
        if (error)
            *error = QStringLiteral("%1 is too large").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError) {
        // The millisecond suffix keeps repeated failures apart; once the file is renamed, the next
        // read finds no file and returns an empty document.
        const QString aside = path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile::rename(path, aside);
        if (error)
            *error = QStringLiteral("%1 is not valid JSON (%2); kept as %3").arg(path, parseError.errorString(), aside);
        return false;
    }
    *doc = parsed;
    return true;
}

/*
 * Stores each account's serial and 32-byte reply key as hex in one JSON object under "accounts",
 * and reads a master key from a separate file of 64 hex characters. Load turns a missing file into
 * an empty map, but fails on a document that is not an object or on any key that does not decode
 * to 32 bytes. Save always rewrites the whole map. It writes an owner-only temporary file, syncs
 * it to disk and renames it over the target, so a reader sees the old file or the new one, never a
 * partial write. ReadMasterKey refuses any path that is not a regular file or that has a group or
 * other permission bit set.
 */
#include "server/keyfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Load and Save share these JSON names, so renaming one makes files written earlier unreadable.
const QString kAccountsKey = QStringLiteral("accounts");
const QString kSerialKey = QStringLiteral("serial");
const QString kKeyKey = QStringLiteral("key");

QString ErrnoText()
{
    // Reads errno at the moment of the call, so it must run before any other call that may change
    // errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Loops because write may accept fewer bytes than asked: with 10000 bytes and a first return of
// 4096, the next call starts at offset 4096. An interrupted call is retried. Any other error
// returns false and leaves errno for the caller.
bool WriteAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

QString CKeyFile::PathForDatabase(const QString &dbPath)
{
    // For example, "/data/qka.db" gives "/data/qka.db.keys.json".
    return dbPath + QStringLiteral(".keys.json");
}

bool CKeyFile::Load(QHash<QString, Entry> *entries, QString *error) const
{
    entries->clear();
    QFile file(m_path);
    // A missing file is simply no keys, and error is left untouched.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read keys file %1: %2").arg(m_path, file.errorString());
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("keys file %1 is not valid").arg(m_path);
        return false;
    }
    // A missing or non-object "accounts" value reads as an empty object, so the file loads with
    // zero entries and no error.
    const QJsonObject accounts = doc.object().value(kAccountsKey).toObject();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const QJsonObject item = it.value().toObject();
        Entry entry;
        // The serial is held as a JSON double, which stores integers exactly only up to 2^53.
        entry.serial = static_cast<qint64>(item.value(kSerialKey).toDouble());
        entry.key = QByteArray::fromHex(item.value(kKeyKey).toString().toLatin1());
        // A missing key decodes to an empty array and fails here, like any value that is not
        // exactly 32 bytes.
        if (entry.key.size() != 32) {
            *error = QStringLiteral("keys file %1 holds a malformed key").arg(m_path);
            return false;
        }
        entries->insert(it.key(), entry);
    }
    return true;
}

bool CKeyFile::Save(const QHash<QString, Entry> &entries, QString *error) const
{
    QJsonObject accounts;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        accounts.insert(it.key(), QJsonObject{{kSerialKey, static_cast<double>(it.value().serial)},
                                              {kKeyKey, QString::fromLatin1(it.value().key.toHex())}});
    }
    const QByteArray data = QJsonDocument(QJsonObject{{kAccountsKey, accounts}}).toJson(QJsonDocument::Indented);

    // Write a private temporary file next to the target, flush it, then rename over the target.
    const QByteArray target = QFile::encodeName(m_path);
    // The process id keeps two processes that save at once from sharing a temporary file. Staying
    // in the target's directory keeps the rename on one filesystem.
    const QByteArray temp = target + ".tmp" + QByteArray::number(static_cast<qint64>(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = QStringLiteral("cannot write keys file %1: %2").arg(m_path, ErrnoText());
        return false;
    }
    // fchmod sets the mode again because the mode given to open is reduced by the umask and does
    // not apply to a file that already exists. fsync puts the data on disk before the rename makes
    // it visible. The chain stops at the first failure.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    // Saved before close, which could overwrite errno.
    const QString writeError = ErrnoText();
    // A failing close also fails the save, since it can report a write error that was delayed.
    ok = (::close(fd) == 0) && ok;
    // When writing succeeded, the message uses rename's errno. In either failure case the
    // temporary file is removed.
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        *error = QStringLiteral("cannot write keys file %1: %2").arg(m_path, ok ? ErrnoText() : writeError);
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool CKeyFile::ReadMasterKey(const QString &path, QByteArray *key, QString *error)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read key file %1: %2").arg(path, ErrnoText());
        return false;
    }
    struct stat info {};
    // The checks use fstat on the descriptor that is then read, so they describe the same file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("key file %1 is not a regular file").arg(path);
        return false;
    }
    // Any group or other bit, even execute alone, rejects the file.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        ::close(fd);
        *error = QStringLiteral("key file %1 may be read by others: allow its owner only (chmod 600)").arg(path);
        return false;
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    const QByteArray text = n > 0 ? QByteArray(buffer, int(n)).trimmed() : QByteArray();
    const QByteArray raw = QByteArray::fromHex(text);
    // The text must be exactly 64 characters after trimming and must decode to 32 bytes. Its
    // re-encoding must also equal the lowercased text. Re-encoding yields only hex digits, so any
    // other character breaks the equality.
    if (text.size() != 64 || raw.size() != 32 || raw.toHex() != text.toLower()) {
        *error = QStringLiteral("key file %1 must hold 64 hex characters (e.g. from \"openssl rand -hex 32\")").arg(path);
        return false;
    }
    *key = raw;
    return true;
}

/*
 * Tracks, per picture key, the source file, the local target name and whether the copy was made,
 * all under one mutex. Keys come from newKey, expect fixes the target, and save copies the file
 * there.
 */
#include "host/sim/simimagestore.h"

#include "host/hoststorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

void CSimImageStore::setFolder(const QString &dir)
{
    QMutexLocker lock(&m_mutex);
    m_dir = dir;
}

// The folder and the counter are kept, so keys made after a clear still differ from all earlier
// ones.
void CSimImageStore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_sources.clear();
    m_targets.clear();
    m_saved.clear();
}

QString CSimImageStore::newKey()
{
    QMutexLocker lock(&m_mutex);
    ++m_counter;
    const quint64 random = QRandomGenerator::global()->generate64();
    // The fixed prefix is followed by 16 hex digits of randomness and then the counter padded to 8
    // hex digits. Example: counter 1 ends the key in 00000001.
    return QStringLiteral("3057020100044b3049020100020400%1%2")
        .arg(random, 16, 16, QLatin1Char('0'))
        .arg(m_counter, 8, 16, QLatin1Char('0'));
}

QString CSimImageStore::expect(const QString &key, const QString &sourceFile)
{
    QMutexLocker lock(&m_mutex);
    m_sources.insert(key, sourceFile);
    const QString suffix = QFileInfo(sourceFile).suffix();
    // The source's suffix is kept: a key expected from pic.jpg gets a target named after the
    // encoded key plus "." and the encoded suffix. Calling again with the same key replaces both
    // entries.
    const QString target = m_dir + QLatin1Char('/') + CHostStorage::encodeName(key)
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + CHostStorage::encodeName(suffix));
    m_targets.insert(key, target);
    return target;
}

bool CSimImageStore::save(const QString &key, QString *error)
{
    QMutexLocker lock(&m_mutex);
    const QString source = m_sources.value(key);
    const QString target = m_targets.value(key);
    if (source.isEmpty() || target.isEmpty()) {
        if (error)
            *error = QStringLiteral("no picture is expected under key %1").arg(key);
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        if (error)
            *error = QStringLiteral("cannot copy picture %1 to %2").arg(source, target);
        return false;
    }
    m_saved.insert(key);
    return true;
}

QString CSimImageStore::localFile(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_saved.contains(key) ? m_targets.value(key) : QString();
}

QString CSimImageStore::fileNameFor(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return fileNameLocked(key);
}

QString CSimImageStore::fileNameLocked(const QString &key) const
{
    if (key.isEmpty())
        return QString();
    const QString known = m_targets.value(key);
    // A key never passed to expect gets a name in the folder without a suffix.
    return known.isEmpty() ? m_dir + QLatin1Char('/') + CHostStorage::encodeName(key) : known;
}

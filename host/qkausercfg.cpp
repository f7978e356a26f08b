/*
 * Keeps one named JSON object per logged-in account, cached in memory behind a mutex: readers load
 * the file on first use, and writers change the cache and then rewrite the whole file. The path is
 * looked up from the current account folder on each use, so after an account change the cache
 * keeps the old values until ClearCache or Load runs.
 */
#include "host/qkausercfg.h"

#include "host/hostlog.h"
#include "host/hostplatform.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"

#include <QJsonDocument>

QKaUserCfg::QKaUserCfg(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

QString QKaUserCfg::FilePath() const
{
    // Empty while nobody is logged in; the name passes through CHostStorage::encodeName before it
    // becomes part of the file name.
    const QString dir = QKaBasic::platform()->accountDir();
    if (dir.isEmpty() || m_name.isEmpty())
        return QString();
    return dir + QStringLiteral("/usercfg/") + CHostStorage::encodeName(m_name) + QStringLiteral(".json");
}

bool QKaUserCfg::Load()
{
    QMutexLocker lock(&m_mutex);
    return loadLocked();
}

QJsonValue QKaUserCfg::GetUserValue(const QString &key, const QJsonValue &defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

bool QKaUserCfg::ContainsUserKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    return m_values.contains(key);
}

bool QKaUserCfg::SetUserValue(const QString &key, const QJsonValue &value)
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    m_values.insert(key, value);
    return saveLocked();
}

bool QKaUserCfg::RemoveUserValue(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    m_values.remove(key);
    return saveLocked();
}

void QKaUserCfg::ClearCache()
{
    QMutexLocker lock(&m_mutex);
    m_values = QJsonObject();
    m_loaded = false;
}

void QKaUserCfg::ensureLoadedLocked() const
{
    if (!m_loaded)
        loadLocked();
}

bool QKaUserCfg::loadLocked() const
{
    m_values = QJsonObject();
    // Marked loaded before reading, so a missing path or a failed read leaves an empty cache that
    // is not read again until Load or ClearCache.
    m_loaded = true;
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    QJsonDocument doc;
    QString error;
    if (!CHostStorage::readJson(path, &doc, &error)) {
        CHostLog::write(CHostLog::Error, QStringLiteral("QKaUserCfg::Load: ") + error);
        return false;
    }
    m_values = doc.object();
    return true;
}

// Called with the mutex held; it writes all of m_values, not just the key that changed.
bool QKaUserCfg::saveLocked()
{
    const QString path = FilePath();
    if (path.isEmpty()) {
        CHostLog::write(CHostLog::Error, QStringLiteral("QKaUserCfg(%1): nobody is logged in, not saved").arg(m_name));
        return false;
    }
    QString error;
    if (!CHostStorage::writeJson(path, QJsonDocument(m_values), &error)) {
        CHostLog::write(CHostLog::Error, QStringLiteral("QKaUserCfg::Save: ") + error);
        return false;
    }
    return true;
}

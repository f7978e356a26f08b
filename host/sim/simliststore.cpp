/*
 * Holds two id lists and a settings map for one account folder under one mutex. open resets
 * everything and reads the three files, and each change goes to its file right away through
 * CHostStorage. Load and save failures are logged and kept for lastError. The private helpers take
 * no lock and are called only while m_mutex is held.
 */
#include "host/sim/simliststore.h"

#include "host/hostlog.h"
#include "host/hoststorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kSettingsFile = QStringLiteral("/settings.json");
}

void CSimListStore::open(const QString &accountDir)
{
    QMutexLocker lock(&m_mutex);
    m_dir = accountDir;
    m_lists[Black] = Ids();
    m_lists[White] = Ids();
    m_settings.clear();
    m_lastError.clear();
    // With no folder nothing is read, and the save helpers write nothing, so changes made after
    // close stay in memory only.
    if (m_dir.isEmpty())
        return;
    loadList(Black);
    loadList(White);
    QJsonDocument doc;
    QString error;
    if (!CHostStorage::readJson(m_dir + kSettingsFile, &doc, &error)) {
        // A settings file that fails to read leaves the settings empty, and so does a document
        // that is not an object.
        m_lastError = error;
        CHostLog::write(CHostLog::Error, error);
    } else if (doc.isObject()) {
        m_settings = doc.object().toVariantMap();
    }
}

void CSimListStore::close()
{
    open(QString());
}

QString CSimListStore::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_dir;
}

bool CSimListStore::contains(List list, const QString &wxid) const
{
    QMutexLocker lock(&m_mutex);
    return m_lists[list].set.contains(wxid);
}

QStringList CSimListStore::ids(List list) const
{
    QMutexLocker lock(&m_mutex);
    return m_lists[list].order;
}

QStringList CSimListStore::add(List list, const QStringList &wxids)
{
    QMutexLocker lock(&m_mutex);
    QStringList added;
    Ids &target = m_lists[list];
    for (const QString &id : wxids) {
        // The set is updated inside the loop, so a repeat within the same call is skipped too.
        // Example: adding a, b, a to a list holding b returns just a.
        if (id.isEmpty() || target.set.contains(id))
            continue;
        target.set.insert(id);
        target.order.append(id);
        added.append(id);
    }
    // The file is rewritten only when something changed.
    if (!added.isEmpty())
        saveList(list);
    return added;
}

QStringList CSimListStore::remove(List list, const QStringList &wxids)
{
    QMutexLocker lock(&m_mutex);
    QStringList removed;
    Ids &target = m_lists[list];
    for (const QString &id : wxids) {
        // QSet::remove returns false for ids not in the list, and those ids are skipped.
        if (!target.set.remove(id))
            continue;
        target.order.removeAll(id);
        removed.append(id);
    }
    if (!removed.isEmpty())
        saveList(list);
    return removed;
}

void CSimListStore::replace(List list, const QStringList &wxids)
{
    QMutexLocker lock(&m_mutex);
    Ids fresh;
    for (const QString &id : wxids) {
        // Empty ids and duplicates are dropped, keeping each first occurrence. The file is written
        // even when the list is unchanged.
        if (!id.isEmpty() && !fresh.set.contains(id)) {
            fresh.set.insert(id);
            fresh.order.append(id);
        }
    }
    m_lists[list] = fresh;
    saveList(list);
}

bool CSimListStore::containsValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.contains(key);
}

QVariant CSimListStore::value(const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.value(key, defaultValue);
}

void CSimListStore::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings.insert(key, value);
    saveSettings();
}

QString CSimListStore::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

QString CSimListStore::fileOf(List list) const
{
    return m_dir + (list == Black ? QStringLiteral("/blacklist.json") : QStringLiteral("/whitelist.json"));
}

void CSimListStore::loadList(List list)
{
    QJsonDocument doc;
    QString error;
    // On a failed read the list stays empty, as open left it.
    if (!CHostStorage::readJson(fileOf(list), &doc, &error)) {
        m_lastError = error;
        CHostLog::write(CHostLog::Error, error);
        return;
    }
    Ids &target = m_lists[list];
    const QJsonArray array = doc.array();
    for (const QJsonValue &v : array) {
        // Entries that are not strings become empty ids and are skipped.
        const QString id = v.toString();
        if (!id.isEmpty() && !target.set.contains(id)) {
            target.set.insert(id);
            target.order.append(id);
        }
    }
}

void CSimListStore::saveList(List list)
{
    if (m_dir.isEmpty())
        return;
    QString error;
    if (!CHostStorage::writeJson(fileOf(list), QJsonDocument(QJsonArray::fromStringList(m_lists[list].order)), &error)) {
        m_lastError = error;
        CHostLog::write(CHostLog::Error, error);
    }
}

void CSimListStore::saveSettings()
{
    if (m_dir.isEmpty())
        return;
    QString error;
    if (!CHostStorage::writeJson(m_dir + kSettingsFile, QJsonDocument(QJsonObject::fromVariantMap(m_settings)), &error)) {
        m_lastError = error;
        CHostLog::write(CHostLog::Error, error);
    }
}

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>

// A named JSON store of the logged-in account (<account folder>/usercfg/<name>.json).
// Values are cached after Load; SetUserValue writes the whole store at once, atomically.
// Without a logged-in account nothing is read or written (the cache still works).
class QKaUserCfg : public QObject
{
    Q_OBJECT
public:
    explicit QKaUserCfg(const QString &name, QObject *parent = nullptr);

    QString Name() const { return m_name; }
    // The store's file for the current account; empty while logged out.
    QString FilePath() const;

    // Reads the file (a missing file is an empty store). False when it could not be read;
    // an unreadable file is moved aside, never overwritten.
    bool Load();
    QJsonValue GetUserValue(const QString &key, const QJsonValue &defaultValue = QJsonValue()) const;
    bool ContainsUserKey(const QString &key) const;
    // False when the store could not be written (the cache holds the value anyway).
    bool SetUserValue(const QString &key, const QJsonValue &value);
    bool RemoveUserValue(const QString &key);
    // Forgets the cached values; the next read loads the file again.
    void ClearCache();

private:
    void ensureLoadedLocked() const;
    bool loadLocked() const;
    bool saveLocked();

    const QString m_name;
    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    mutable QJsonObject m_values;
};

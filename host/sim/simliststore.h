#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The account's black and white lists and its account-wide settings, kept as JSON files
// in the account folder ("blacklist.json", "whitelist.json", "settings.json"). Every change
// is written at once and atomically. Safe from any thread.
class CSimListStore
{
public:
    enum List { Black, White };

    // Loads the files of that folder; an empty folder closes the store (empty lists).
    void open(const QString &accountDir);
    void close();
    QString folder() const;

    bool contains(List list, const QString &wxid) const;
    QStringList ids(List list) const;
    // Return the ids that were actually added / removed.
    QStringList add(List list, const QStringList &wxids);
    QStringList remove(List list, const QStringList &wxids);
    void replace(List list, const QStringList &wxids);

    bool containsValue(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

    // The last load or save failure, empty when none.
    QString lastError() const;

private:
    struct Ids
    {
        QStringList order;
        QSet<QString> set;
    };

    QString fileOf(List list) const;
    void loadList(List list);
    void saveList(List list);
    void saveSettings();

    mutable QMutex m_mutex;
    QString m_dir;
    Ids m_lists[2];
    QVariantMap m_settings;
    QString m_lastError;
};

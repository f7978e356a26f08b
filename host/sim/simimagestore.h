#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

// Pictures of received messages: each gets a fresh thumbnail key; its file is "saved"
// (copied into the account's images folder) at once or later. Safe from any thread.
class CSimImageStore
{
public:
    void setFolder(const QString &dir);
    void clear();

    // A fresh key in the platform's form (hex text), never handed out before.
    QString newKey();
    // Remembers where the picture of that key comes from; returns its future local file.
    QString expect(const QString &key, const QString &sourceFile);
    // Copies the picture into place; false (and an error text) when that fails.
    bool save(const QString &key, QString *error = nullptr);

    // The local file once saved, else empty.
    QString localFile(const QString &key) const;
    // Where the picture of that key is (or will be) kept locally; empty for an empty key.
    QString fileNameFor(const QString &key) const;

private:
    QString fileNameLocked(const QString &key) const;

    mutable QMutex m_mutex;
    QString m_dir;
    quint64 m_counter = 0;
    QHash<QString, QString> m_sources;  // key -> picture to copy
    QHash<QString, QString> m_targets;  // key -> local file name
    QSet<QString> m_saved;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The reply keys of all accounts, kept beside the database in a file only its owner may read.
class CKeyFile
{
public:
    struct Entry {
        qint64 serial = 0;
        QByteArray key; // raw 32 bytes
    };

    explicit CKeyFile(const QString &path) : m_path(path) {}

    // The keys file that belongs to a database file.
    static QString PathForDatabase(const QString &dbPath);

    QString Path() const { return m_path; }

    // The master key that enciphers reply keys kept in a database: 64 hex characters in a file
    // that only its owner may access. False with a message otherwise.
    static bool ReadMasterKey(const QString &path, QByteArray *key, QString *error);

    // A missing file reads as no keys; a malformed one is an error.
    bool Load(QHash<QString, Entry> *entries, QString *error) const;
    // Replaces the file atomically, owner read/write only.
    bool Save(const QHash<QString, Entry> &entries, QString *error) const;

private:
    QString m_path;
};

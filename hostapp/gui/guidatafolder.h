#pragma once

#include <QJsonObject>
#include <QString>

class CSimPlatform;

// The folder where a window session keeps everything between runs: the host's account
// files, the embedded server's database, the platform's rooms and members, the chat
// transcript and the journal. A marker file says the folder is ours, so "--fresh" never
// empties a folder it did not create.
class CGuiDataFolder
{
public:
    explicit CGuiDataFolder(const QString &path);

    // The user's default: <AppDataLocation>/gui.
    static QString DefaultPath();

    // Creates the folder; with fresh, first empties it (only when it is ours or empty).
    bool Prepare(bool fresh, QString *error);
    bool HasSession() const;
    bool WriteMarker(const QString &accountId, const QString &scenarioPath, QString *error) const;

    QString Path() const { return m_path; }
    QString HostRoot() const;
    QString ChatFile() const;
    QString JournalFile() const;

    // The platform's account, friends and rooms in the scenario's form (lists live in the
    // host's own files). Written atomically.
    bool SaveWorld(const CSimPlatform &platform, QString *error) const;
    bool LoadWorld(QJsonObject *world, QString *error) const;

private:
    QString file(const QString &name) const;

    QString m_path;
};

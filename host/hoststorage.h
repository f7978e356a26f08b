#pragma once

#include <QJsonDocument>
#include <QString>

// Where the host keeps its files: a data root (setter, else $QKA_DATA_ROOT, else
// <GenericDataLocation>/qka-host) with one folder per account. Every write goes through
// QSaveFile so a crash leaves either the old or the new file, never half of one.
class CHostStorage
{
public:
    static QString dataRoot();
    // An empty path restores the environment/default choice.
    static void setDataRoot(const QString &path);

    // <root>/accounts/<encoded wxid>, created on demand; empty for an empty wxid.
    static QString accountDir(const QString &wxid);
    // A path-safe single folder/file name for any id ("..", "/" and the like are encoded), at most
    // 145 bytes: a long id becomes its head and the digest of the whole.
    static QString encodeName(const QString &name);

    static bool writeFile(const QString &path, const QByteArray &data, QString *error = nullptr);
    static bool writeJson(const QString &path, const QJsonDocument &doc, QString *error = nullptr);
    // A missing file is not an error (returns true with a null document). A file that is
    // not valid JSON is moved aside as "<name>.corrupt-<ms>" so a later save loses nothing.
    static bool readJson(const QString &path, QJsonDocument *doc, QString *error = nullptr);
};

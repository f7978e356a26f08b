/*
 * Maps a session's data folder to fixed file names inside it and guards the folder itself. Prepare
 * refuses a non-empty folder that lacks the marker, and only then may empty and recreate it.
 * WriteMarker claims the folder for later runs. SaveWorld and LoadWorld write and read world.json
 * through the host storage helpers; the file holds the account, friends, the other known contacts
 * and rooms.
 */
#include "hostapp/gui/guidatafolder.h"

#include "host/hoststorage.h"
#include "host/sim/simplatform.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {
const QString kMarker = QStringLiteral("qka-host-gui.json");
const QString kWorld = QStringLiteral("world.json");
const QString kFormat = QStringLiteral("format");
const QString kAccount = QStringLiteral("account");
const QString kScenario = QStringLiteral("scenario");
const QString kCreated = QStringLiteral("created");
const QString kFriends = QStringLiteral("friends");
const QString kContacts = QStringLiteral("contacts");
const QString kRooms = QStringLiteral("rooms");
}

// Made absolute and cleaned once, so every derived path and error message names the same folder
// whatever the working directory.
CGuiDataFolder::CGuiDataFolder(const QString &path)
    : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
}

QString CGuiDataFolder::DefaultPath()
{
    // A subfolder of the per-application writable data location, so it follows the application and
    // organisation names set on the application object.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("gui"));
}

QString CGuiDataFolder::file(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

QString CGuiDataFolder::HostRoot() const
{
    return file(QStringLiteral("host"));
}

QString CGuiDataFolder::ChatFile() const
{
    return file(QStringLiteral("chat.json"));
}

QString CGuiDataFolder::JournalFile() const
{
    return file(QStringLiteral("journal.jsonl"));
}

bool CGuiDataFolder::Prepare(bool fresh, QString *error)
{
    QDir dir(m_path);
    // Hidden entries count as content, so a folder holding only dotfiles is still not empty; a
    // missing folder counts as empty.
    const bool empty = !dir.exists() || dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    // A folder with content but no marker is never touched, whether fresh is asked or not.
    if (!empty && !HasSession()) {
        *error = QStringLiteral("%1 is not empty and not a qka-host data folder: choose another with --data").arg(m_path);
        return false;
    }
    if (fresh && !empty) {
        // This removes the folder itself too; the mkpath below recreates it.
        if (!dir.removeRecursively()) {
            *error = QStringLiteral("could not empty %1").arg(m_path);
            return false;
        }
    }
    // mkpath also succeeds when the folder already exists, so a resumed session passes through
    // here unchanged.
    if (!QDir().mkpath(m_path)) {
        *error = QStringLiteral("could not create the data folder %1").arg(m_path);
        return false;
    }
    return true;
}

bool CGuiDataFolder::HasSession() const
{
    return QFileInfo(file(kMarker)).isFile();
}

bool CGuiDataFolder::WriteMarker(const QString &accountId, const QString &scenarioPath, QString *error) const
{
    // Format 1 and the creation time in UTC ISO form are stored beside the account id and scenario
    // path.
    const QJsonObject marker{{kFormat, 1},
                             {kAccount, accountId},
                             {kScenario, scenarioPath},
                             {kCreated, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    return CHostStorage::writeJson(file(kMarker), QJsonDocument(marker), error);
}

bool CGuiDataFolder::SaveWorld(const CSimPlatform &platform, QString *error) const
{
    QJsonArray friends;
    for (const QString &id : platform.friendIds())
        friends.append(platform.contact(id).toJson());
    QJsonArray rooms;
    for (const QString &id : platform.roomIds())
        rooms.append(platform.roomInfo(id).toJson());
    // Members who were removed or left are named nowhere else; their records still show them.
    QJsonArray contacts;
    for (const QKaUserInfo &contact : platform.contacts()) {
        // The logged-in account is left out of contacts because it is saved under its own key.
        if (contact.WxId() != platform.loginUserId())
            contacts.append(contact.toJson());
    }
    const QJsonObject world{
        {kAccount, platform.account().toJson()}, {kFriends, friends}, {kContacts, contacts}, {kRooms, rooms}};
    return CHostStorage::writeJson(file(kWorld), QJsonDocument(world), error);
}

bool CGuiDataFolder::LoadWorld(QJsonObject *world, QString *error) const
{
    QJsonDocument doc;
    if (!CHostStorage::readJson(file(kWorld), &doc, error))
        return false;
    if (!doc.isObject()) {
        *error = QStringLiteral("%1 holds no world").arg(file(kWorld));
        return false;
    }
    *world = doc.object();
    return true;
}

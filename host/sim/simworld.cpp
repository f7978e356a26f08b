/*
 * Parses a scenario JSON object into a CSimWorld, checking each section and stopping at the first
 * error with a message naming the key and index. The account and rooms are required, while
 * friends, contacts, blacklist, whitelist and account_settings are optional. Everything is built
 * in a local world and copied out only on success, so a failed parse leaves *world untouched.
 * Items are parsed by the info types' own fromJson, and that error text is prefixed with the
 * item's path.
 */
#include "host/sim/simworld.h"

#include <QJsonArray>
#include <QSet>

namespace {
const QString kAccount = QStringLiteral("account");
const QString kFriends = QStringLiteral("friends");
const QString kContacts = QStringLiteral("contacts");
const QString kRooms = QStringLiteral("rooms");
const QString kBlacklist = QStringLiteral("blacklist");
const QString kWhitelist = QStringLiteral("whitelist");
const QString kAccountSettings = QStringLiteral("account_settings");

// An absent key succeeds and leaves out unchanged. A present key must be an array, and each item
// is read as an object (a non-object becomes an empty one) that must parse to a non-null contact.
bool readContacts(const QJsonObject &obj, const QString &key, QList<QKaUserInfo> *out, QString *error)
{
    if (!obj.contains(key))
        return true;
    if (!obj.value(key).isArray()) {
        *error = QStringLiteral("%1: must be an array").arg(key);
        return false;
    }
    const QJsonArray array = obj.value(key).toArray();
    for (int i = 0; i < array.size(); ++i) {
        QString itemError;
        const QKaUserInfo contact = QKaUserInfo::fromJson(array.at(i).toObject(), &itemError);
        if (contact.IsNull()) {
            *error = QStringLiteral("%1[%2]: %3").arg(key).arg(i).arg(itemError);
            return false;
        }
        out->append(contact);
    }
    return true;
}

// Unlike readContacts, an absent key is an error here, so callers test contains first. Each item
// must be a non-empty string; duplicates are kept.
bool readIdList(const QJsonObject &obj, const QString &key, QStringList *out, QString *error)
{
    const QJsonValue value = obj.value(key);
    if (!value.isArray()) {
        *error = QStringLiteral("%1: must be an array of ids").arg(key);
        return false;
    }
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString() || array.at(i).toString().isEmpty()) {
            *error = QStringLiteral("%1[%2]: must be a non-empty string").arg(key).arg(i);
            return false;
        }
        out->append(array.at(i).toString());
    }
    return true;
}
}

bool CSimWorld::fromJson(const QJsonObject &scenario, CSimWorld *world, QString *error)
{
    QString localError;
    // err writes into the caller's error when one is given, else into a local, so the code below
    // never tests the pointer.
    QString &err = error ? *error : localError;
    CSimWorld result;

    if (!scenario.value(kAccount).isObject()) {
        err = QStringLiteral("account: missing or not an object");
        return false;
    }
    QString itemError;
    result.account = QKaUserInfo::fromJson(scenario.value(kAccount).toObject(), &itemError);
    if (result.account.IsNull()) {
        err = QStringLiteral("account: %1").arg(itemError);
        return false;
    }

    if (!readContacts(scenario, kFriends, &result.friends, &err)
        || !readContacts(scenario, kContacts, &result.contacts, &err))
        return false;

    if (!scenario.value(kRooms).isArray()) {
        err = QStringLiteral("rooms: missing or not an array");
        return false;
    }
    const QJsonArray rooms = scenario.value(kRooms).toArray();
    QSet<QString> roomIds;
    for (int i = 0; i < rooms.size(); ++i) {
        const QJsonObject roomObj = rooms.at(i).toObject();
        // Name and owner are required as strings here, before the room parser runs.
        for (const QString &key : {QStringLiteral("name"), QStringLiteral("owner")}) {
            if (!roomObj.value(key).isString()) {
                err = QStringLiteral("rooms[%1].%2: missing or not a string").arg(i).arg(key);
                return false;
            }
        }
        const QKaChatRoomInfo room = QKaChatRoomInfo::fromJson(roomObj, &itemError);
        if (room.IsNull()) {
            err = QStringLiteral("rooms[%1]: %2").arg(i).arg(itemError);
            return false;
        }
        // Room ids must be unique; two rooms with id "r1" fail at the index of the second.
        if (roomIds.contains(room.RoomId())) {
            err = QStringLiteral("rooms[%1].id: duplicate room %2").arg(i).arg(room.RoomId());
            return false;
        }
        roomIds.insert(room.RoomId());
        result.rooms.append(room);
    }

    // The flags tell an absent key apart from an empty array.
    result.hasBlacklist = scenario.contains(kBlacklist);
    if (result.hasBlacklist && !readIdList(scenario, kBlacklist, &result.blacklist, &err))
        return false;
    result.hasWhitelist = scenario.contains(kWhitelist);
    if (result.hasWhitelist && !readIdList(scenario, kWhitelist, &result.whitelist, &err))
        return false;
    if (scenario.contains(kAccountSettings)) {
        if (!scenario.value(kAccountSettings).isObject()) {
            err = QStringLiteral("account_settings: must be an object");
            return false;
        }
        result.accountSettings = scenario.value(kAccountSettings).toObject();
    }
    *world = result;
    return true;
}

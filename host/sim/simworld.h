#pragma once

#include "host/qkachatroominfo.h"
#include "host/qkauserinfo.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// The starting state of the simulated platform, read from a scenario's "account",
// "friends", "rooms", "blacklist" and "whitelist" keys (and our own "account_settings",
// an object seeding the account-wide settings; "contacts", people seen before who are neither
// friends nor members any more, as a saved session keeps them). Other keys are ignored.
class CSimWorld
{
public:
    QKaUserInfo account;
    QList<QKaUserInfo> friends;
    QList<QKaUserInfo> contacts;
    QList<QKaChatRoomInfo> rooms;
    bool hasBlacklist = false;
    QStringList blacklist;
    bool hasWhitelist = false;
    QStringList whitelist;
    QJsonObject accountSettings;

    // False with an error naming the field ("rooms[1].members[0]: ...") when invalid.
    static bool fromJson(const QJsonObject &scenario, CSimWorld *world, QString *error);
};

#pragma once

#include <QString>
#include <QStringList>

// What the manager does on the host once the server has agreed to a batch action: removals,
// the black and white lists, and their operation-log lines. GUI thread.
namespace MemberActions {

// Puts the members on the blacklist (white list), except those on the other list; nothing for
// an empty room id or list.
void AddToList(const QString &roomId, const QStringList &memberIds, bool blackList);
// Takes the members off the blacklist (white list); nothing for an empty list.
void RemoveFromList(const QStringList &memberIds, bool blackList);
// Removes the members still on the blacklist from the room and blacklists them everywhere;
// adds those the host removed from the room to `removed`, the others it tried to `failed`.
void RemoveBlacklisted(const QString &roomId, const QStringList &memberIds, QStringList *removed = nullptr,
                       QStringList *failed = nullptr);
// Removes the members a violator invited; with addToBlack they are blacklisted too.
void RemoveRelations(const QString &roomId, const QStringList &memberIds, bool addToBlack);

} // namespace MemberActions

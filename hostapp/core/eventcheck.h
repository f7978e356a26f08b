#pragma once

#include "hostapp/core/scenario.h"

#include <QHash>
#include <QSet>
#include <QString>

// Checks the events of a scenario in order against the rooms and members they would find:
// a room must exist (from "rooms" or an earlier "new_room") and a sender must be a member
// (or the account) at that point, following earlier "join" and "leave" events. What each
// kind asks of its fields is its row in EventKinds; the Need* steps below are what the rows
// are written with. A failed step keeps the field and the reason.
class CEventCheck
{
public:
    CEventCheck(const QString &accountId, const QJsonArray &rooms, const QString &baseDir);

    // False with *field naming the offending field and *error saying what is wrong.
    bool Check(const ScenarioEvent &event, QString *field, QString *error);

    bool NeedRoom(const QJsonObject &obj, QString *roomId);
    // "from" names the account or a member of the room.
    bool NeedSender(const QString &roomId, const QJsonObject &obj);
    bool NeedMemberObjects(const QJsonObject &obj, QStringList *ids);
    // ids may be null.
    bool NeedIds(const QJsonObject &obj, const QString &key, bool required, QStringList *ids);
    bool NeedString(const QJsonObject &obj, const QString &key, bool allowEmpty = true);
    bool NeedInt(const QJsonObject &obj, const QString &key, bool required);
    // A readable file, relative to the scenario's folder.
    bool NeedFile(const QJsonObject &obj, const QString &key);
    // Always false: the rule of a kind failed on its own terms.
    bool Fail(const QString &field, const QString &error);

    bool HasRoom(const QString &roomId) const { return m_members.contains(roomId); }
    bool IsMember(const QString &roomId, const QString &memberId) const;
    void AddRoom(const QString &roomId, const QStringList &memberIds);
    void AddMembers(const QString &roomId, const QStringList &memberIds);
    void RemoveMembers(const QString &roomId, const QStringList &memberIds);

private:
    QString m_accountId;
    QString m_baseDir;
    QHash<QString, QSet<QString>> m_members; // room id -> member ids
    QString m_field;
    QString m_error;
};

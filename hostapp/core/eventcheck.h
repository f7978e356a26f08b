#pragma once

#include "hostapp/core/scenario.h"

#include <QHash>
#include <QSet>
#include <QString>

// Checks the events of a scenario in order against the rooms and members they would find:
// a room must exist (from "rooms" or an earlier "new_room") and a sender must be a member
// (or the account) at that point, following earlier "join" and "leave" events.
class CEventCheck
{
public:
    CEventCheck(const QString &accountId, const QJsonArray &rooms);

    // False with *field naming the offending field and *error saying what is wrong.
    bool Check(const ScenarioEvent &event, const QString &baseDir, QString *field, QString *error);

    static QStringList Kinds();

private:
    bool needRoom(const QJsonObject &obj, QString *field, QString *error, QString *roomId) const;
    bool needSender(const QString &roomId, const QJsonObject &obj, QString *field, QString *error) const;
    bool needMemberObjects(const QJsonObject &obj, QString *field, QString *error, QStringList *ids) const;
    static bool needIds(const QJsonObject &obj, const QString &key, bool required, QString *field, QString *error,
                        QStringList *ids);
    static bool needString(const QJsonObject &obj, const QString &key, QString *field, QString *error,
                           bool allowEmpty = true);
    static bool needInt(const QJsonObject &obj, const QString &key, bool required, QString *field, QString *error);

    QString m_accountId;
    QHash<QString, QSet<QString>> m_members; // room id -> member ids
};

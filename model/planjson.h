#pragma once

#include "model/planviolationcfg.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// JSON bodies and list entries through which plans are exchanged with the server.
namespace PlanJson {

// Plan rules object: "id", the five punishments (server form) and the rule. The punishments
// in `replacements` take the place of the plan's own.
QJsonObject PlanRulesJson(const CPlanViolationCfg &plan,
                          const PunishmentMap &replacements = PunishmentMap());
// Rule change: "id" and the thirteen rule keys.
QJsonObject RuleJson(int planId, const ViolationRuleCfg &rule);
// Entry of the server's plan list: plan rules object plus "name" and "room_wxids".
QJsonObject ServerEntryJson(const CPlanViolationCfg &plan);
// Body of a new plan: like a list entry but without "id".
QJsonObject AddPlanJson(const CPlanViolationCfg &plan);
// Modify bodies for a rename and for a new room list.
QJsonObject RenameJson(int planId, const QString &newName);
QJsonObject RoomsJson(int planId, const QStringList &rooms);
// Removing one room; the plan id travels as a JSON string here.
QJsonObject DeleteRoomJson(const QString &roomId, const QString &planIdText);

// One plan of the server's list. Missing punishments keep their defaults; missing rule
// ints read 0; a non-numeric "id" gives 0; empty room ids are dropped.
CPlanViolationCfg PlanFromServerEntry(const QJsonObject &entry);
// Every object element of the list's "data" array, in order; other elements are skipped.
QList<CPlanViolationCfg> PlansFromServerList(const QJsonArray &data);

// A member the server may send as a number or as text, converted to int (else 0).
int IntFromText(const QJsonValue &value);
// Room ids joined with "," / split at "," dropping empty parts.
QString JoinRooms(const QStringList &rooms);
QStringList SplitRooms(const QString &text);

// Compact UTF-8 text of an object, as every body is sent.
QString ToText(const QJsonObject &obj);

} // namespace PlanJson

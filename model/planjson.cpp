/*
 * Builds the JSON bodies sent to the server for plans and reads the server's plan list back. The
 * full bodies share PunishmentsAndRule, which writes one entry per mode, then merges in the rule
 * keys and the plan's options. ServerEntryJson is AddPlanJson plus the id. PlanFromServerEntry
 * reverses this and accepts each punishment either as an object or as JSON text.
 */
#include "model/planjson.h"

#include <QJsonDocument>

namespace {

const QLatin1String kId("id");
const QLatin1String kName("name");
const QLatin1String kRoomWxids("room_wxids");
const QLatin1String kRoomId("room_id");
const QLatin1Char kRoomSeparator(',');

// A later key overwrites an earlier key of the same name, so rule keys win over a punishment key
// with the same name.
void InsertAll(QJsonObject &into, const QJsonObject &from)
{
    for (auto it = from.constBegin(); it != from.constEnd(); ++it)
        into.insert(it.key(), it.value());
}

// The five punishments and the rule, shared by every full plan body.
QJsonObject PunishmentsAndRule(const CPlanViolationCfg &plan)
{
    QJsonObject obj;
    for (RemoveMemberType mode : RemoveMode::AllModes())
        obj.insert(RemoveMode::PlanJsonKey(mode), plan.GetPunishment(mode).ToServerJson(mode));
    InsertAll(obj, plan.GetViolationRuleCfg().ToJson());
    // Options go last and add only the groups that PlanOptions decides to send.
    plan.GetOptions().AddTo(&obj);
    return obj;
}

} // namespace

namespace PlanJson {

QJsonObject PlanRulesJson(const CPlanViolationCfg &plan, const PunishmentMap &replacements)
{
    // Works on a copy so the caller's plan keeps its own punishments; the replacements appear only
    // in the body.
    CPlanViolationCfg copy(plan);
    copy.ApplyPunishments(replacements);
    QJsonObject obj = PunishmentsAndRule(copy);
    obj.insert(kId, copy.GetPlanId());
    return obj;
}

QJsonObject RuleJson(int planId, const ViolationRuleCfg &rule)
{
    QJsonObject obj = rule.ToJson();
    obj.insert(kId, planId);
    return obj;
}

QJsonObject ServerEntryJson(const CPlanViolationCfg &plan)
{
    QJsonObject obj = AddPlanJson(plan);
    // Inserted after AddPlanJson, so the list entry differs from the new-plan body only by its id.
    obj.insert(kId, plan.GetPlanId());
    return obj;
}

QJsonObject AddPlanJson(const CPlanViolationCfg &plan)
{
    QJsonObject obj = PunishmentsAndRule(plan);
    obj.insert(kName, plan.GetPlanName());
    obj.insert(kRoomWxids, JoinRooms(plan.GetRoomList()));
    return obj;
}

QJsonObject RenameJson(int planId, const QString &newName)
{
    return QJsonObject{{kId, planId}, {kName, newName}};
}

QJsonObject RoomsJson(int planId, const QStringList &rooms)
{
    return QJsonObject{{kId, planId}, {kRoomWxids, JoinRooms(rooms)}};
}

QJsonObject DeleteRoomJson(const QString &roomId, const QString &planIdText)
{
    return QJsonObject{{kRoomId, roomId}, {kId, planIdText}};
}

CPlanViolationCfg PlanFromServerEntry(const QJsonObject &entry)
{
    CPlanViolationCfg plan;
    plan.SetPlanId(IntFromText(entry.value(kId)));
    plan.SetPlanName(entry.value(kName).toString());
    plan.SetRoomList(SplitRooms(entry.value(kRoomWxids).toString()));
    for (RemoveMemberType mode : RemoveMode::AllModes()) {
        const QJsonValue value = entry.value(RemoveMode::PlanJsonKey(mode));
        // A punishment may arrive as an object or as JSON text; any other type leaves the mode's
        // default in place.
        if (value.isObject())
            plan.SetPunishment(mode, PunishmentCfg::FromJson(value.toObject()));
        else if (value.isString())
            plan.SetPunishmentFromJson(mode, value.toString());
    }
    plan.SetViolationRuleCfg(ViolationRuleCfg::FromJson(entry));
    plan.SetOptions(PlanOptions::FromEntry(entry));
    return plan;
}

QList<CPlanViolationCfg> PlansFromServerList(const QJsonArray &data)
{
    QList<CPlanViolationCfg> plans;
    for (const QJsonValue &value : data) {
        if (value.isObject())
            plans.append(PlanFromServerEntry(value.toObject()));
    }
    return plans;
}

int IntFromText(const QJsonValue &value)
{
    // Text is trimmed before parsing: " 42 " gives 42, while "4x" or an empty text gives 0.
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    // Numbers: only whole values in int range count.
    return value.toInt(0);
}

QString JoinRooms(const QStringList &rooms)
{
    return rooms.join(kRoomSeparator);
}

QStringList SplitRooms(const QString &text)
{
    // Example: "a,,b," splits into a and b.
    return text.split(kRoomSeparator, Qt::SkipEmptyParts);
}

QString ToText(const QJsonObject &obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

} // namespace PlanJson

/*
 * Turns the statistics route's data object into a StatsReport. Scalar counts go through a reader
 * that accepts numbers or numeric strings, and reason maps go through one that keys by integer
 * code. Per-day entries and top members are read from arrays and filtered, and the days are also
 * sorted.
 */
#include "model/statsreport.h"

#include <QJsonArray>

#include <algorithm>

namespace {

int intOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A numeric string reads as its number ("12" gives 12); a non-numeric string, a missing key or
    // null gives 0.
    return value.isString() ? value.toString().toInt() : value.toInt();
}

QMap<int, int> codeCounts(const QJsonValue &value)
{
    QMap<int, int> counts;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool ok = false;
        const int code = it.key().toInt(&ok);
        // Keys that are not integers are skipped; keys that parse to the same code, such as "3"
        // and "03", add up.
        if (ok)
            counts[code] += it.value().toInt();
    }
    return counts;
}

StatsReport::Outcomes outcomesOf(const QJsonObject &object)
{
    StatsReport::Outcomes o;
    o.removed = intOf(object, QStringLiteral("removed"));
    o.warned = intOf(object, QStringLiteral("warned"));
    o.recorded = intOf(object, QStringLiteral("recorded"));
    o.failed = intOf(object, QStringLiteral("failed"));
    o.trial = intOf(object, QStringLiteral("trial"));
    o.mistaken = intOf(object, QStringLiteral("mistaken"));
    return o;
}

} // namespace

bool StatsQuery::operator==(const StatsQuery &other) const
{
    return planId == other.planId && roomId == other.roomId && beginDate == other.beginDate
        && endDate == other.endDate && tzMinutes == other.tzMinutes && top == other.top;
}

StatsReport StatsReport::FromJson(const QJsonObject &data)
{
    StatsReport report;
    report.total = intOf(data, QStringLiteral("total"));
    report.outcomes = outcomesOf(data);
    report.byReason = codeCounts(data.value(QStringLiteral("by_reason")));
    report.trialByReason = codeCounts(data.value(QStringLiteral("trial_by_reason")));
    const QJsonObject rooms = data.value(QStringLiteral("by_room")).toObject();
    // Room counts are read with toInt alone, so only JSON numbers count and a string value gives
    // 0.
    for (auto it = rooms.constBegin(); it != rooms.constEnd(); ++it)
        report.byRoom.insert(it.key(), it.value().toInt());

    const QJsonArray days = data.value(QStringLiteral("days")).toArray();
    for (const QJsonValue &value : days) {
        const QJsonObject object = value.toObject();
        Day day;
        day.date = QDate::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // Entries without an ISO date are dropped, so every kept day has a valid date to sort by.
        if (!day.date.isValid())
            continue;
        day.outcomes = outcomesOf(object);
        day.byReason = codeCounts(object.value(QStringLiteral("by_reason")));
        report.days << day;
    }
    // The server's order is not relied on; entries with the same date stay as separate days.
    std::sort(report.days.begin(), report.days.end(), [](const Day &a, const Day &b) { return a.date < b.date; });

    const QJsonArray members = data.value(QStringLiteral("top_members")).toArray();
    for (const QJsonValue &value : members) {
        const QJsonObject object = value.toObject();
        Member member;
        member.wxid = object.value(QStringLiteral("wxid")).toString();
        member.roomId = object.value(QStringLiteral("room_id")).toString();
        member.nickname = object.value(QStringLiteral("nickname")).toString();
        member.count = intOf(object, QStringLiteral("count"));
        // Members without a wxid are dropped; the rest keep the server's order and are not
        // re-sorted here.
        if (!member.wxid.isEmpty())
            report.topMembers << member;
    }
    return report;
}

#pragma once

#include <QString>

class CDbConnection;
struct ViolationRow;

// The running aggregates behind the statistics route, kept in the same transaction as the
// records they sum (the caller holds the database lock and the transaction).
//
// stat_times: counts per (account, plan, room, span, phase, slot, reason). span 0/1/2 is a UTC
//   quarter hour / hour / day, slot the unit's index since the epoch, phase its place in its UTC
//   day (quarter 0-95, hour 0-23, 0 for days). plan_id 0 sums every plan, room_id '' every room.
//   Quarter hours let any offset that is a multiple of 15 minutes cut local days exactly.
// stat_rooms: records per (account, plan, span, slot, room), plan_id 0 summing every plan.
// stat_members: per (account, plan, room, member) the records that are neither trial verdicts
//   nor mistaken, with the member's latest nickname; plan_id 0 sums every plan.
// stat_member_days: the same counts per UTC day.
namespace StatsAggregates {

// Columns of stat_times after the key, in this order.
enum Column { Total = 0, Removed, Warned, Recorded, Failed, Trial, Mistaken, ColumnCount };

constexpr int SpanCount = 3;
constexpr qint64 SpanSeconds[SpanCount] = {900, 3600, 86400};
constexpr int SpanPhases[SpanCount] = {96, 24, 1};

// Division rounding toward minus infinity: times before 1970 and negative offsets fall in the
// right bucket.
constexpr qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The one column besides Total a record counts in.
int CategoryOf(const ViolationRow &row);

// A record (no removal report) was stored.
bool AddRecord(CDbConnection &db, qint64 accountId, const ViolationRow &row);
// A record that was not mistaken became mistaken.
bool MarkMistaken(CDbConnection &db, qint64 accountId, const ViolationRow &row);

// The records of a plan (of one of its rooms when roomId is not empty) are about to be deleted.
bool RemovePlan(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId);

// Fills the empty aggregate tables from the stored records (migration, fixtures).
const char *RebuildSql();

} // namespace StatsAggregates

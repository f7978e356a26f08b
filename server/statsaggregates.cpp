/*
 * Keeps the statistics tables in step with single violation records through upserts whose text is
 * built once per shape and cached. AddRecord sorts a record into one category and adds one to
 * stat_times for every plan/room scope and span of its time, to stat_rooms for each plan scope and
 * span, and, for categories that count, to stat_members and stat_member_days. MarkMistaken moves
 * one count from the record's category to Mistaken. RemovePlan takes a plan's rows off the rows
 * that sum over plans and rooms before deleting them. RebuildSql fills the same tables from
 * scratch with the same categories.
 */
#include "server/statsaggregates.h"

#include "server/sqlquery.h"
#include "server/violationstore.h"

#include <QVector>

namespace {

// A kick_status of this value counts the record as Failed, the same test as kick_status = 2 in
// RebuildSql.
constexpr int kFailedKick = 2;
constexpr int kNoRemoval = 0;
constexpr int kRecordOnly = 2;

// The plans and rooms a record adds to: its own and the sums over all (0 and ''), once each, so
// that no statement names a row twice (PostgreSQL refuses that in one upsert).
struct Scopes
{
    // plans[0] is the record's plan and plans[1] the all-plans 0; planCount drops to 1 when the
    // record's plan is already 0.
    qint64 plans[2];
    int planCount;
    QString rooms[2];
    int roomCount;
};

Scopes scopesOf(const ViolationRow &row)
{
    // roomCount starts at 0 and is set on the next line from whether the record has a room.
    Scopes s{{row.planId, 0}, row.planId == 0 ? 1 : 2, {row.roomId, QString(QLatin1String(""))}, 0};
    s.roomCount = row.roomId.isEmpty() ? 1 : 2;
    // With no room only rooms[0] is used, and it gets the non-null empty text so the bound room is
    // ''.
    if (row.roomId.isEmpty())
        s.rooms[0] = s.rooms[1];
    return s;
}

// "(?a, ?b, ...), (...)" for `rows` rows. Each column is a placeholder every row shares (its
// number), a row's own (-k: its k-th, numbered after the `sharedCount` shared ones) or the number 1 (0).
QByteArray valueRows(int rows, const QVector<int> &columns, int sharedCount)
{
    // own is how many placeholders each row adds.
    int own = 0;
    for (const int c : columns)
        own += c < 0 ? 1 : 0;
    QByteArray sql;
    for (int r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ", (";
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            sql += i == 0 ? "" : ", ";
            // For buildRoomsSql(1): rows 3, columns {1,-1,-2,-3,2,0}, shared 2, own 3; row 0 is
            // (?1, ?3, ?4, ?5, ?2, 1), row 1 is (?1, ?6, ?7, ?8, ?2, 1), row 2 uses ?9..?11.
            sql += c == 0 ? QByteArray("1") : '?' + QByteArray::number(c > 0 ? c : sharedCount + r * own - c);
        }
        sql += ')';
    }
    return sql;
}

// One statement per table and shape: the text is built once per row count.
QByteArray buildTimesSql(int scopes)
{
    // Shared: ?1 account, ?2 reason, ?3..?9 the deltas. Own: plan, room, span, phase, slot.
    return "INSERT INTO stat_times (account_id, plan_id, room_id, span, phase, slot, reason, total,"
           " removed, warned, recorded, failed, trial, mistaken) VALUES "
        + valueRows(scopes * StatsAggregates::SpanCount, {1, -1, -2, -3, -4, -5, 2, 3, 4, 5, 6, 7, 8, 9}, 9)
        + " ON CONFLICT (account_id, plan_id, room_id, span, phase, slot, reason) DO UPDATE SET"
          " total = stat_times.total + excluded.total, removed = stat_times.removed + excluded.removed,"
          " warned = stat_times.warned + excluded.warned, recorded = stat_times.recorded + excluded.recorded,"
          " failed = stat_times.failed + excluded.failed, trial = stat_times.trial + excluded.trial,"
          " mistaken = stat_times.mistaken + excluded.mistaken;";
}

// The text for 1, 2 or 4 scopes, built once.
const char *timesSql(int scopes)
{
    // Scope counts are planCount times roomCount, so 1, 2 or 4; slots 0 and 3 stay empty. With 4
    // scopes the text holds 12 rows and 9 + 12 * 5 = 69 placeholders.
    static const QByteArray texts[] = {QByteArray(), buildTimesSql(1), buildTimesSql(2), QByteArray(),
                                       buildTimesSql(4)};
    return texts[scopes].constData();
}

// Adds the deltas to the stat_times row of each scope and span of the record.
bool addTimes(CDbConnection &db, qint64 accountId, const ViolationRow &row, const int delta[StatsAggregates::ColumnCount])
{
    const Scopes scopes = scopesOf(row);
    // Plan 7 in room r gives 4 scopes in this order: (7, r), (7, ''), (0, r), (0, '').
    CSqlQuery upsert(db, timesSql(scopes.planCount * scopes.roomCount));
    upsert.Bind(1, accountId).Bind(2, row.reason);
    for (int c = 0; c < StatsAggregates::ColumnCount; ++c)
        upsert.Bind(3 + c, delta[c]);
    // Own placeholders start at ?10, five per row in the order of the -1..-5 columns; the plan,
    // room, span loops must visit rows in the same order valueRows numbers them.
    int next = 10;
    for (int p = 0; p < scopes.planCount; ++p) {
        for (int r = 0; r < scopes.roomCount; ++r) {
            for (int span = 0; span < StatsAggregates::SpanCount; ++span) {
                const qint64 slot = StatsAggregates::FloorDiv(row.ctime, StatsAggregates::SpanSeconds[span]);
                // For ctime 90900: quarters give slot 101, phase 101 - 1 * 96 = 5; hours give slot
                // 25, phase 1; days give slot 1, phase 0 since a day has one phase.
                const qint64 phase
                    = slot - StatsAggregates::FloorDiv(slot, StatsAggregates::SpanPhases[span]) * StatsAggregates::SpanPhases[span];
                upsert.Bind(next, scopes.plans[p])
                    .Bind(next + 1, scopes.rooms[r])
                    .Bind(next + 2, span)
                    .Bind(next + 3, phase)
                    .Bind(next + 4, slot);
                next += 5;
            }
        }
    }
    return upsert.Exec();
}

// Each row's last column is the literal 1, so every record adds one to each of its stat_rooms
// rows.
QByteArray buildRoomsSql(int plans)
{
    // Shared: ?1 account, ?2 room. Own: plan, span, slot.
    return "INSERT INTO stat_rooms (account_id, plan_id, span, slot, room_id, total) VALUES "
        + valueRows(plans * StatsAggregates::SpanCount, {1, -1, -2, -3, 2, 0}, 2)
        + " ON CONFLICT (account_id, plan_id, span, slot, room_id) DO UPDATE SET"
          " total = stat_rooms.total + excluded.total;";
}

const char *roomsSql(int plans)
{
    static const QByteArray texts[] = {QByteArray(), buildRoomsSql(1), buildRoomsSql(2)};
    return texts[plans].constData();
}

// Only the record's own room is written, once per plan scope and span; stat_rooms has no '' row
// summing rooms.
bool addRooms(CDbConnection &db, qint64 accountId, const ViolationRow &row)
{
    const Scopes scopes = scopesOf(row);
    CSqlQuery upsert(db, roomsSql(scopes.planCount));
    upsert.Bind(1, accountId).Bind(2, row.roomId);
    int next = 3;
    for (int p = 0; p < scopes.planCount; ++p) {
        for (int span = 0; span < StatsAggregates::SpanCount; ++span) {
            upsert.Bind(next, scopes.plans[p])
                .Bind(next + 1, span)
                .Bind(next + 2, StatsAggregates::FloorDiv(row.ctime, StatsAggregates::SpanSeconds[span]));
            next += 3;
        }
    }
    return upsert.Exec();
}

// An incoming empty nickname keeps the stored one, which is how a -1 update leaves the name alone.
const char *const kMembersUpdate
    = "(account_id, plan_id, room_id, wxid) DO UPDATE SET count = stat_members.count + excluded.count,"
      " nickname = CASE WHEN excluded.nickname <> '' THEN excluded.nickname ELSE stat_members.nickname END;";
const char *const kMemberDaysUpdate
    = "(account_id, plan_id, room_id, wxid, day) DO UPDATE SET count = stat_member_days.count + excluded.count;";

// The member's row under the record's plan and, for a record of a plan, the one under every plan (0).
QByteArray buildMemberSql(const char *table, bool both, const char *update)
{
    // The optional second row repeats every placeholder except the plan, which becomes 0; a record
    // already in plan 0 gets one row so the upsert never names the same key twice.
    return QByteArray("INSERT INTO ") + table + " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
        + (both ? ", (?1, 0, ?3, ?4, ?5, ?6)" : "") + " ON CONFLICT " + update;
}

const char *membersSql(bool both)
{
    static const QByteArray texts[] = {
        buildMemberSql("stat_members (account_id, plan_id, room_id, wxid, nickname, count)", false, kMembersUpdate),
        buildMemberSql("stat_members (account_id, plan_id, room_id, wxid, nickname, count)", true, kMembersUpdate)};
    return texts[both ? 1 : 0].constData();
}

const char *memberDaysSql(bool both)
{
    static const QByteArray texts[] = {
        buildMemberSql("stat_member_days (account_id, plan_id, room_id, wxid, day, count)", false, kMemberDaysUpdate),
        buildMemberSql("stat_member_days (account_id, plan_id, room_id, wxid, day, count)", true, kMemberDaysUpdate)};
    return texts[both ? 1 : 0].constData();
}

template <typename Fifth>
bool upsertMember(CDbConnection &db, const char *sql, qint64 accountId, const ViolationRow &row, const Fifth &fifth,
                  int count)
{
    CSqlQuery upsert(db, sql);
    // Fifth is the nickname text for stat_members or the day number for stat_member_days; its type
    // picks the Bind overload.
    upsert.Bind(1, accountId).Bind(2, row.planId).Bind(3, row.roomId).Bind(4, row.member.wxid).Bind(5, fifth)
        .Bind(6, count);
    return upsert.Exec();
}

// count: +1 for a new counted record (its nickname becomes the member's), -1 when one leaves the count.
bool addMember(CDbConnection &db, qint64 accountId, const ViolationRow &row, int count)
{
    const bool both = row.planId != 0;
    const QString nickname = count > 0 ? row.member.nickname : QString(QLatin1String(""));
    // The day is the index of the last span, FloorDiv(ctime, 86400), matching ctime / 86400 in
    // RebuildSql for times after 1970.
    const qint64 day = StatsAggregates::FloorDiv(row.ctime, StatsAggregates::SpanSeconds[StatsAggregates::SpanCount - 1]);
    // The day row is only written when the member row succeeded.
    return upsertMember(db, membersSql(both), accountId, row, nickname, count)
        && upsertMember(db, memberDaysSql(both), accountId, row, day, count);
}

bool isCounted(int category)
{
    return category != StatsAggregates::Trial && category != StatsAggregates::Mistaken;
}

} // namespace

namespace StatsAggregates {

int CategoryOf(const ViolationRow &row)
{
    // The checks run in priority order (trial, mistaken, failed kick, warning, record only, else
    // removal) and must stay the same as the CASE in RebuildSql.
    if (row.isTrial == 1)
        return Trial;
    if (row.mistaken == 1)
        return Mistaken;
    if (row.kickStatus == kFailedKick)
        return Failed;
    if (row.isKick == kNoRemoval)
        return Warned;
    if (row.isKick == kRecordOnly)
        return Recorded;
    return Removed;
}

bool AddRecord(CDbConnection &db, qint64 accountId, const ViolationRow &row)
{
    int delta[ColumnCount] = {};
    const int category = CategoryOf(row);
    // A removed record gives delta {1, 1, 0, 0, 0, 0, 0}: one in Total and one in its category.
    delta[Total] = 1;
    delta[category] = 1;
    // Trial and Mistaken records change no member counts.
    return addTimes(db, accountId, row, delta) && addRooms(db, accountId, row)
        && (!isCounted(category) || addMember(db, accountId, row, 1));
}

bool MarkMistaken(CDbConnection &db, qint64 accountId, const ViolationRow &row)
{
    int delta[ColumnCount] = {};
    const int category = CategoryOf(row);
    // An already mistaken record changes nothing, so a second call adds nothing.
    if (category == Mistaken)
        return true;
    // Total stays as it was; a warned record gives Warned -1 and Mistaken +1. stat_rooms is
    // untouched because it only counts totals.
    delta[category] = -1;
    delta[Mistaken] = 1;
    return addTimes(db, accountId, row, delta) && (!isCounted(category) || addMember(db, accountId, row, -1));
}

bool RemovePlan(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId)
{
    // The plan's own rows are exactly what its records added; the same amounts come off the rows
    // that sum over plans (and, for one room, over rooms), then the plan's rows go.
    struct Target
    {
        qint64 plan;
        const char *room; // nullptr: the source row's room
    };
    // For a whole plan the source rows include its '' room rows, so a single target plan 0 with
    // the source's own room reaches (0, room) and (0, '') alike.
    const Target planTargets[] = {{0, nullptr}};
    // For one room the source excludes the plan's '' row, so the amounts must come off (plan, ''),
    // (0, room) and (0, '') separately.
    const Target roomTargets[] = {{planId, ""}, {0, nullptr}, {0, ""}};
    const bool oneRoom = !roomId.isEmpty();
    const Target *targets = oneRoom ? roomTargets : planTargets;
    const int targetCount = oneRoom ? 3 : 1;
    for (int i = 0; i < targetCount; ++i) {
        CSqlQuery update(
            db,
            "UPDATE stat_times AS t SET total = t.total - d.total, removed = t.removed - d.removed,"
            " warned = t.warned - d.warned, recorded = t.recorded - d.recorded, failed = t.failed - d.failed,"
            " trial = t.trial - d.trial, mistaken = t.mistaken - d.mistaken"
            " FROM (SELECT * FROM stat_times WHERE account_id = ?1 AND plan_id = ?2"
            "  AND (?3 = '' OR room_id = ?3)) AS d"
            " WHERE t.account_id = ?1 AND t.plan_id = ?4 AND t.room_id = COALESCE(?5, d.room_id)"
            " AND t.span = d.span AND t.phase = d.phase AND t.slot = d.slot AND t.reason = d.reason;");
        // ?3 left as '' selects every room of the plan.
        update.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Bind(4, targets[i].plan);
        // ?5 stays unbound for a null room, binding NULL, so COALESCE takes the source row's own
        // room.
        if (targets[i].room)
            update.Bind(5, QString::fromLatin1(targets[i].room));
        if (!update.Exec())
            return false;
    }
    // The other tables keep no '' room rows, so only the plan 0 rows are reduced. The subtractions
    // must come before the deletes, whose rows they read.
    const char *const sums[] = {
        "UPDATE stat_rooms AS t SET total = t.total - d.total"
        " FROM (SELECT * FROM stat_rooms WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3)) AS d"
        " WHERE t.account_id = ?1 AND t.plan_id = 0 AND t.span = d.span AND t.slot = d.slot AND t.room_id = d.room_id;",
        "UPDATE stat_members AS t SET count = t.count - d.count"
        " FROM (SELECT * FROM stat_members WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3)) AS d"
        " WHERE t.account_id = ?1 AND t.plan_id = 0 AND t.room_id = d.room_id AND t.wxid = d.wxid;",
        "UPDATE stat_member_days AS t SET count = t.count - d.count"
        " FROM (SELECT * FROM stat_member_days WHERE account_id = ?1 AND plan_id = ?2"
        "  AND (?3 = '' OR room_id = ?3)) AS d"
        " WHERE t.account_id = ?1 AND t.plan_id = 0 AND t.room_id = d.room_id AND t.wxid = d.wxid AND t.day = d.day;",
        "DELETE FROM stat_times WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3);",
        "DELETE FROM stat_rooms WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3);",
        "DELETE FROM stat_members WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3);",
        "DELETE FROM stat_member_days WHERE account_id = ?1 AND plan_id = ?2 AND (?3 = '' OR room_id = ?3);",
    };
    for (const char *sql : sums) {
        CSqlQuery query(db, sql);
        if (!query.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Exec())
            return false;
    }
    return true;
}

// Several statements in one text. Quarter rows come from the records first; the per-plan '' rows
// must exist before the plan 0 sums so that (0, '') is summed too; hours are built from all
// quarter rows and days from hours, then stat_rooms from every stat_times row with a room.
const char *RebuildSql()
{
    // Category numbers follow Column; the CASE is CategoryOf.
    return "CREATE TEMP TABLE stat_source AS SELECT id, account_id, plan_id, room_id, wxid, nickname, reason, ctime,"
           " CASE WHEN is_trial = 1 THEN 5 WHEN mistaken = 1 THEN 6 WHEN kick_status = 2 THEN 4"
           " WHEN is_kick = 0 THEN 2 WHEN is_kick = 2 THEN 3 ELSE 1 END AS cat"
           " FROM violations WHERE kind <> 2;"
           "INSERT INTO stat_times (account_id, plan_id, room_id, span, phase, slot, reason, total, removed, warned,"
           " recorded, failed, trial, mistaken)"
           " SELECT account_id, plan_id, room_id, 0, (ctime / 900) % 96, ctime / 900, reason, COUNT(*), SUM(cat = 1),"
           " SUM(cat = 2), SUM(cat = 3), SUM(cat = 4), SUM(cat = 5), SUM(cat = 6)"
           " FROM stat_source GROUP BY account_id, plan_id, room_id, (ctime / 900) % 96, ctime / 900, reason;"
           // Every room, then every plan, from the quarters just made.
           "INSERT INTO stat_times SELECT account_id, plan_id, '', 0, phase, slot, reason, SUM(total), SUM(removed),"
           " SUM(warned), SUM(recorded), SUM(failed), SUM(trial), SUM(mistaken)"
           " FROM stat_times WHERE span = 0 AND plan_id <> 0 GROUP BY account_id, plan_id, phase, slot, reason;"
           "INSERT INTO stat_times SELECT account_id, 0, room_id, 0, phase, slot, reason, SUM(total), SUM(removed),"
           " SUM(warned), SUM(recorded), SUM(failed), SUM(trial), SUM(mistaken)"
           " FROM stat_times WHERE span = 0 AND plan_id <> 0 GROUP BY account_id, room_id, phase, slot, reason;"
           // Hours from quarters, days from hours.
           "INSERT INTO stat_times SELECT account_id, plan_id, room_id, 1, (slot / 4) % 24, slot / 4, reason, "
           "SUM(total),"
           " SUM(removed), SUM(warned), SUM(recorded), SUM(failed), SUM(trial), SUM(mistaken)"
           " FROM stat_times WHERE span = 0 GROUP BY account_id, plan_id, room_id, (slot / 4) % 24, slot / 4, reason;"
           "INSERT INTO stat_times SELECT account_id, plan_id, room_id, 2, 0, slot / 24, reason, SUM(total),"
           " SUM(removed), SUM(warned), SUM(recorded), SUM(failed), SUM(trial), SUM(mistaken)"
           " FROM stat_times WHERE span = 1 GROUP BY account_id, plan_id, room_id, slot / 24, reason;"
           "INSERT INTO stat_rooms (account_id, plan_id, span, slot, room_id, total)"
           " SELECT account_id, plan_id, span, slot, room_id, SUM(total) FROM stat_times"
           " WHERE room_id <> '' GROUP BY account_id, plan_id, span, slot, room_id;"
           // The member's nickname is that of the latest counted record that has one.
           "INSERT INTO stat_members (account_id, plan_id, room_id, wxid, nickname, count)"
           " SELECT account_id, plan_id, room_id, wxid, nickname, n FROM ("
           "  SELECT account_id, plan_id, room_id, wxid, nickname, COUNT(*) AS n,"
           "  MAX(CASE WHEN nickname <> '' THEN id ELSE 0 END)"
           "  FROM stat_source WHERE cat BETWEEN 1 AND 4 GROUP BY account_id, plan_id, room_id, wxid);"
           "INSERT INTO stat_members (account_id, plan_id, room_id, wxid, nickname, count)"
           " SELECT account_id, 0, room_id, wxid, nickname, n FROM ("
           "  SELECT account_id, room_id, wxid, nickname, COUNT(*) AS n, MAX(CASE WHEN nickname <> '' THEN id ELSE 0 "
           "END)"
           "  FROM stat_source WHERE cat BETWEEN 1 AND 4 GROUP BY account_id, room_id, wxid);"
           "INSERT INTO stat_member_days (account_id, plan_id, room_id, wxid, day, count)"
           " SELECT account_id, plan_id, room_id, wxid, ctime / 86400, COUNT(*) FROM stat_source"
           " WHERE cat BETWEEN 1 AND 4 GROUP BY account_id, plan_id, room_id, wxid, ctime / 86400;"
           "INSERT INTO stat_member_days (account_id, plan_id, room_id, wxid, day, count)"
           " SELECT account_id, 0, room_id, wxid, ctime / 86400, COUNT(*) FROM stat_source"
           " WHERE cat BETWEEN 1 AND 4 GROUP BY account_id, room_id, wxid, ctime / 86400;"
           "DROP TABLE stat_source;";
}

} // namespace StatsAggregates

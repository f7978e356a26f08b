/*
 * Builds one account's statistics reply from the summed aggregate tables, all read inside one
 * snapshot. Figures first checks the plan. A CFigureReader then turns the filter's local days into
 * a half-open UTC second range and fills three structures: local-day reason counts from stat_times
 * (ReadDays), room totals from stat_rooms (ReadRooms), and the best members from stat_members
 * (ReadTop). For a bounded range, ReadTop refines each member's count from stat_member_days and
 * violations. Each reader covers the range with the coarsest slots that fit whole and reads finer
 * slots only at the edges. An empty range skips every read, and the reply then holds zeros and
 * empty maps.
 */
#include "server/statsstore.h"

#include "server/planstore.h"
#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

using StatsAggregates::ColumnCount;

// Slot lengths in seconds. ReadDays and ReadRooms split the range at these boundaries.
constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;
constexpr qint64 kQuarter = 900;
// Beyond any stored time, in whole days.
constexpr qint64 kEndOfTime = (qint64(1) << 40) / kDay * kDay;
// Reason codes are 0-15 (the violation routes refuse others).
constexpr int kReasons = 16;
// Used both as the span column value and as an index into StatsAggregates::SpanSeconds, so the
// values must keep this order.
enum Span { SpanQuarter = 0, SpanHour = 1, SpanDay = 2 };

using Counts = std::array<qint64, ColumnCount>;
using ReasonCounts = std::array<Counts, kReasons>;

// Rounds up for any sign by negating a floor division, given that FloorDiv rounds down: ceilDiv(7,
// 4) = -FloorDiv(-7, 4) = 2, and ceilDiv(-7, 4) = -FloorDiv(7, 4) = -1.
qint64 ceilDiv(qint64 a, qint64 b)
{
    return -StatsAggregates::FloorDiv(-a, b);
}

// Adds every reason and column of source into target, or subtracts them with sign -1. ReadDays
// subtracts to get one part of a UTC day from the whole day and the other part.
void addInto(ReasonCounts *target, const ReasonCounts &source, int sign = 1)
{
    for (int r = 0; r < kReasons; ++r) {
        for (int c = 0; c < ColumnCount; ++c)
            (*target)[r][c] += sign * source[r][c];
    }
}

// Day 0 is 1970-01-01; negative days count back from it.
QString dateText(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
}

// A member in the top list.
struct TopMember
{
    QString wxid;
    QString roomId;
    QString nickname;
    qint64 count = 0;

    // Sorts higher counts first, then by wxid and room id ascending. This is the same order as
    // ReadTop's ORDER BY, so upper_bound keeps the best list sorted the way rows arrive.
    bool operator<(const TopMember &other) const
    {
        if (count != other.count)
            return count > other.count;
        if (wxid != other.wxid)
            return wxid < other.wxid;
        return roomId < other.roomId;
    }
};

// One route call: the filter turned into UTC seconds [begin, end), both on quarter hours.
class CFigureReader
{
public:
    // With tzMinutes 480, m_offset is 28800, so beginDay 100 starts at 100*86400-28800 UTC seconds
    // and endDay 100 ends at 101*86400-28800. An open begin becomes 0 and an open end becomes
    // kEndOfTime.
    CFigureReader(CDbConnection &db, qint64 accountId, const StatsFilter &filter)
        : m_db(db)
        , m_account(accountId)
        , m_filter(filter)
        , m_offset(qint64(filter.tzMinutes) * 60)
        , m_begin(filter.hasBegin ? filter.beginDay * kDay - m_offset : 0)
        , m_end(filter.hasEnd ? (filter.endDay + 1) * kDay - m_offset : kEndOfTime)
    {
    }

    // True when endDay lies before beginDay; Figures then reads nothing.
    bool IsEmpty() const { return m_end <= m_begin; }
    bool ReadDays(std::map<qint64, ReasonCounts> *days);
    bool ReadRooms(QMap<QString, qint64> *rooms);
    bool ReadTop(std::vector<TopMember> *top);

private:
    // stat_times rows of one span and phase within the UTC days [firstDay, lastDay], summed per UTC day.
    bool readTimes(int span, int phase, qint64 firstDay, qint64 lastDay, std::map<qint64, ReasonCounts> *perDay);
    bool readRoomSlots(int span, qint64 from, qint64 to, QMap<QString, qint64> *rooms);
    bool inRange(qint64 localDay) const
    {
        return (!m_filter.hasBegin || localDay >= m_filter.beginDay)
            && (!m_filter.hasEnd || localDay <= m_filter.endDay);
    }
    // Shifts by the offset before flooring, so seconds before local midnight of 1970-01-01 fall on
    // day -1 rather than rounding to 0.
    qint64 localDay(qint64 utcSeconds) const { return StatsAggregates::FloorDiv(utcSeconds + m_offset, kDay); }
    // The member's records in the range that are neither trial nor mistaken.
    qint64 memberCount(const TopMember &member, bool *ok);
    qint64 recordCount(const TopMember &member, qint64 from, qint64 to, bool *ok);

    CDbConnection &m_db;
    const qint64 m_account;
    // Held by reference, so the filter must outlive the reader, as it does inside Figures.
    const StatsFilter &m_filter;
    const qint64 m_offset;
    const qint64 m_begin;
    const qint64 m_end;
};

bool CFigureReader::readTimes(int span, int phase, qint64 firstDay, qint64 lastDay,
                              std::map<qint64, ReasonCounts> *perDay)
{
    // The slot range covers every slot of UTC days firstDay to lastDay. With 24 slots a day, days
    // 10 to 11 read slots 240 to 287. Each row is summed into day floor(slot / perDaySlots).
    const qint64 perDaySlots = kDay / StatsAggregates::SpanSeconds[span];
    CSqlQuery query(m_db,
                    "SELECT slot, reason, total, removed, warned, recorded, failed, trial, mistaken FROM stat_times"
                    " WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3 AND span = ?4 AND phase = ?5"
                    " AND slot BETWEEN ?6 AND ?7;");
    query.Bind(1, m_account)
        .Bind(2, m_filter.planId)
        .Bind(3, m_filter.roomId)
        .Bind(4, span)
        .Bind(5, phase)
        .Bind(6, firstDay * perDaySlots)
        .Bind(7, lastDay * perDaySlots + perDaySlots - 1);
    while (query.Next()) {
        const int reason = static_cast<int>(query.Int(1));
        // A reason outside 0-15 has no row in ReasonCounts and is skipped rather than indexed past
        // the array.
        if (reason < 0 || reason >= kReasons)
            continue;
        Counts &counts = (*perDay)[StatsAggregates::FloorDiv(query.Int(0), perDaySlots)][reason];
        // Columns are read from position 2 in the SELECT order total to mistaken, the same order
        // in which kColumnKeys in Figures names them.
        for (int c = 0; c < ColumnCount; ++c)
            counts[c] += query.Int(2 + c);
    }
    return !query.Failed();
}

bool CFigureReader::ReadDays(std::map<qint64, ReasonCounts> *days)
{
    // A local day is the tail of one UTC day and the head of the next, cut at the same time of
    // day. Whole UTC days come from day rows; the smaller of head and tail from hours and quarters.
    // Seconds into a UTC day at which local days begin.
    const qint64 cut = -m_offset - StatsAggregates::FloorDiv(-m_offset, kDay) * kDay;
    const qint64 firstDay = StatsAggregates::FloorDiv(m_begin, kDay);
    // Minus one because m_end is exclusive: a range ending exactly at midnight touches no part of
    // the next UTC day.
    const qint64 lastDay = StatsAggregates::FloorDiv(m_end - 1, kDay);
    std::map<qint64, ReasonCounts> whole;
    if (!readTimes(SpanDay, 0, firstDay, lastDay, &whole))
        return false;
    std::map<qint64, ReasonCounts> part;
    // The hours and quarters read either the head [0, cut), when it is at most half a day, or the
    // tail [cut, kDay). For UTC+8 the tail 16:00-24:00 takes 8 hour reads instead of 16.
    const bool readHead = cut <= kDay / 2;
    if (cut != 0) {
        std::vector<std::pair<int, int>> pieces; // span, phase
        if (readHead) {
            // Head: whole hours before cut, then the quarters of the last partial hour. A cut of
            // 12600 (03:30) reads hours 0-2 and quarters 12-13.
            for (qint64 h = 0; h < cut / kHour; ++h)
                pieces.emplace_back(SpanHour, int(h));
            for (qint64 q = cut / kHour * 4; q < cut / kQuarter; ++q)
                pieces.emplace_back(SpanQuarter, int(q));
        } else {
            // Tail: quarters up to the first whole hour at or after cut, then hours to midnight. A
            // cut of 72900 (20:15) reads quarters 81-83 and hours 21-23.
            const qint64 hour = ceilDiv(cut, kHour);
            for (qint64 q = cut / kQuarter; q < hour * 4; ++q)
                pieces.emplace_back(SpanQuarter, int(q));
            for (qint64 h = hour; h < 24; ++h)
                pieces.emplace_back(SpanHour, int(h));
        }
        for (const auto &piece : pieces) {
            if (!readTimes(piece.first, piece.second, firstDay, lastDay, &part))
                return false;
        }
    }
    // Only UTC days that have a day row are split. The head goes to the local day holding the last
    // second before cut, and the tail to the local day starting at cut. inRange drops the parts of
    // the edge UTC days that lie outside the filter.
    for (const auto &entry : whole) {
        const qint64 dayStart = entry.first * kDay;
        // With cut 0, each UTC day is exactly one local day.
        if (cut == 0) {
            if (inRange(localDay(dayStart)))
                addInto(&(*days)[localDay(dayStart)], entry.second);
            continue;
        }
        ReasonCounts head{};
        const auto found = part.find(entry.first);
        if (found != part.end())
            head = found->second;
        // Here part held the tail, so head becomes the whole day minus that tail, and the next
        // lines derive the tail back from the whole day.
        if (!readHead) {
            ReasonCounts tail = head;
            head = entry.second;
            addInto(&head, tail, -1);
        }
        ReasonCounts tail = entry.second;
        addInto(&tail, head, -1);
        if (inRange(localDay(dayStart + cut - 1)))
            addInto(&(*days)[localDay(dayStart + cut - 1)], head);
        if (inRange(localDay(dayStart + cut)))
            addInto(&(*days)[localDay(dayStart + cut)], tail);
    }
    return true;
}

bool CFigureReader::readRoomSlots(int span, qint64 from, qint64 to, QMap<QString, qint64> *rooms)
{
    // ReadRooms produces empty slot ranges whenever the range starts or ends on a whole hour or
    // day; those need no query.
    if (from >= to)
        return true;
    const bool oneRoom = !m_filter.roomId.isEmpty();
    CSqlQuery query(m_db,
                    oneRoom ? "SELECT room_id, total FROM stat_rooms WHERE account_id = ?1 AND plan_id = ?2"
                              " AND span = ?3 AND slot >= ?4 AND slot < ?5 AND room_id = ?6;"
                            : "SELECT room_id, total FROM stat_rooms WHERE account_id = ?1 AND plan_id = ?2"
                              " AND span = ?3 AND slot >= ?4 AND slot < ?5;");
    query.Bind(1, m_account).Bind(2, m_filter.planId).Bind(3, span).Bind(4, from).Bind(5, to);
    if (oneRoom)
        query.Bind(6, m_filter.roomId);
    // Several slots of one room add up under its id.
    while (query.Next())
        (*rooms)[query.Text(0)] += query.Int(1);
    return !query.Failed();
}

bool CFigureReader::ReadRooms(QMap<QString, qint64> *rooms)
{
    // The range as quarters up to the first whole hour, hours up to the first whole day, days,
    // then hours and quarters again.
    const qint64 q0 = m_begin / kQuarter;
    const qint64 q1 = m_end / kQuarter;
    // For UTC+8 and beginDay 101, m_begin = 100*86400+57600, so q0 = 9664, h0 = 2416 and d0 =
    // ceilDiv(2416, 24) = 101. Hour slots 2416-2423 then cover 16:00-24:00 of UTC day 100, and day
    // slots start at 101.
    const qint64 h0 = ceilDiv(q0, 4);
    const qint64 h1 = StatsAggregates::FloorDiv(q1, 4);
    // No whole hour lies inside the range, so quarter slots alone cover it.
    if (h0 >= h1)
        return readRoomSlots(SpanQuarter, q0, q1, rooms);
    if (!readRoomSlots(SpanQuarter, q0, h0 * 4, rooms) || !readRoomSlots(SpanQuarter, h1 * 4, q1, rooms))
        return false;
    const qint64 d0 = ceilDiv(h0, 24);
    const qint64 d1 = StatsAggregates::FloorDiv(h1, 24);
    // No whole day lies between the whole hours, so hour slots cover the middle.
    if (d0 >= d1)
        return readRoomSlots(SpanHour, h0, h1, rooms);
    return readRoomSlots(SpanHour, h0, d0 * 24, rooms) && readRoomSlots(SpanHour, d1 * 24, h1, rooms)
        && readRoomSlots(SpanDay, d0, d1, rooms);
}

// From 16:00 UTC of day 100 to 16:00 UTC of day 103: firstDay is 101 and endDay is 103. Days
// 101-102 count whole, day 100 falls into before and day 103 into after, and each edge's sum only
// decides whether its records are counted.
qint64 CFigureReader::memberCount(const TopMember &member, bool *ok)
{
    // Whole UTC days [firstDay, endDay) from the member's day counts; the ragged ends from the
    // records, and only when the member has any on those days.
    const qint64 firstDay = ceilDiv(m_begin, kDay);
    const qint64 endDay = StatsAggregates::FloorDiv(m_end, kDay);
    // The range holds no whole UTC day, so the records are counted directly.
    if (firstDay >= endDay)
        return recordCount(member, m_begin, m_end, ok);
    CSqlQuery query(m_db,
                    "SELECT SUM(CASE WHEN day >= ?5 AND day < ?6 THEN count ELSE 0 END),"
                    " SUM(CASE WHEN day < ?5 THEN count ELSE 0 END), SUM(CASE WHEN day >= ?6 THEN count ELSE 0 END)"
                    " FROM stat_member_days WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3 AND wxid = ?4"
                    " AND day >= ?7 AND day <= ?8;");
    query.Bind(1, m_account)
        .Bind(2, m_filter.planId)
        .Bind(3, member.roomId)
        .Bind(4, member.wxid)
        .Bind(5, firstDay)
        .Bind(6, endDay)
        .Bind(7, StatsAggregates::FloorDiv(m_begin, kDay))
        .Bind(8, StatsAggregates::FloorDiv(m_end - 1, kDay));
    qint64 whole = 0;
    qint64 before = 0;
    qint64 after = 0;
    if (query.Next()) {
        whole = query.Int(0);
        before = query.Int(1);
        after = query.Int(2);
    }
    *ok = !query.Failed();
    qint64 count = whole;
    // Each later query runs only while *ok holds. A failed first recordCount is therefore never
    // followed, or overwritten, by a successful second one.
    if (*ok && before > 0)
        count += recordCount(member, m_begin, firstDay * kDay, ok);
    if (*ok && after > 0)
        count += recordCount(member, endDay * kDay, m_end, ok);
    return count;
}

// Counts the member's violations rows in [from, to), leaving out kind 2, trial and mistaken rows.
// planId 0 counts rows of every plan. An empty range returns 0 with *ok true.
qint64 CFigureReader::recordCount(const TopMember &member, qint64 from, qint64 to, bool *ok)
{
    *ok = true;
    if (from >= to)
        return 0;
    const bool onePlan = m_filter.planId != 0;
    CSqlQuery query(m_db,
                    onePlan ? "SELECT COUNT(*) FROM violations WHERE account_id = ?1 AND room_id = ?2 AND wxid = ?3"
                              " AND ctime >= ?4 AND ctime < ?5 AND kind <> 2 AND is_trial = 0 AND mistaken = 0"
                              " AND plan_id = ?6;"
                            : "SELECT COUNT(*) FROM violations WHERE account_id = ?1 AND room_id = ?2 AND wxid = ?3"
                              " AND ctime >= ?4 AND ctime < ?5 AND kind <> 2 AND is_trial = 0 AND mistaken = 0;");
    query.Bind(1, m_account).Bind(2, member.roomId).Bind(3, member.wxid).Bind(4, from).Bind(5, to);
    if (onePlan)
        query.Bind(6, m_filter.planId);
    const qint64 count = query.Next() ? query.Int(0) : 0;
    *ok = !query.Failed();
    return count;
}

bool CFigureReader::ReadTop(std::vector<TopMember> *top)
{
    const bool oneRoom = !m_filter.roomId.isEmpty();
    // One room: its members by the primary key (the count's index would walk every member).
    CSqlQuery query(m_db,
                    oneRoom ? "SELECT wxid, room_id, nickname, count FROM stat_members WHERE account_id = ?1"
                              " AND plan_id = ?2 AND room_id = ?3 AND +count > 0 ORDER BY -count, wxid, room_id;"
                            : "SELECT wxid, room_id, nickname, count FROM stat_members WHERE account_id = ?1"
                              " AND plan_id = ?2 AND count > 0 ORDER BY count DESC, wxid, room_id;");
    query.Bind(1, m_account).Bind(2, m_filter.planId);
    if (oneRoom)
        query.Bind(3, m_filter.roomId);
    // Without bounds, the stored counts are the answer and arrive already in TopMember order, so
    // the first top rows are taken as they stand.
    const bool allTime = !m_filter.hasBegin && !m_filter.hasEnd;
    const size_t wanted = size_t(m_filter.top);
    std::vector<TopMember> best;
    while (query.Next()) {
        // The break compares with strict >: a later member that could tie the last of the best is
        // still read, and operator< settles the tie by wxid and room id.
        TopMember member{query.Text(0), query.Text(1), query.Text(2), query.Int(3)};
        // A member's count over all time bounds its count in the range: once the last of the
        // best has more in the range than the next member has at all, no later member can enter.
        if (best.size() == wanted && (allTime || best.back().count > member.count))
            break;
        if (!allTime) {
            bool ok = false;
            // For a bounded range, the all-time count is replaced by the range count, and members
            // with none in the range are left out.
            member.count = memberCount(member, &ok);
            if (!ok)
                return false;
            if (member.count == 0)
                continue;
        }
        // upper_bound places the member after its equals, keeping best sorted. Once there are more
        // than top entries, the worst one is dropped.
        best.insert(std::upper_bound(best.begin(), best.end(), member), member);
        if (best.size() > wanted)
            best.pop_back();
    }
    // Checked after the loop as well, since a Next that returns false may mark an error rather
    // than the last row.
    if (query.Failed())
        return false;
    *top = best;
    return true;
}

} // namespace

StoreResult CStatsStore::Figures(qint64 accountId, const StatsFilter &filter, QJsonObject *figures)
{
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    // The figures come from several tables: one snapshot, whatever other servers write meanwhile.
    const CDbReadSnapshot snapshot(*db);
    if (!snapshot.IsActive())
        return StoreResult::DbError();
    if (filter.planId != 0) {
        bool ok = false;
        // ok tells a plan this account does not own (NotFound) from a failed query (DbError).
        if (!CPlanStore::Owns(*db, accountId, filter.planId, &ok))
            return ok ? StoreResult::Fail(StoreResult::NotFound, QStringLiteral("计划不存在")) : StoreResult::DbError();
    }
    CFigureReader reader(*db, accountId, filter);
    std::map<qint64, ReasonCounts> days;
    QMap<QString, qint64> rooms;
    std::vector<TopMember> top;
    // An empty range skips all reads, and every figure below comes out zero or empty.
    if (!reader.IsEmpty() && (!reader.ReadDays(&days) || !reader.ReadRooms(&rooms) || !reader.ReadTop(&top)))
        return StoreResult::DbError();

    using namespace StatsAggregates;
    // Each index k reads both a column of the counts and its key here, so this order must match
    // the SELECT order in readTimes.
    static const QString kColumnKeys[ColumnCount]
        = {QStringLiteral("total"),  QStringLiteral("removed"), QStringLiteral("warned"),  QStringLiteral("recorded"),
           QStringLiteral("failed"), QStringLiteral("trial"),   QStringLiteral("mistaken")};
    Counts totals{};
    std::array<qint64, kReasons> byReason{};
    std::array<qint64, kReasons> trialByReason{};
    QJsonObject byDay;
    QJsonArray dayList;
    for (const auto &entry : days) {
        Counts dayTotals{};
        QJsonObject dayReasons;
        for (int r = 0; r < kReasons; ++r) {
            const Counts &c = entry.second[r];
            for (int k = 0; k < ColumnCount; ++k)
                dayTotals[k] += c[k];
            byReason[r] += c[Total];
            trialByReason[r] += c[Trial];
            // A day's per-reason figure adds only the four outcome columns. The range's by_reason
            // uses the total column instead.
            const qint64 counted = c[Removed] + c[Warned] + c[Recorded] + c[Failed];
            if (counted > 0)
                dayReasons.insert(QString::number(r), double(counted));
        }
        // Days whose total is zero are left out of by_day, days and totals. Their reason sums were
        // added before this check.
        if (dayTotals[Total] == 0)
            continue;
        for (int k = 0; k < ColumnCount; ++k)
            totals[k] += dayTotals[k];
        const QString date = dateText(entry.first);
        byDay.insert(date, double(dayTotals[Total]));
        QJsonObject day{{QStringLiteral("date"), date}, {QStringLiteral("by_reason"), dayReasons}};
        // Starts at Removed, so the day entry carries every column except total, which by_day
        // holds under the same date.
        for (int k = Removed; k < ColumnCount; ++k)
            day.insert(kColumnKeys[k], double(dayTotals[k]));
        dayList.append(day);
    }
    QJsonObject reasons;
    QJsonObject trialReasons;
    for (int r = 0; r < kReasons; ++r) {
        if (byReason[r] > 0)
            reasons.insert(QString::number(r), double(byReason[r]));
        if (trialByReason[r] > 0)
            trialReasons.insert(QString::number(r), double(trialByReason[r]));
    }
    QJsonObject roomCounts;
    for (auto it = rooms.cbegin(); it != rooms.cend(); ++it) {
        // Rooms whose sum is not positive are left out of by_room.
        if (it.value() > 0)
            roomCounts.insert(it.key(), double(it.value()));
    }
    QJsonArray members;
    for (const TopMember &member : top) {
        members.append(QJsonObject{{QStringLiteral("wxid"), member.wxid},
                                   {QStringLiteral("room_id"), member.roomId},
                                   {QStringLiteral("nickname"), member.nickname},
                                   {QStringLiteral("count"), double(member.count)}});
    }
    QJsonObject out;
    for (int k = 0; k < ColumnCount; ++k)
        out.insert(kColumnKeys[k], double(totals[k]));
    out.insert(QStringLiteral("by_reason"), reasons);
    out.insert(QStringLiteral("by_room"), roomCounts);
    out.insert(QStringLiteral("by_day"), byDay);
    out.insert(QStringLiteral("top_members"), members);
    out.insert(QStringLiteral("days"), dayList);
    out.insert(QStringLiteral("trial_by_reason"), trialReasons);
    *figures = out;
    return StoreResult::Success();
}

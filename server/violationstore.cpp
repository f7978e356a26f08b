/*
 * Keeps each account's history of violations, relation punishments and removal reports in the
 * violations table, and reads it back. The three write paths (Add, AddRelation, AddKicks) each run
 * inside m_db.Write for the account. Each one works out the plan or plans and the member's counted
 * times, then hands every row to Insert. Insert trims nickname and evidence, stores the row, and
 * then updates StatsAggregates (non-kick rows only) and MemberSummaries. The readers take a read
 * lease and build their SELECT from ViolationRows::Columns, which ViolationRows::Read decodes by
 * position. MarkMistaken flags a member's rows, undoes them in the aggregates and recomputes the
 * summary of each plan it touched.
 */
#include "server/violationstore.h"

#include "server/membersummary.h"
#include "server/planrules.h"
#include "server/planstore.h"
#include "server/serverclock.h"
#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

// Kick status that ReportsRemoval treats as a removal that did not take place, for kick reports
// and for violations that asked for a kick alike.
constexpr int kFailedKick = 2;

// Result every plan-scoped method returns when CPlanStore::Owns answers no with ok set; if ok is
// false the lookup itself failed and DbError is returned instead.
StoreResult UnknownPlan()
{
    return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("计划不存在"));
}

// Violations of the member in the room under the plan that count toward warnings: never trial
// verdicts nor mistaken ones, and with a window only those stored at or after `since` (0: all).
int CountedTimes(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid, bool *ok,
                 qint64 since = 0)
{
    // "kind <> 2" leaves out Kick rows. Relation rows are stored with is_count 0, so in practice
    // only counted, non-trial, not-mistaken violations are summed. With since 0 the ctime filter
    // keeps every row.
    CSqlQuery query(db,
                    "SELECT COUNT(*) FROM violations WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3"
                    " AND wxid = ?4 AND kind <> 2 AND is_count = 1 AND is_trial = 0 AND mistaken = 0 AND ctime >= ?5;");
    query.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Bind(4, wxid).Bind(5, since);
    // No row yields 0; the count comes back even when the query failed, so callers must test *ok
    // before using it.
    const int count = query.Next() ? static_cast<int>(query.Int(0)) : 0;
    *ok = !query.Failed();
    return count;
}

// The first `max` characters (code points) of the text.
QString cutText(const QString &text, int max)
{
    // size() counts UTF-16 units, never fewer than code points, so a text within max units is
    // already within max characters.
    if (text.size() <= max)
        return text;
    int end = 0;
    // Each step takes one code point: two units for a high surrogate followed by another unit,
    // otherwise one. Example: max 2 and "a😀b" moves end 0→1→3, keeping "a😀".
    for (int chars = 0; end < text.size() && chars < max; ++chars)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

QByteArray compact(const QJsonObject &object)
{
    // Size measure for MaxEvidenceBytes: UTF-8 bytes of the compact JSON text, escapes included.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Shortens the longest texts until the compact form fits; counts and codes stay whole.
QJsonObject cutEvidence(QJsonObject evidence, int maxBytes)
{
    // The size is measured again after every trim, so one pass may shorten a text too little and
    // the next pass will pick the longest text again.
    for (int size = compact(evidence).size(); size > maxBytes; size = compact(evidence).size()) {
        QString longestKey;
        int longestBytes = -1;
        for (auto it = evidence.begin(); it != evidence.end(); ++it) {
            // Non-string values score -1 and are never chosen; on equal byte counts the first key
            // met is kept.
            const int bytes = it.value().isString() ? it.value().toString().toUtf8().size() : -1;
            if (bytes > longestBytes) {
                longestBytes = bytes;
                longestKey = it.key();
            }
        }
        // All strings are empty or there are none, yet the object is still too big. The whole
        // evidence is dropped, and Insert then stores no evidence text.
        if (longestBytes <= 0) {
            // Nothing left to shorten (no client sends that much besides texts): give up the rest.
            return {};
        }
        // Characters come off the end of the longest text until their bytes in the compact form
        // (UTF-8, escapes included) cover the overflow.
        const QString text = evidence.value(longestKey).toString();
        int end = text.size();
        for (int removed = 0; end > 0 && removed < size - maxBytes;) {
            const bool pair = end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate();
            const ushort unit = text.at(end - 1).unicode();
            if (pair)
                removed += 4;
            else if (unit < 0x20)
                removed += 6;
            else if (unit == '"' || unit == '\\')
                removed += 2;
            else
                removed += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            // A surrogate pair is always removed as a whole, so the shortened text never ends in
            // half a pair.
            end -= pair ? 2 : 1;
        }
        evidence.insert(longestKey, text.left(end));
    }
    return evidence;
}

// The bytes a row's texts take in a reply, about.
qint64 textBytes(const ViolationRow &row)
{
    // Rough allowance per record for field names, numbers and punctuation, on top of the texts.
    constexpr int kFixedBytes = 320; // keys, numbers and quotes of one record
    qint64 bytes = kFixedBytes;
    // Each UTF-16 unit is charged 3 bytes, the UTF-8 maximum for one unit; a surrogate pair is
    // charged 6 against its real 4, so the estimate does not fall short.
    for (const QString *text : {&row.planName, &row.roomId, &row.member.wxid, &row.member.nickname,
                                &row.member.inviteWxid, &row.member.inviteNickname, &row.member.inviteHeadimgurl,
                                &row.parentWxid})
        bytes += text->size() * 3;
    // Evidence is charged its compact JSON size, which is what a reply carries.
    return bytes + (row.evidence.isEmpty() ? 0 : compact(row.evidence).size());
}

// The row is taken by value so trimming never changes the caller's copy. The id is written only
// when a pointer is given, and any false return is turned into DbError by the callers.
bool Insert(CDbConnection &db, qint64 accountId, ViolationRow row, qint64 *id)
{
    // Lengths are bounded where rows are stored, so no reply grows with what one client sent.
    row.member.nickname = cutText(row.member.nickname, CViolationStore::MaxNameLength);
    row.member.inviteNickname = cutText(row.member.inviteNickname, CViolationStore::MaxNameLength);
    row.evidence = cutEvidence(row.evidence, CViolationStore::MaxEvidenceBytes);
    CSqlQuery insert(db,
                     "INSERT INTO violations (account_id, plan_id, room_id, wxid, nickname, kind, reason, is_kick,"
                     " is_count, kick_status, times, parent_wxid, invite_wxid, invite_nickname, invite_headimgurl,"
                     " ctime, evidence, is_trial, would_punish, is_black)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,"
                     " ?20) RETURNING id;");
    // Positions ?1 to ?20 follow the column list above. Empty evidence binds a null QString rather
    // than "{}".
    insert.Bind(1, accountId).Bind(2, row.planId).Bind(3, row.roomId).Bind(4, row.member.wxid)
        .Bind(5, row.member.nickname).Bind(6, static_cast<int>(row.kind)).Bind(7, row.reason)
        .Bind(8, row.isKick).Bind(9, row.isCount).Bind(10, row.kickStatus).Bind(11, row.times)
        .Bind(12, row.parentWxid).Bind(13, row.member.inviteWxid).Bind(14, row.member.inviteNickname)
        .Bind(15, row.member.inviteHeadimgurl).Bind(16, row.ctime)
        .Bind(17, row.evidence.isEmpty() ? QString()
                                         : QString::fromUtf8(QJsonDocument(row.evidence).toJson(QJsonDocument::Compact)))
        .Bind(18, row.isTrial).Bind(19, row.wouldPunish).Bind(20, row.isBlack);
    // ExecReturning fills row.id before the aggregates see the row, so they receive the stored id.
    if (!insert.ExecReturning(&row.id))
        return false;
    if (id)
        *id = row.id;
    // Kick rows skip StatsAggregates, but every row, kicks included, is passed to MemberSummaries.
    if (row.IsViolation() && !StatsAggregates::AddRecord(db, accountId, row))
        return false;
    return MemberSummaries::AddRecord(db, accountId, row);
}

// Plans under which a removal in this room is kept: those listing the room, and those holding
// violations of the member there.
bool PlansForRoom(CDbConnection &db, qint64 accountId, const QString &roomId, const QString &wxid, QList<qint64> *plans)
{
    // Plans that list the room come first in ascending id, then plans the member already has
    // non-kick rows under. Example: plans 3 and 5 list the room and the member has violations
    // under 5 and 7, giving [3, 5, 7].
    QList<qint64> out;
    {
        // The inner scope ends this statement before the second one is prepared on the same
        // connection.
        CSqlQuery query(db, "SELECT id, room_wxids FROM plans WHERE account_id = ?1 ORDER BY id;");
        query.Bind(1, accountId);
        while (query.Next()) {
            if (CPlanRules::SplitRooms(query.Text(1)).contains(roomId))
                out.append(query.Int(0));
        }
        if (query.Failed())
            return false;
    }
    CSqlQuery query(db,
                    "SELECT DISTINCT plan_id FROM violations WHERE account_id = ?1 AND room_id = ?2 AND wxid = ?3"
                    " AND kind <> 2 ORDER BY plan_id;");
    query.Bind(1, accountId).Bind(2, roomId).Bind(3, wxid);
    while (query.Next()) {
        // contains() keeps a plan that matches both ways from being listed twice.
        if (!out.contains(query.Int(0)))
            out.append(query.Int(0));
    }
    if (query.Failed())
        return false;
    *plans = out;
    return true;
}

} // namespace

namespace ViolationRows {

QByteArray Columns(const char *planName)
{
    // 22 columns in the fixed order Read expects. The plan name goes third as a caller-chosen
    // expression: a subquery, a join column or an empty literal.
    return QByteArray("v.id, v.plan_id, ") + planName
        + ", v.room_id, v.wxid, v.nickname, v.kind, v.reason, v.is_kick, v.is_count,"
          " v.kick_status, v.times, v.parent_wxid, v.invite_wxid, v.invite_nickname, v.invite_headimgurl, v.ctime,"
          " v.evidence, v.is_trial, v.would_punish, v.is_black, v.mistaken";
}

ViolationRow Read(const CSqlQuery &query, int first)
{
    // first lets a caller put other columns ahead of these; the lambda narrows the 64-bit column
    // values to int.
    const auto integer = [&](int column) { return static_cast<int>(query.Int(first + column)); };
    ViolationRow row;
    row.id = query.Int(first);
    row.planId = query.Int(first + 1);
    row.planName = query.Text(first + 2);
    row.roomId = query.Text(first + 3);
    row.member.wxid = query.Text(first + 4);
    row.member.nickname = query.Text(first + 5);
    row.kind = static_cast<ViolationKind>(integer(6));
    row.reason = integer(7);
    row.isKick = integer(8);
    row.isCount = integer(9);
    row.kickStatus = integer(10);
    row.times = integer(11);
    row.parentWxid = query.Text(first + 12);
    row.member.inviteWxid = query.Text(first + 13);
    row.member.inviteNickname = query.Text(first + 14);
    row.member.inviteHeadimgurl = query.Text(first + 15);
    row.ctime = query.Int(first + 16);
    const QString evidence = query.Text(first + 17);
    // An empty column leaves evidence empty; text that does not parse as a JSON object also gives
    // an empty object.
    if (!evidence.isEmpty())
        row.evidence = QJsonDocument::fromJson(evidence.toUtf8()).object();
    row.isTrial = integer(18);
    row.wouldPunish = integer(19);
    row.isBlack = integer(20);
    row.mistaken = integer(21);
    return row;
}

} // namespace ViolationRows

// A Kick row is a removal unless its status is the failed one. Any other row is one only when it
// asked for a kick (isKick 1) and the kick did not fail.
bool ViolationRow::ReportsRemoval() const
{
    if (kind == ViolationKind::Kick)
        return kickStatus != kFailedKick;
    return isKick == 1 && kickStatus != kFailedKick;
}

// currentTimes is the member's counted total including this row when it counts. Example:
// warningDays 7, two counted rows in the last 7 days and isCount 1 give times 3, stored and
// returned. A trial row stores and returns the prior count unchanged.
StoreResult CViolationStore::Add(qint64 accountId, const ViolationInput &input, qint64 *id, int *currentTimes)
{
    // Counting and storing under the account's lock: no other write of the account comes between.
    return m_db.Write(accountId, [&](CDbConnection &db) -> StoreResult {
        bool ok = false;
        if (!CPlanStore::Owns(db, accountId, input.planId, &ok))
            return ok ? UnknownPlan() : StoreResult::DbError();
        const qint64 now = CServerClock::Now();
        // 86400 seconds per day moves the window start back from now; warningDays 0 or less counts
        // the whole history.
        const qint64 since = input.warningDays > 0 ? now - qint64(input.warningDays) * 86400 : 0;
        int times = CountedTimes(db, accountId, input.planId, input.roomId, input.member.wxid, &ok, since);
        if (!ok)
            return StoreResult::DbError();
        // A trial verdict is kept but never counts toward warnings.
        const int isCount = input.isTrial == 1 ? 0 : input.isCount;
        if (isCount == 1)
            ++times;
        ViolationRow row;
        row.planId = input.planId;
        row.roomId = input.roomId;
        row.member = input.member;
        row.kind = ViolationKind::Violation;
        row.reason = input.reason;
        row.isKick = input.isKick;
        row.isCount = isCount;
        row.kickStatus = input.kickStatus;
        row.times = times;
        row.ctime = now;
        row.evidence = input.evidence;
        // isTrial is reduced to 0 or 1, and wouldPunish is kept only on trial rows.
        row.isTrial = input.isTrial == 1 ? 1 : 0;
        row.wouldPunish = row.isTrial ? input.wouldPunish : 0;
        row.isBlack = input.isBlack;
        if (!Insert(db, accountId, row, id))
            return StoreResult::DbError();
        *currentTimes = times;
        return StoreResult::Success();
    });
}

// One Relation row per member, all sharing one timestamp. Each row records the member's all-time
// counted total with no window, and since its isCount stays 0 the row adds nothing to later
// counts. An empty member list succeeds with nothing stored.
StoreResult CViolationStore::AddRelation(qint64 accountId, qint64 planId, const QString &roomId,
                                         const QString &parentWxid, const QList<MemberRef> &members, int isKick,
                                         int kickStatus)
{
    // Counting and storing under the account's lock: no other write of the account comes between.
    return m_db.Write(accountId, [&](CDbConnection &db) -> StoreResult {
        bool ok = false;
        if (!CPlanStore::Owns(db, accountId, planId, &ok))
            return ok ? UnknownPlan() : StoreResult::DbError();
        const qint64 now = CServerClock::Now();
        for (const MemberRef &member : members) {
            ViolationRow row;
            row.planId = planId;
            row.roomId = roomId;
            row.member = member;
            row.kind = ViolationKind::Relation;
            row.reason = RelationReason;
            row.isKick = isKick;
            row.kickStatus = kickStatus;
            row.parentWxid = parentWxid;
            row.ctime = now;
            row.times = CountedTimes(db, accountId, planId, roomId, member.wxid, &ok);
            if (!ok || !Insert(db, accountId, row, nullptr))
                return StoreResult::DbError();
        }
        return StoreResult::Success();
    });
}

// No ownership check is made here, because the plans come from PlansForRoom. Every member of every
// report gets one Kick row per matching plan, with times and isBlack copied from the report.
StoreResult CViolationStore::AddKicks(qint64 accountId, const QList<KickReport> &reports, int reason)
{
    // Counting and storing under the account's lock: no other write of the account comes between.
    return m_db.Write(accountId, [&](CDbConnection &db) -> StoreResult {
        const qint64 now = CServerClock::Now();
        for (const KickReport &report : reports) {
            for (const MemberRef &member : report.members) {
                QList<qint64> plans;
                if (!PlansForRoom(db, accountId, report.roomId, member.wxid, &plans))
                    return StoreResult::DbError();
                // A room in no plan still keeps the report, under no plan.
                if (plans.isEmpty())
                    plans.append(0);
                for (const qint64 planId : plans) {
                    ViolationRow row;
                    row.planId = planId;
                    row.roomId = report.roomId;
                    row.member = member;
                    row.kind = ViolationKind::Kick;
                    row.reason = reason;
                    row.isKick = 1;
                    row.kickStatus = report.kickStatus;
                    row.times = report.times;
                    row.isBlack = report.isBlack;
                    row.ctime = now;
                    if (!Insert(db, accountId, row, nullptr))
                        return StoreResult::DbError();
                }
            }
        }
        return StoreResult::Success();
    });
}

// The statement gets only the filters and placeholders that are used. With maxRows the newest rows
// are fetched in descending order and then reversed. Example: ids 1 to 10 and maxRows 3 fetch 10,
// 9, 8 and return 8, 9, 10.
StoreResult CViolationStore::Rows(qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid,
                                  QList<ViolationRow> *rows, int maxRows)
{
    // A lease that cannot be had gives DbError before any ownership check.
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    bool ok = false;
    if (!CPlanStore::Owns(*db, accountId, planId, &ok))
        return ok ? UnknownPlan() : StoreResult::DbError();
    // Filters that are not asked for stay out of the statement, so the member index narrows
    // by room and member ("?3 = '' OR room_id = ?3" would scan the whole plan).
    // One plan: its name is looked up once, not joined to every row.
    QByteArray sql = "SELECT " + ViolationRows::Columns("COALESCE((SELECT name FROM plans WHERE id = ?2), '')")
        + " FROM violations v WHERE v.account_id = ?1 AND v.plan_id = ?2";
    if (!roomId.isEmpty())
        sql += " AND v.room_id = ?3";
    if (!wxid.isEmpty())
        sql += " AND v.wxid = ?4";
    sql += maxRows > 0 ? " ORDER BY v.id DESC LIMIT ?5;" : " ORDER BY v.id;";
    CSqlQuery query(*db, sql.constData());
    query.Bind(1, accountId).Bind(2, planId);
    if (!roomId.isEmpty())
        query.Bind(3, roomId);
    if (!wxid.isEmpty())
        query.Bind(4, wxid);
    if (maxRows > 0)
        query.Bind(5, qint64(maxRows));
    QList<ViolationRow> out;
    while (query.Next())
        out.append(ViolationRows::Read(query));
    if (query.Failed())
        return StoreResult::DbError();
    if (maxRows > 0)
        std::reverse(out.begin(), out.end());
    *rows = out;
    return StoreResult::Success();
}

// Checks ownership first, so a plan of another account answers NotFound; the paging and filtering
// happen in MemberSummaries::Page.
StoreResult CViolationStore::Summaries(qint64 accountId, qint64 planId, const ViolationListQuery &query,
                                       QList<MemberSummary> *page, int *total)
{
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    bool ok = false;
    if (!CPlanStore::Owns(*db, accountId, planId, &ok))
        return ok ? UnknownPlan() : StoreResult::DbError();
    if (!MemberSummaries::Page(*db, accountId, planId, query, page, total))
        return StoreResult::DbError();
    return StoreResult::Success();
}

// Pages through the account's history by id: the caller passes the last id it got as afterId. No
// plan check is made, and the LEFT JOIN gives an empty name for plan 0 or a missing plan.
StoreResult CViolationStore::AllViolations(qint64 accountId, qint64 afterId, int limit, qint64 byteBudget,
                                           QList<ViolationRow> *rows, bool *more)
{
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    const QByteArray sql = "SELECT " + ViolationRows::Columns("COALESCE(p.name, '')")
        + " FROM violations v LEFT JOIN plans p ON p.id = v.plan_id"
          " WHERE v.account_id = ?1 AND v.kind <> 2 AND v.id > ?2 ORDER BY v.id LIMIT ?3;";
    CSqlQuery query(*db, sql.constData());
    query.Bind(1, accountId).Bind(2, afterId).Bind(3, limit);
    QList<ViolationRow> out;
    qint64 bytes = 0;
    bool cut = false;
    while (query.Next()) {
        const ViolationRow row = ViolationRows::Read(query);
        bytes += textBytes(row);
        // The first row is always taken even past the budget, so each call makes progress.
        // Example: budget 1000 and rows of about 400 each add up to 400, 800, 1200 and stop after
        // two, with more true.
        if (!out.isEmpty() && bytes > byteBudget) {
            cut = true;
            break;
        }
        out.append(row);
    }
    if (query.Failed())
        return StoreResult::DbError();
    *rows = out;
    *more = cut || out.size() == limit;
    return StoreResult::Success();
}

// Covers every plan, and every non-kick row of the member in the room. With none, it answers
// NotFound even if kick reports exist.
StoreResult CViolationStore::MarkMistaken(qint64 accountId, const QString &roomId, const QString &wxid, int *marked,
                                          bool *isBlack)
{
    // Counting and storing under the account's lock: no other write of the account comes between.
    return m_db.Write(accountId, [&](CDbConnection &db) -> StoreResult {
        QList<ViolationRow> rows;
        {
            // The plan name is not needed here, so an empty literal fills its column.
            const QByteArray sql = "SELECT " + ViolationRows::Columns("''")
                + " FROM violations v WHERE v.account_id = ?1 AND v.room_id = ?2 AND v.wxid = ?3 AND v.kind <> 2"
                  " ORDER BY v.id;";
            CSqlQuery query(db, sql.constData());
            query.Bind(1, accountId).Bind(2, roomId).Bind(3, wxid);
            while (query.Next())
                rows.append(ViolationRows::Read(query));
            if (query.Failed())
                return StoreResult::DbError();
        }
        if (rows.isEmpty())
            return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("违规记录不存在"));
        int count = 0;
        bool black = false;
        QList<qint64> plans;
        for (const ViolationRow &row : qAsConst(rows)) {
            // Checked before the mistaken skip, so rows already marked still count toward isBlack.
            black = black || row.isBlack == 1;
            if (row.mistaken == 1)
                continue;
            CSqlQuery update(db, "UPDATE violations SET mistaken = 1 WHERE id = ?1;");
            update.Bind(1, row.id);
            // Only rows not yet mistaken are updated and taken out of the aggregates, so a
            // repeated call marks 0 and changes no totals.
            if (!update.Exec() || !StatsAggregates::MarkMistaken(db, accountId, row))
                return StoreResult::DbError();
            if (!plans.contains(row.planId))
                plans.append(row.planId);
            ++count;
        }
        // Each plan touched is recomputed once, after all of its rows are marked, so the summary
        // sees every change together.
        for (const qint64 planId : qAsConst(plans)) {
            if (!MemberSummaries::Recompute(db, accountId, planId, roomId, wxid))
                return StoreResult::DbError();
        }
        if (!black) {
            // A removal after warnings is reported apart from its violation: the report tells the blacklisting.
            CSqlQuery reports(db, "SELECT 1 FROM violations WHERE account_id = ?1 AND room_id = ?2"
                                             " AND wxid = ?3 AND kind = 2 AND is_black = 1 LIMIT 1;");
            reports.Bind(1, accountId).Bind(2, roomId).Bind(3, wxid);
            // Without a blacklisting violation, a kick report for the same member and room with
            // is_black set also makes isBlack true.
            black = reports.Next();
            if (reports.Failed())
                return StoreResult::DbError();
        }
        *marked = count;
        *isBlack = black;
        return StoreResult::Success();
    });
}

/*
 * Keeps one summary entry per account, plan, room and member, folded from violation rows, along
 * with a row per reason of each entry and kept counts per plan, reason and state. Violation list
 * pages can then be filtered, counted and cut in SQL. AddRecord folds each new row into the stored
 * entry, moves the entry's share of the counts and refreshes its reason rows. For a relation row
 * it also marks the parent as having punished others. Recompute refolds one member, Rebuild
 * refolds every entry, Recount derives the counts afresh, and RemovePlan drops a plan or a room.
 * Entries without a violation have last_id 0 and state 0, and stay out of pages and counts.
 */
#include "server/membersummary.h"

#include "server/dbconnection.h"
#include "server/sqlquery.h"
#include "server/violationlist.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// Rows whose is_kick equals this are not counted as acted, and they do not set isKick.
constexpr int kRecordOnly = 2; // is_kick of a violation that was only recorded

// Values returned by State(), written to the state columns and matched by the status filter.
constexpr int kStateRemoved = 1;
constexpr int kStateKept = 2;
constexpr int kStateMistaken = 3;

// The count row of every entry whatever its reasons (0 is a reason code of its own).
constexpr int kAnyReason = -1;

// Columns read by readSummary, in this order.
const char *const kColumns = "s.plan_id, s.room_id, s.wxid, s.last_id, s.nickname, s.invite_wxid,"
                             " s.invite_nickname, s.invite_headimgurl, s.violations, s.times, s.trials, s.acted,"
                             " s.is_kick, s.reasons, s.evidence, s.would_punish, s.is_black, s.removed,"
                             " s.punished_others";

// Reads by position, so the indexes here and kColumns must change together.
MemberSummary readSummary(const CSqlQuery &query)
{
    MemberSummary s;
    s.planId = query.Int(0);
    s.roomId = query.Text(1);
    s.member.wxid = query.Text(2);
    s.lastId = query.Int(3);
    s.member.nickname = query.Text(4);
    s.member.inviteWxid = query.Text(5);
    s.member.inviteNickname = query.Text(6);
    s.member.inviteHeadimgurl = query.Text(7);
    s.violations = static_cast<int>(query.Int(8));
    s.times = static_cast<int>(query.Int(9));
    s.trials = static_cast<int>(query.Int(10));
    s.acted = static_cast<int>(query.Int(11));
    s.isKick = static_cast<int>(query.Int(12));
    // Reasons are stored as text like "3,0,7" and read back as [3, 0, 7]. An empty string yields
    // no reasons.
    const QStringList reasons = query.Text(13).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &reason : reasons)
        s.reasons.append(reason.toInt());
    const QString evidence = query.Text(14);
    // save writes an empty string for empty evidence, so only stored text is parsed.
    if (!evidence.isEmpty())
        s.evidence = QJsonDocument::fromJson(evidence.toUtf8()).object();
    s.wouldPunish = static_cast<int>(query.Int(15));
    s.isBlack = query.Int(16) != 0;
    s.removed = query.Int(17) != 0;
    s.punishedOthers = query.Int(18) != 0;
    return s;
}

QString reasonText(const QList<int> &reasons)
{
    QStringList out;
    for (const int reason : reasons)
        out.append(QString::number(reason));
    return out.join(QLatin1Char(','));
}

// When no entry exists, it returns a new one keyed by the arguments, so callers can fold into it
// and save inserts it. The return value reports only a query failure; absence is told by found.
bool load(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid,
          MemberSummary *s, bool *found)
{
    CSqlQuery query(db, (QByteArray("SELECT ") + kColumns
                         + " FROM member_summaries s WHERE s.account_id = ?1 AND s.plan_id = ?2 AND s.room_id = ?3"
                           " AND s.wxid = ?4;")
                            .constData());
    query.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Bind(4, wxid);
    *found = query.Next();
    if (*found) {
        *s = readSummary(query);
    } else {
        *s = MemberSummary();
        s->planId = planId;
        s->roomId = roomId;
        s->member.wxid = wxid;
    }
    return !query.Failed();
}

// The reason rows follow the entry's state and latest violation, so the reason filter reads
// them in list order from their own index.
bool saveReasons(CDbConnection &db, qint64 accountId, const MemberSummary &s, const QList<int> &added)
{
    // Only newly added reasons are inserted, and a conflicting insert does nothing. The update
    // that follows then moves every reason row of the entry to its current state and last_id.
    for (const int reason : added) {
        CSqlQuery insert(db, "INSERT INTO member_summary_reasons (account_id, plan_id, room_id, wxid, reason, state,"
                             " last_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                             " ON CONFLICT (account_id, plan_id, room_id, wxid, reason) DO NOTHING;");
        insert.Bind(1, accountId).Bind(2, s.planId).Bind(3, s.roomId).Bind(4, s.member.wxid).Bind(5, reason)
            .Bind(6, s.State()).Bind(7, s.lastId);
        if (!insert.Exec())
            return false;
    }
    CSqlQuery update(db, "UPDATE member_summary_reasons SET state = ?5, last_id = ?6 WHERE account_id = ?1"
                         " AND plan_id = ?2 AND room_id = ?3 AND wxid = ?4;");
    update.Bind(1, accountId).Bind(2, s.planId).Bind(3, s.roomId).Bind(4, s.member.wxid).Bind(5, s.State())
        .Bind(6, s.lastId);
    return update.Exec();
}

bool save(CDbConnection &db, qint64 accountId, const MemberSummary &s)
{
    // Inserts or replaces every column. The state column is written from State(), not kept as a
    // separate field.
    CSqlQuery upsert(
        db,
        "INSERT INTO member_summaries (account_id, plan_id, room_id, wxid, last_id, state, nickname, invite_wxid,"
        " invite_nickname, invite_headimgurl, violations, times, trials, acted, is_kick, reasons, evidence,"
        " would_punish, is_black, removed, punished_others)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)"
        " ON CONFLICT (account_id, plan_id, room_id, wxid) DO UPDATE SET last_id = excluded.last_id,"
        " state = excluded.state, nickname = excluded.nickname, invite_wxid = excluded.invite_wxid,"
        " invite_nickname = excluded.invite_nickname, invite_headimgurl = excluded.invite_headimgurl,"
        " violations = excluded.violations, times = excluded.times, trials = excluded.trials,"
        " acted = excluded.acted, is_kick = excluded.is_kick, reasons = excluded.reasons,"
        " evidence = excluded.evidence, would_punish = excluded.would_punish, is_black = excluded.is_black,"
        " removed = excluded.removed, punished_others = excluded.punished_others;");
    upsert.Bind(1, accountId)
        .Bind(2, s.planId)
        .Bind(3, s.roomId)
        .Bind(4, s.member.wxid)
        .Bind(5, s.lastId)
        .Bind(6, s.State())
        .Bind(7, s.member.nickname)
        .Bind(8, s.member.inviteWxid)
        .Bind(9, s.member.inviteNickname)
        .Bind(10, s.member.inviteHeadimgurl)
        .Bind(11, s.violations)
        .Bind(12, s.times)
        .Bind(13, s.trials)
        .Bind(14, s.acted)
        .Bind(15, s.isKick)
        .Bind(16, reasonText(s.reasons))
        .Bind(17, s.evidence.isEmpty() ? QString(QLatin1String(""))
                                       : QString::fromUtf8(QJsonDocument(s.evidence).toJson(QJsonDocument::Compact)))
        .Bind(18, s.wouldPunish)
        .Bind(19, s.isBlack ? 1 : 0)
        .Bind(20, s.removed ? 1 : 0)
        .Bind(21, s.punishedOthers ? 1 : 0);
    // The caller must recount itself, because this only stores the entry.
    return upsert.Exec();
}

// What an entry adds to the list's counts: its state under kAnyReason and under each of its
// reasons; nothing while it is not listed.
struct Counted {
    // A state of 0 means the entry is not listed and adds to no count.
    int state = 0;
    QList<int> reasons;
};

Counted countedOf(const MemberSummary &s)
{
    return {s.State(), s.reasons};
}

// Adds delta to one count, creating the row with n equal to delta when it does not exist yet.
bool addCount(CDbConnection &db, qint64 accountId, qint64 planId, int reason, int state, int delta)
{
    CSqlQuery upsert(db, "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n)"
                         " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (account_id, plan_id, reason, state)"
                         " DO UPDATE SET n = member_summary_counts.n + excluded.n;");
    upsert.Bind(1, accountId).Bind(2, planId).Bind(3, reason).Bind(4, state).Bind(5, delta);
    return upsert.Exec();
}

// Moves the entry's share of the counts from what it was to what it is.
bool recount(CDbConnection &db, qint64 accountId, qint64 planId, const Counted &before, const Counted &after)
{
    // With before {2, [3]} and after {2, [3, 5]}, the keys are [-1, 3] and [-1, 3, 5]. Only reason
    // 5 gains 1 under state 2. If the state instead moves from 2 to 1, then (-1, 2) and (3, 2)
    // each lose 1, and (-1, 1), (3, 1) and (5, 1) each gain 1.
    if (before.state == after.state && before.reasons == after.reasons)
        return true;
    QList<int> keysBefore{kAnyReason};
    keysBefore += before.reasons;
    QList<int> keysAfter{kAnyReason};
    keysAfter += after.reasons;
    for (const int reason : qAsConst(keysBefore)) {
        if (before.state > 0 && !(after.state == before.state && keysAfter.contains(reason))
            && !addCount(db, accountId, planId, reason, before.state, -1))
            return false;
    }
    for (const int reason : qAsConst(keysAfter)) {
        if (after.state > 0 && !(after.state == before.state && keysBefore.contains(reason))
            && !addCount(db, accountId, planId, reason, after.state, 1))
            return false;
    }
    return true;
}

// Folds one row into the stored entry of its member, creating the entry when missing.
bool foldRow(CDbConnection &db, qint64 accountId, const ViolationRow &row)
{
    // Rows that are neither violations nor removal reports leave the summary unchanged.
    if (!row.IsViolation() && !row.ReportsRemoval())
        return true;
    MemberSummary s;
    bool found = false;
    if (!load(db, accountId, row.planId, row.roomId, row.member.wxid, &s, &found))
        return false;
    if (!row.IsViolation() && s.removed)
        return true; // a second removal report changes nothing
    // The state, last id and reasons from before the fold serve to move the counts and to find new
    // reason rows.
    const int stateBefore = s.State();
    const qint64 lastBefore = s.lastId;
    const QList<int> reasonsBefore = s.reasons;
    s.Fold(row);
    if (!save(db, accountId, s) || !recount(db, accountId, s.planId, {stateBefore, reasonsBefore}, countedOf(s)))
        return false;
    QList<int> added;
    for (const int reason : qAsConst(s.reasons)) {
        if (!reasonsBefore.contains(reason))
            added.append(reason);
    }
    // When neither reasons, state nor last id changed, the reason rows are already current.
    if (added.isEmpty() && s.State() == stateBefore && s.lastId == lastBefore)
        return true;
    // An entry with only a removal report has lastId 0 and gets no reason rows, so the reason
    // filter cannot list it.
    return s.lastId == 0 || saveReasons(db, accountId, s, added);
}

// Creates the parent's entry when missing, with no violation, so it stays unlisted. No recount is
// needed because the flag does not change the state.
bool markPunisher(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid)
{
    MemberSummary s;
    bool found = false;
    if (!load(db, accountId, planId, roomId, wxid, &s, &found))
        return false;
    if (s.punishedOthers)
        return true;
    s.punishedOthers = true;
    return save(db, accountId, s);
}

// Deletes and rewrites the reason rows, since a refold may drop reasons that saveReasons alone
// would keep.
bool replaceReasons(CDbConnection &db, qint64 accountId, const MemberSummary &s)
{
    CSqlQuery remove(db, "DELETE FROM member_summary_reasons WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3"
                         " AND wxid = ?4;");
    remove.Bind(1, accountId).Bind(2, s.planId).Bind(3, s.roomId).Bind(4, s.member.wxid);
    if (!remove.Exec())
        return false;
    return s.lastId == 0 || saveReasons(db, accountId, s, s.reasons);
}

// The filters the database applies, as SQL over the entries "s" (and reason rows "r").
struct PageSql {
    QByteArray from; // the entries, joined to the reason rows when filtered by reason
    QByteArray filtered; // the rows the filters read alone ("s" or "r"): enough to count
    QByteArray where;
    QByteArray order;
    bool byReason = false;
};

// Placeholders have fixed numbers whatever filters apply. With reason 5, a room and status 1, the
// where clause is "r.account_id = ?1 AND r.plan_id = ?2 AND r.reason = ?6 AND r.last_id > 0 AND
// r.room_id = ?3 AND r.state = ?5", and the rows are ordered by r.last_id descending.
PageSql pageSql(const ViolationListQuery &query)
{
    PageSql sql;
    const bool byReason = query.reason > 0;
    // The reason rows carry the entry's state and latest violation, so that filter reads its own index.
    const char *filter = byReason ? "r" : "s";
    sql.byReason = byReason;
    if (byReason) {
        sql.from = " FROM member_summary_reasons r JOIN member_summaries s ON s.account_id = r.account_id"
                   " AND s.plan_id = r.plan_id AND s.room_id = r.room_id AND s.wxid = r.wxid";
        sql.filtered = " FROM member_summary_reasons r";
        sql.where = " WHERE r.account_id = ?1 AND r.plan_id = ?2 AND r.reason = ?6 AND r.last_id > 0";
    } else {
        sql.from = " FROM member_summaries s";
        sql.filtered = sql.from;
        sql.where = " WHERE s.account_id = ?1 AND s.plan_id = ?2 AND s.last_id > 0";
    }
    if (!query.roomId.isEmpty())
        sql.where += QByteArray(" AND ") + filter + ".room_id = ?3";
    if (!query.wxid.isEmpty())
        sql.where += QByteArray(" AND ") + filter + ".wxid = ?4";
    if (query.status > 0)
        sql.where += QByteArray(" AND ") + filter + ".state = ?5";
    sql.order = QByteArray(" ORDER BY ") + filter + ".last_id DESC";
    return sql;
}

// Binds exactly the placeholders pageSql adds, under the same conditions, so a change to one must
// be made in the other.
void bindFilters(CSqlQuery &sql, qint64 accountId, qint64 planId, const ViolationListQuery &query)
{
    sql.Bind(1, accountId).Bind(2, planId);
    if (!query.roomId.isEmpty())
        sql.Bind(3, query.roomId);
    if (!query.wxid.isEmpty())
        sql.Bind(4, query.wxid);
    if (query.status > 0)
        sql.Bind(5, query.status);
    if (query.reason > 0)
        sql.Bind(6, query.reason);
}

// A case-insensitive substring match. Any keyword type other than the two named ones matches on
// either the id or the nickname.
bool matchesKeyword(const MemberRef &member, const ViolationListQuery &query)
{
    const bool inId = member.wxid.contains(query.keyword, Qt::CaseInsensitive);
    const bool inName = member.nickname.contains(query.keyword, Qt::CaseInsensitive);
    switch (query.keywordType) {
    case ViolationListQuery::KeywordInId:
        return inId;
    case ViolationListQuery::KeywordInName:
        return inName;
    default:
        return inId || inName;
    }
}

// The entries with invitees punished by the parent, as "room\nwxid".
bool childrenOf(CDbConnection &db, qint64 accountId, qint64 planId, const QString &parent, QSet<QString> *children)
{
    // The keys have the same "room\nwxid" form that Page checks entries against.
    CSqlQuery query(db, "SELECT DISTINCT room_id, wxid FROM violations WHERE account_id = ?1 AND plan_id = ?2"
                        " AND kind = 1 AND parent_wxid = ?3;");
    query.Bind(1, accountId).Bind(2, planId).Bind(3, parent);
    while (query.Next())
        children->insert(query.Text(0) + QLatin1Char('\n') + query.Text(1));
    return !query.Failed();
}

} // namespace

// No violations gives 0, meaning unlisted. Only mistaken violations give the mistaken state, which
// takes precedence over a removal.
int MemberSummary::State() const
{
    if (violations == 0)
        return 0;
    if (OnlyMistaken())
        return kStateMistaken;
    return removed ? kStateRemoved : kStateKept;
}

// Rows must come oldest first, because lastId, isKick, evidence and wouldPunish keep the last
// value seen. The nickname and inviter fields change only on non-empty values, and the three
// inviter fields change together. Reasons keep the order in which they were first seen, without
// duplicates.
void MemberSummary::Fold(const ViolationRow &row)
{
    // A removal report sets removed even on a row that is not a violation, which then stops here.
    if (row.ReportsRemoval())
        removed = true;
    if (!row.IsViolation())
        return;
    if (!row.member.nickname.isEmpty())
        member.nickname = row.member.nickname;
    if (!row.member.inviteWxid.isEmpty()) {
        member.inviteWxid = row.member.inviteWxid;
        member.inviteNickname = row.member.inviteNickname;
        member.inviteHeadimgurl = row.member.inviteHeadimgurl;
    }
    lastId = row.id;
    ++violations;
    isBlack = isBlack || row.isBlack == 1;
    if (row.isTrial != 1 && row.isKick != kRecordOnly) {
        ++acted;
        isKick = row.isKick;
    }
    // An undone violation counts toward no warning.
    if (row.mistaken != 1)
        ++times;
    if (!row.evidence.isEmpty())
        evidence = row.evidence;
    if (row.isTrial == 1) {
        ++trials;
        wouldPunish = row.wouldPunish;
    }
    if (!reasons.contains(row.reason))
        reasons.append(row.reason);
}

namespace MemberSummaries {

const char *const TableSql
    // last_id 0 and state 0: a member with removal reports or punished invitees but no violation yet.
    = "CREATE TABLE IF NOT EXISTS member_summaries ("
      " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, room_id TEXT NOT NULL, wxid TEXT NOT NULL,"
      " last_id BIGINT NOT NULL, state INTEGER NOT NULL, nickname TEXT NOT NULL, invite_wxid TEXT NOT NULL,"
      " invite_nickname TEXT NOT NULL, invite_headimgurl TEXT NOT NULL, violations INTEGER NOT NULL,"
      " times INTEGER NOT NULL, trials INTEGER NOT NULL, acted INTEGER NOT NULL, is_kick INTEGER NOT NULL,"
      " reasons TEXT NOT NULL, evidence TEXT NOT NULL, would_punish INTEGER NOT NULL, is_black INTEGER NOT NULL,"
      " removed INTEGER NOT NULL, punished_others INTEGER NOT NULL,"
      " PRIMARY KEY (account_id, plan_id, room_id, wxid)) /*ROWID*/;"
      "CREATE INDEX IF NOT EXISTS member_summaries_latest ON member_summaries (account_id, plan_id, last_id);"
      "CREATE INDEX IF NOT EXISTS member_summaries_state ON member_summaries (account_id, plan_id, state, last_id);"
      "CREATE TABLE IF NOT EXISTS member_summary_reasons ("
      " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, room_id TEXT NOT NULL, wxid TEXT NOT NULL,"
      " reason INTEGER NOT NULL, state INTEGER NOT NULL, last_id BIGINT NOT NULL,"
      " PRIMARY KEY (account_id, plan_id, room_id, wxid, reason)) /*ROWID*/;"
      "CREATE INDEX IF NOT EXISTS member_summary_reasons_latest ON member_summary_reasons"
      " (account_id, plan_id, reason, last_id, state);";

const char *const CountsSql
    // reason -1: every listed entry of the plan in that state.
    = "CREATE TABLE IF NOT EXISTS member_summary_counts ("
      " account_id BIGINT NOT NULL, plan_id BIGINT NOT NULL, reason INTEGER NOT NULL, state INTEGER NOT NULL,"
      " n BIGINT NOT NULL, PRIMARY KEY (account_id, plan_id, reason, state)) /*ROWID*/;";

// The member's own entry is folded first. A relation row then marks its parent in the same plan
// and room.
bool AddRecord(CDbConnection &db, qint64 accountId, const ViolationRow &row)
{
    if (!foldRow(db, accountId, row))
        return false;
    if (row.kind == ViolationKind::Relation)
        return markPunisher(db, accountId, row.planId, row.roomId, row.parentWxid);
    return true;
}

// punishedOthers is carried over because it comes from other members' rows, not from this member's
// violations. The counts move from the loaded entry to the refolded one.
bool Recompute(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid)
{
    MemberSummary s;
    bool found = false;
    if (!load(db, accountId, planId, roomId, wxid, &s, &found))
        return false;
    MemberSummary fresh;
    fresh.planId = planId;
    fresh.roomId = roomId;
    fresh.member.wxid = wxid;
    fresh.punishedOthers = s.punishedOthers;
    {
        const QByteArray sql = "SELECT " + ViolationRows::Columns("''")
            + " FROM violations v WHERE v.account_id = ?1 AND v.plan_id = ?2 AND v.room_id = ?3 AND v.wxid = ?4"
              " ORDER BY v.id;";
        // Ordering by v.id lets Fold see this member's rows oldest first.
        CSqlQuery query(db, sql.constData());
        query.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Bind(4, wxid);
        while (query.Next())
            fresh.Fold(ViolationRows::Read(query));
        if (query.Failed())
            return false;
    }
    return save(db, accountId, fresh) && replaceReasons(db, accountId, fresh)
        && recount(db, accountId, planId, countedOf(s), countedOf(fresh));
}

// Both statement lists run in order and stop at the first failure. For a room, the room's listed
// entries are subtracted from the counts, by state and by reason, before the rows are deleted.
// After deletion there would be nothing left to count. ?3 is bound only for a room, since the plan
// statements have no third placeholder.
bool RemovePlan(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId)
{
    // A room's entries leave the counts first; a whole plan's counts go with it.
    const char *const plan[] = {"DELETE FROM member_summary_counts WHERE account_id = ?1 AND plan_id = ?2;",
                                "DELETE FROM member_summaries WHERE account_id = ?1 AND plan_id = ?2;",
                                "DELETE FROM member_summary_reasons WHERE account_id = ?1 AND plan_id = ?2;"};
    const char *const room[] = {
        "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n)"
        " SELECT account_id, plan_id, -1, state, -COUNT(*) FROM member_summaries WHERE account_id = ?1"
        " AND plan_id = ?2 AND room_id = ?3 AND last_id > 0 GROUP BY account_id, plan_id, state"
        " ON CONFLICT (account_id, plan_id, reason, state) DO UPDATE SET n = member_summary_counts.n + excluded.n;",
        "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n)"
        " SELECT account_id, plan_id, reason, state, -COUNT(*) FROM member_summary_reasons WHERE account_id = ?1"
        " AND plan_id = ?2 AND room_id = ?3 AND last_id > 0 GROUP BY account_id, plan_id, reason, state"
        " ON CONFLICT (account_id, plan_id, reason, state) DO UPDATE SET n = member_summary_counts.n + excluded.n;",
        "DELETE FROM member_summaries WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3;",
        "DELETE FROM member_summary_reasons WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3;"};
    const auto run = [&](const char *sql) {
        CSqlQuery query(db, sql);
        query.Bind(1, accountId).Bind(2, planId);
        if (!roomId.isEmpty())
            query.Bind(3, roomId);
        return query.Exec();
    };
    if (roomId.isEmpty())
        return std::all_of(std::begin(plan), std::end(plan), run);
    return std::all_of(std::begin(room), std::end(room), run);
}

// The counts are not touched here; Recount rebuilds them from the result. Consecutive rows of one
// member are folded together, and the entry is saved when the key changes. For example, rows (x,
// id 10), (x, id 12), (y, id 11) fold x from 10 then 12, and x is saved when y arrives.
bool Rebuild(CDbConnection &db)
{
    // Whatever an older copy of the tables holds is folded anew.
    for (const char *clear : {"DELETE FROM member_summaries;", "DELETE FROM member_summary_reasons;"}) {
        CSqlQuery query(db, clear);
        if (!query.Exec())
            return false;
    }
    // The member index hands the rows out member by member, oldest first within each.
    const QByteArray sql = "SELECT v.account_id, " + ViolationRows::Columns("''")
        + " FROM violations v ORDER BY v.account_id, v.plan_id, v.room_id, v.wxid, v.id;";
    CSqlQuery query(db, sql.constData());
    MemberSummary current;
    qint64 currentAccount = 0;
    bool open = false;
    // Before the first row there is nothing to save.
    const auto flush = [&]() { return !open || (save(db, currentAccount, current) && replaceReasons(db, currentAccount, current)); };
    while (query.Next()) {
        const qint64 accountId = query.Int(0);
        const ViolationRow row = ViolationRows::Read(query, 1);
        if (!open || accountId != currentAccount || row.planId != current.planId || row.roomId != current.roomId
            || row.member.wxid != current.member.wxid) {
            if (!flush())
                return false;
            current = MemberSummary();
            current.planId = row.planId;
            current.roomId = row.roomId;
            current.member.wxid = row.member.wxid;
            currentAccount = accountId;
            open = true;
        }
        current.Fold(row);
    }
    // Saves the last member, whose key never changed after its final row.
    if (query.Failed() || !flush())
        return false;
    // Punisher flags are set after every entry is saved, so the flags are not overwritten by a
    // later save of the same entry.
    CSqlQuery parents(db, "SELECT DISTINCT account_id, plan_id, room_id, parent_wxid FROM violations WHERE kind = 1;");
    while (parents.Next()) {
        if (!markPunisher(db, parents.Int(0), parents.Int(1), parents.Text(2), parents.Text(3)))
            return false;
    }
    return !parents.Failed();
}

// Clears the counts, then counts the listed entries: reason -1 from the entries, each real reason
// from the reason rows.
bool Recount(CDbConnection &db)
{
    for (const char *sql :
         {"DELETE FROM member_summary_counts;",
          "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n)"
          " SELECT account_id, plan_id, -1, state, COUNT(*) FROM member_summaries WHERE last_id > 0"
          " GROUP BY account_id, plan_id, state;",
          "INSERT INTO member_summary_counts (account_id, plan_id, reason, state, n)"
          " SELECT account_id, plan_id, reason, state, COUNT(*) FROM member_summary_reasons WHERE last_id > 0"
          " GROUP BY account_id, plan_id, reason, state;"}) {
        CSqlQuery query(db, sql);
        if (!query.Exec())
            return false;
    }
    return true;
}

bool Page(CDbConnection &db, qint64 accountId, qint64 planId, const ViolationListQuery &query,
          QList<MemberSummary> *page, int *total)
{
    const PageSql sql = pageSql(query);
    const bool paged = query.pageSize > 0;
    // A page of 0 or less is treated as page 1, so page 3 of size 20 starts at offset 40. A page
    // size of 0 or less returns every row.
    const qint64 offset = paged ? qint64(std::max(query.page, 1) - 1) * query.pageSize : 0;
    QList<MemberSummary> out;
    if (query.keyword.isEmpty() && query.parentWxid.isEmpty()) {
        // The database counts and cuts the page.
        // The reason rows carry what the filters ask, so counting needs no join; the page's reason
        // rows are cut first and only they are joined (a join over the whole plan, as PostgreSQL
        // plans it for a prepared statement, reads every entry once per reason row).
        // Without a room or member filter the kept counts answer, not a count over the plan.
        const bool kept = query.roomId.isEmpty() && query.wxid.isEmpty();
        // Without a room or member filter, the total is a sum of kept counts. When no reason
        // filter is set, ?6 is bound to kAnyReason just below.
        const QByteArray countSql = kept
            ? QByteArray("SELECT CAST(COALESCE(SUM(n), 0) AS BIGINT) FROM member_summary_counts WHERE account_id = ?1"
                         " AND plan_id = ?2 AND reason = ?6")
                + (query.status > 0 ? " AND state = ?5;" : ";")
            : "SELECT COUNT(*)" + sql.filtered + sql.where + ';';
        CSqlQuery count(db, countSql.constData());
        bindFilters(count, accountId, planId, query);
        if (kept && query.reason <= 0)
            count.Bind(6, kAnyReason);
        if (!count.Next())
            return false;
        *total = static_cast<int>(count.Int(0));
        const QByteArray cut = sql.where + sql.order + " LIMIT ?7 OFFSET ?8";
        // Under a reason filter, the page is cut from the reason rows first. Only those rows are
        // then joined to their entries and ordered again.
        const QByteArray select = sql.byReason
            ? QByteArray("SELECT ") + kColumns + " FROM (SELECT r.room_id, r.wxid, r.last_id" + sql.filtered + cut
                + ") r JOIN member_summaries s ON s.account_id = ?1 AND s.plan_id = ?2 AND s.room_id = r.room_id"
                  " AND s.wxid = r.wxid ORDER BY r.last_id DESC;"
            : QByteArray("SELECT ") + kColumns + sql.from + cut + ';';
        CSqlQuery rows(db, select.constData());
        bindFilters(rows, accountId, planId, query);
        // Without paging, the largest 64-bit value serves as the limit.
        rows.Bind(7, paged ? qint64(query.pageSize) : std::numeric_limits<qint64>::max()).Bind(8, offset);
        while (rows.Next())
            out.append(readSummary(rows));
        if (rows.Failed())
            return false;
        *page = out;
        return true;
    }
    // Member search reads the plan's entries that pass the other filters.
    QSet<QString> children;
    // The parent's children are read once and looked up per entry below.
    if (!query.parentWxid.isEmpty() && !childrenOf(db, accountId, planId, query.parentWxid, &children))
        return false;
    CSqlQuery rows(db, (QByteArray("SELECT ") + kColumns + sql.from + sql.where + sql.order + ';').constData());
    bindFilters(rows, accountId, planId, query);
    int matched = 0;
    while (rows.Next()) {
        const MemberSummary s = readSummary(rows);
        if (!query.keyword.isEmpty() && !matchesKeyword(s.member, query))
            continue;
        if (!query.parentWxid.isEmpty() && !children.contains(s.roomId + QLatin1Char('\n') + s.member.wxid))
            continue;
        // Every match counts toward the total, but only matches from the offset on, up to a full
        // page, are kept. With an offset of 40 and a size of 20, matches 40 to 59 are returned.
        if (matched >= offset && (!paged || out.size() < query.pageSize))
            out.append(s);
        ++matched;
    }
    if (rows.Failed())
        return false;
    *total = matched;
    *page = out;
    return true;
}

} // namespace MemberSummaries

#include "server/violationstore.h"

#include "server/planrules.h"
#include "server/planstore.h"
#include "server/serverclock.h"
#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <QJsonDocument>
#include <QSet>


namespace {

constexpr int kFailedKick = 2;

StoreResult UnknownPlan()
{
    return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("计划不存在"));
}

// Violations of the member in the room under the plan that count toward warnings: never trial
// verdicts nor mistaken ones, and with a window only those stored at or after `since` (0: all).
int CountedTimes(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid, bool *ok,
                 qint64 since = 0)
{
    CSqlQuery query(db,
                    "SELECT COUNT(*) FROM violations WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3"
                    " AND wxid = ?4 AND kind <> 2 AND is_count = 1 AND is_trial = 0 AND mistaken = 0 AND ctime >= ?5;");
    query.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Bind(4, wxid).Bind(5, since);
    const int count = query.Next() ? static_cast<int>(query.Int(0)) : 0;
    *ok = !query.Failed();
    return count;
}

bool Insert(CDbConnection &db, qint64 accountId, const ViolationRow &row, qint64 *id)
{
    CSqlQuery insert(db,
                     "INSERT INTO violations (account_id, plan_id, room_id, wxid, nickname, kind, reason, is_kick,"
                     " is_count, kick_status, times, parent_wxid, invite_wxid, invite_nickname, invite_headimgurl,"
                     " ctime, evidence, is_trial, would_punish, is_black)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,"
                     " ?20) RETURNING id;");
    insert.Bind(1, accountId).Bind(2, row.planId).Bind(3, row.roomId).Bind(4, row.member.wxid)
        .Bind(5, row.member.nickname).Bind(6, static_cast<int>(row.kind)).Bind(7, row.reason)
        .Bind(8, row.isKick).Bind(9, row.isCount).Bind(10, row.kickStatus).Bind(11, row.times)
        .Bind(12, row.parentWxid).Bind(13, row.member.inviteWxid).Bind(14, row.member.inviteNickname)
        .Bind(15, row.member.inviteHeadimgurl).Bind(16, row.ctime)
        .Bind(17, row.evidence.isEmpty() ? QString()
                                         : QString::fromUtf8(QJsonDocument(row.evidence).toJson(QJsonDocument::Compact)))
        .Bind(18, row.isTrial).Bind(19, row.wouldPunish).Bind(20, row.isBlack);
    qint64 newId = 0;
    if (!insert.ExecReturning(&newId))
        return false;
    if (row.IsViolation() && !StatsAggregates::AddRecord(db, accountId, row))
        return false;
    if (id)
        *id = newId;
    return true;
}

// Plans under which a removal in this room is kept: those listing the room, and those holding
// violations of the member there.
bool PlansForRoom(CDbConnection &db, qint64 accountId, const QString &roomId, const QString &wxid, QList<qint64> *plans)
{
    QList<qint64> out;
    {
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
        if (!out.contains(query.Int(0)))
            out.append(query.Int(0));
    }
    if (query.Failed())
        return false;
    *plans = out;
    return true;
}

// The columns ReadRow reads, with the plan's name given by `planName` (an SQL expression).
QByteArray rowColumns(const char *planName)
{
    return QByteArray("v.id, v.plan_id, ") + planName
        + ", v.room_id, v.wxid, v.nickname, v.kind, v.reason, v.is_kick, v.is_count,"
          " v.kick_status, v.times, v.parent_wxid, v.invite_wxid, v.invite_nickname, v.invite_headimgurl, v.ctime,"
          " v.evidence, v.is_trial, v.would_punish, v.is_black, v.mistaken";
}

ViolationRow ReadRow(const CSqlQuery &query)
{
    ViolationRow row;
    row.id = query.Int(0);
    row.planId = query.Int(1);
    row.planName = query.Text(2);
    row.roomId = query.Text(3);
    row.member.wxid = query.Text(4);
    row.member.nickname = query.Text(5);
    row.kind = static_cast<ViolationKind>(query.Int(6));
    row.reason = static_cast<int>(query.Int(7));
    row.isKick = static_cast<int>(query.Int(8));
    row.isCount = static_cast<int>(query.Int(9));
    row.kickStatus = static_cast<int>(query.Int(10));
    row.times = static_cast<int>(query.Int(11));
    row.parentWxid = query.Text(12);
    row.member.inviteWxid = query.Text(13);
    row.member.inviteNickname = query.Text(14);
    row.member.inviteHeadimgurl = query.Text(15);
    row.ctime = query.Int(16);
    const QString evidence = query.Text(17);
    if (!evidence.isEmpty())
        row.evidence = QJsonDocument::fromJson(evidence.toUtf8()).object();
    row.isTrial = static_cast<int>(query.Int(18));
    row.wouldPunish = static_cast<int>(query.Int(19));
    row.isBlack = static_cast<int>(query.Int(20));
    row.mistaken = static_cast<int>(query.Int(21));
    return row;
}

} // namespace

bool ViolationRow::ReportsRemoval() const
{
    if (kind == ViolationKind::Kick)
        return kickStatus != kFailedKick;
    return isKick == 1 && kickStatus != kFailedKick;
}

StoreResult CViolationStore::Add(qint64 accountId, const ViolationInput &input, qint64 *id, int *currentTimes)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    // Counting and storing under the account's lock: no other server's write comes between.
    CDbTransaction tx(*db, accountId);
    if (!tx.IsActive())
        return StoreResult::DbError();
    bool ok = false;
    if (!CPlanStore::Owns(*db, accountId, input.planId, &ok))
        return ok ? UnknownPlan() : StoreResult::DbError();
    const qint64 now = CServerClock::Now();
    const qint64 since = input.warningDays > 0 ? now - qint64(input.warningDays) * 86400 : 0;
    int times = CountedTimes(*db, accountId, input.planId, input.roomId, input.member.wxid, &ok, since);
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
    row.isTrial = input.isTrial == 1 ? 1 : 0;
    row.wouldPunish = row.isTrial ? input.wouldPunish : 0;
    row.isBlack = input.isBlack;
    if (!Insert(*db, accountId, row, id) || !tx.Commit())
        return StoreResult::DbError();
    *currentTimes = times;
    return StoreResult::Success();
}

StoreResult CViolationStore::AddRelation(qint64 accountId, qint64 planId, const QString &roomId,
                                         const QString &parentWxid, const QList<MemberRef> &members, int isKick,
                                         int kickStatus)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    CDbTransaction tx(*db, accountId);
    if (!tx.IsActive())
        return StoreResult::DbError();
    bool ok = false;
    if (!CPlanStore::Owns(*db, accountId, planId, &ok))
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
        row.times = CountedTimes(*db, accountId, planId, roomId, member.wxid, &ok);
        if (!ok || !Insert(*db, accountId, row, nullptr))
            return StoreResult::DbError();
    }
    return tx.Commit() ? StoreResult::Success() : StoreResult::DbError();
}

StoreResult CViolationStore::AddKicks(qint64 accountId, const QList<KickReport> &reports, int reason)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    CDbTransaction tx(*db, accountId);
    if (!tx.IsActive())
        return StoreResult::DbError();
    const qint64 now = CServerClock::Now();
    for (const KickReport &report : reports) {
        for (const MemberRef &member : report.members) {
            QList<qint64> plans;
            if (!PlansForRoom(*db, accountId, report.roomId, member.wxid, &plans))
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
                if (!Insert(*db, accountId, row, nullptr))
                    return StoreResult::DbError();
            }
        }
    }
    return tx.Commit() ? StoreResult::Success() : StoreResult::DbError();
}

StoreResult CViolationStore::Rows(qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid,
                                  QList<ViolationRow> *rows)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    bool ok = false;
    if (!CPlanStore::Owns(*db, accountId, planId, &ok))
        return ok ? UnknownPlan() : StoreResult::DbError();
    // Filters that are not asked for stay out of the statement, so the member index narrows
    // by room and member ("?3 = '' OR room_id = ?3" would scan the whole plan).
    // One plan: its name is looked up once, not joined to every row.
    QByteArray sql = "SELECT " + rowColumns("COALESCE((SELECT name FROM plans WHERE id = ?2), '')")
        + " FROM violations v WHERE v.account_id = ?1 AND v.plan_id = ?2";
    if (!roomId.isEmpty())
        sql += " AND v.room_id = ?3";
    if (!wxid.isEmpty())
        sql += " AND v.wxid = ?4";
    sql += " ORDER BY v.id;";
    CSqlQuery query(*db, sql.constData());
    query.Bind(1, accountId).Bind(2, planId);
    if (!roomId.isEmpty())
        query.Bind(3, roomId);
    if (!wxid.isEmpty())
        query.Bind(4, wxid);
    QList<ViolationRow> out;
    while (query.Next())
        out.append(ReadRow(query));
    if (query.Failed())
        return StoreResult::DbError();
    *rows = out;
    return StoreResult::Success();
}

StoreResult CViolationStore::AllViolations(qint64 accountId, QList<ViolationRow> *rows)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    const QByteArray sql = "SELECT " + rowColumns("COALESCE(p.name, '')")
        + " FROM violations v LEFT JOIN plans p ON p.id = v.plan_id"
          " WHERE v.account_id = ?1 AND v.kind <> 2 ORDER BY v.id;";
    CSqlQuery query(*db, sql.constData());
    query.Bind(1, accountId);
    QList<ViolationRow> out;
    while (query.Next())
        out.append(ReadRow(query));
    if (query.Failed())
        return StoreResult::DbError();
    *rows = out;
    return StoreResult::Success();
}

StoreResult CViolationStore::MarkMistaken(qint64 accountId, const QString &roomId, const QString &wxid, int *marked,
                                          bool *isBlack)
{
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    CDbTransaction tx(*db, accountId);
    if (!tx.IsActive())
        return StoreResult::DbError();
    QList<ViolationRow> rows;
    {
        const QByteArray sql = "SELECT " + rowColumns("''")
            + " FROM violations v WHERE v.account_id = ?1 AND v.room_id = ?2 AND v.wxid = ?3 AND v.kind <> 2"
              " ORDER BY v.id;";
        CSqlQuery query(*db, sql.constData());
        query.Bind(1, accountId).Bind(2, roomId).Bind(3, wxid);
        while (query.Next())
            rows.append(ReadRow(query));
        if (query.Failed())
            return StoreResult::DbError();
    }
    if (rows.isEmpty())
        return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("违规记录不存在"));
    int count = 0;
    bool black = false;
    for (const ViolationRow &row : qAsConst(rows)) {
        black = black || row.isBlack == 1;
        if (row.mistaken == 1)
            continue;
        CSqlQuery update(*db, "UPDATE violations SET mistaken = 1 WHERE id = ?1;");
        update.Bind(1, row.id);
        if (!update.Exec() || !StatsAggregates::MarkMistaken(*db, accountId, row))
            return StoreResult::DbError();
        ++count;
    }
    if (!black) {
        // A removal after warnings is reported apart from its violation: the report tells the blacklisting.
        CSqlQuery reports(*db, "SELECT 1 FROM violations WHERE account_id = ?1 AND room_id = ?2"
                                         " AND wxid = ?3 AND kind = 2 AND is_black = 1 LIMIT 1;");
        reports.Bind(1, accountId).Bind(2, roomId).Bind(3, wxid);
        black = reports.Next();
        if (reports.Failed())
            return StoreResult::DbError();
    }
    if (!tx.Commit())
        return StoreResult::DbError();
    *marked = count;
    *isBlack = black;
    return StoreResult::Success();
}

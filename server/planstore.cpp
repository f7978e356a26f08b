/*
 * Keeps an account's plans in the plans table, each row holding a name, a comma-joined room list
 * and a compact JSON rules object. List reads under a read lease; the writes run inside
 * m_db.Transact(accountId, ...), where name uniqueness within the account is checked and the row
 * is written. Add validates the whole body before taking the transaction, while Modify applies
 * rule keys inside it because it needs the stored rules first. Delete and DeleteRoom clear the
 * plan's entries in StatsAggregates and MemberSummaries before deleting the violation records, all
 * in the same transaction.
 */
#include "server/planstore.h"

#include "server/bodyreader.h"
#include "server/membersummary.h"
#include "server/planrules.h"
#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"
#include "server/statsaggregates.h"

#include <QJsonDocument>


namespace {

// Compared with QString::size, so the limit counts UTF-16 code units.
constexpr int kMaxNameLength = 100;

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kRooms = QStringLiteral("room_wxids");

StoreResult NotFound()
{
    return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("计划不存在"));
}

StoreResult Duplicate()
{
    return StoreResult::Fail(StoreResult::Conflict, QStringLiteral("计划名称已存在"));
}

bool CheckName(CBodyReader &reader, QString *name)
{
    *name = reader.String(kName);
    if (!reader.Ok())
        return false;
    // A blank name is rejected, but the name is stored untrimmed and its length counts any
    // surrounding spaces.
    if (name->trimmed().isEmpty() || name->size() > kMaxNameLength) {
        reader.Fail(QStringLiteral("计划名称无效"));
        return false;
    }
    return true;
}

// Whether another plan of the account already has this name.
bool NameTaken(CDbConnection &db, qint64 accountId, const QString &name, qint64 exceptId, bool *ok)
{
    // exceptId leaves out the plan being renamed, so keeping its own name is no conflict; Add
    // passes 0.
    CSqlQuery query(db, "SELECT 1 FROM plans WHERE account_id = ?1 AND name = ?2 AND id <> ?3;");
    query.Bind(1, accountId).Bind(2, name).Bind(3, exceptId);
    const bool taken = query.Next();
    *ok = !query.Failed();
    return taken;
}

QString Compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// *ok tells a missing plan (true) from a failed query (false) when the result is false.
bool CPlanStore::Owns(CDbConnection &db, qint64 accountId, qint64 planId, bool *ok)
{
    CSqlQuery query(db, "SELECT 1 FROM plans WHERE account_id = ?1 AND id = ?2;");
    query.Bind(1, accountId).Bind(2, planId);
    const bool found = query.Next();
    *ok = !query.Failed();
    return found;
}

StoreResult CPlanStore::List(qint64 accountId, QJsonArray *plans)
{
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    CSqlQuery query(*db, "SELECT id, name, room_wxids, rules FROM plans WHERE account_id = ?1 ORDER BY id;");
    query.Bind(1, accountId);
    QJsonArray out;
    while (query.Next()) {
        // Rules stored by an older schema may lack keys: defaults fill them.
        QJsonObject entry = CPlanRules::Defaults();
        // Text that does not parse as a JSON object yields an empty object, so such a plan lists
        // with defaults only.
        const QJsonObject stored = QJsonDocument::fromJson(query.Text(3).toUtf8()).object();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            entry.insert(it.key(), it.value());
        // Inserted after the stored keys, so id, name and room_wxids win over any same keys in the
        // rules; the id travels as text.
        entry.insert(kId, QString::number(query.Int(0)));
        entry.insert(kName, query.Text(1));
        entry.insert(kRooms, query.Text(2));
        out.append(entry);
    }
    if (query.Failed())
        return StoreResult::DbError();
    *plans = out;
    return StoreResult::Success();
}

StoreResult CPlanStore::Add(qint64 accountId, const QJsonObject &body, qint64 *newId)
{
    CBodyReader reader(body);
    QString name;
    if (!CheckName(reader, &name))
        return StoreResult::Fail(StoreResult::BadRequest, reader.Error());
    const QString rooms = CPlanRules::SplitRooms(reader.OptString(kRooms)).join(QLatin1Char(','));
    if (!reader.Ok())
        return StoreResult::Fail(StoreResult::BadRequest, reader.Error());
    // Validation happens before the transaction, so a bad body never waits for the account's
    // writes.
    QJsonObject rules = CPlanRules::Defaults();
    QString error;
    if (!CPlanRules::Apply(body, &rules, &error))
        return StoreResult::Fail(StoreResult::BadRequest, error);

    // The account's writes wait for each other, so the name stays free until the plan is stored.
    return m_db.Transact(accountId, [&](CDbConnection &db) {
        bool ok = false;
        if (NameTaken(db, accountId, name, 0, &ok))
            return Duplicate();
        if (!ok)
            return StoreResult::DbError();
        CSqlQuery insert(db, "INSERT INTO plans (account_id, name, room_wxids, rules) VALUES (?1, ?2, ?3, ?4)"
                             " RETURNING id;");
        insert.Bind(1, accountId).Bind(2, name).Bind(3, rooms).Bind(4, Compact(rules));
        if (!insert.ExecReturning(newId))
            return StoreResult::DbError();
        return StoreResult::Success();
    });
}

StoreResult CPlanStore::Modify(qint64 accountId, const QJsonObject &body)
{
    CBodyReader reader(body);
    const qint64 planId = reader.Id(kId);
    QString name;
    if (body.contains(kName))
        CheckName(reader, &name);
    QString rooms;
    if (body.contains(kRooms))
        rooms = CPlanRules::SplitRooms(reader.String(kRooms)).join(QLatin1Char(','));
    if (!reader.Ok())
        return StoreResult::Fail(StoreResult::BadRequest, reader.Error());

    return m_db.Transact(accountId, [&](CDbConnection &db) {
        QJsonObject rules;
        {
            CSqlQuery find(db, "SELECT rules FROM plans WHERE account_id = ?1 AND id = ?2;");
            find.Bind(1, accountId).Bind(2, planId);
            if (!find.Next())
                return find.Failed() ? StoreResult::DbError() : NotFound();
            // Apply merges onto the stored rules, so keys absent from the body keep their stored
            // values; unlike List, no defaults are filled in here.
            rules = QJsonDocument::fromJson(find.Text(0).toUtf8()).object();
        }
        QString error;
        if (!CPlanRules::Apply(body, &rules, &error))
            return StoreResult::Fail(StoreResult::BadRequest, error);

        bool ok = false;
        // The name checks and update run only when the body carries "name"; an unchanged name
        // passes because planId is excluded.
        if (body.contains(kName) && NameTaken(db, accountId, name, planId, &ok))
            return Duplicate();
        if (body.contains(kName) && !ok)
            return StoreResult::DbError();
        if (body.contains(kName)) {
            // Matching on id alone is enough: the find above already confirmed the account owns
            // the plan in this transaction.
            CSqlQuery update(db, "UPDATE plans SET name = ?1 WHERE id = ?2;");
            if (!update.Bind(1, name).Bind(2, planId).Exec())
                return StoreResult::DbError();
        }
        if (body.contains(kRooms)) {
            CSqlQuery update(db, "UPDATE plans SET room_wxids = ?1 WHERE id = ?2;");
            if (!update.Bind(1, rooms).Bind(2, planId).Exec())
                return StoreResult::DbError();
        }
        // The rules column is rewritten only when the body carries a rule key, so a rename alone
        // leaves it as stored.
        if (CPlanRules::Touches(body)) {
            CSqlQuery update(db, "UPDATE plans SET rules = ?1 WHERE id = ?2;");
            if (!update.Bind(1, Compact(rules)).Bind(2, planId).Exec())
                return StoreResult::DbError();
        }
        return StoreResult::Success();
    });
}

StoreResult CPlanStore::Delete(qint64 accountId, qint64 planId)
{
    return m_db.Transact(accountId, [&](CDbConnection &db) {
        bool ok = false;
        if (!Owns(db, accountId, planId, &ok))
            return ok ? NotFound() : StoreResult::DbError();
        CSqlQuery records(db, "DELETE FROM violations WHERE account_id = ?1 AND plan_id = ?2;");
        CSqlQuery plan(db, "DELETE FROM plans WHERE account_id = ?1 AND id = ?2;");
        // The summary tables are cleared while the violation records still exist, then the
        // records, then the plan row; an empty roomId covers all rooms, and a failing step stops
        // the chain.
        if (!StatsAggregates::RemovePlan(db, accountId, planId, QString())
            || !MemberSummaries::RemovePlan(db, accountId, planId, QString())
            || !records.Bind(1, accountId).Bind(2, planId).Exec() || !plan.Bind(1, accountId).Bind(2, planId).Exec())
            return StoreResult::DbError();
        return StoreResult::Success();
    });
}

StoreResult CPlanStore::DeleteRoom(qint64 accountId, qint64 planId, const QString &roomId)
{
    return m_db.Transact(accountId, [&](CDbConnection &db) {
        QStringList rooms;
        {
            CSqlQuery find(db, "SELECT room_wxids FROM plans WHERE account_id = ?1 AND id = ?2;");
            find.Bind(1, accountId).Bind(2, planId);
            if (!find.Next())
                return find.Failed() ? StoreResult::DbError() : NotFound();
            rooms = CPlanRules::SplitRooms(find.Text(0));
        }
        // A room not in the list leaves it unchanged, yet its records and summaries below are
        // still removed.
        rooms.removeAll(roomId);

        CSqlQuery update(db, "UPDATE plans SET room_wxids = ?1 WHERE id = ?2;");
        CSqlQuery records(db,
                          "DELETE FROM violations WHERE account_id = ?1 AND plan_id = ?2 AND room_id = ?3;");
        // The same order as Delete, limited to the one room, and the plan row is kept even when no
        // room remains.
        if (!update.Bind(1, rooms.join(QLatin1Char(','))).Bind(2, planId).Exec()
            || !StatsAggregates::RemovePlan(db, accountId, planId, roomId)
            || !MemberSummaries::RemovePlan(db, accountId, planId, roomId)
            || !records.Bind(1, accountId).Bind(2, planId).Bind(3, roomId).Exec())
            return StoreResult::DbError();
        return StoreResult::Success();
    });
}

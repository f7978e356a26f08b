#pragma once

#include "server/violationstore.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class CDbConnection;
struct ViolationListQuery;

// What the violation list shows of one member in one room under one plan, folded from the
// member's history rows in the order they were stored.
struct MemberSummary {
    qint64 planId = 0;
    QString roomId;
    MemberRef member; // latest known nickname and inviter
    qint64 lastId = 0; // latest violation; 0 while the member has none (not listed)
    int violations = 0;
    int times = 0;  // violations not undone as mistaken
    int trials = 0; // trial verdicts
    int acted = 0;  // violations that did something in the room (neither trial nor only recorded)
    int isKick = 0; // of the latest violation that did something
    QList<int> reasons; // distinct, in the order first seen
    QJsonObject evidence; // of the latest violation that has some
    int wouldPunish = 0;  // of the latest trial verdict
    bool isBlack = false;
    bool removed = false;        // a row of the member here reports a removal
    bool punishedOthers = false; // invitees of the member were punished here

    bool OnlyTrial() const { return trials == violations; }
    bool OnlyMistaken() const { return times == 0; }
    bool OnlyRecorded() const { return acted == 0; }
    // The list's status filter value: 1 removed, 2 kept, 3 only mistaken; 0 not listed.
    int State() const;
    // Takes in the next history row of the member (any kind).
    void Fold(const ViolationRow &row);
};

// The violation list's summary table, kept in the same transaction as the records it sums (the
// caller holds the database lock and the write transaction).
namespace MemberSummaries {

// The tables and indexes, created when missing (portable DDL: also the PostgreSQL schema's).
// SQLite keeps the tables in their key's order: "/*ROWID*/" marks where "WITHOUT ROWID" goes.
extern const char *const TableSql;
// How many entries each plan lists, by state and reason, so a page needs no count over the plan.
extern const char *const CountsSql;

// A history row (any kind) was stored; row.id is set.
bool AddRecord(CDbConnection &db, qint64 accountId, const ViolationRow &row);
// Folds the member's rows again (after records were marked mistaken).
bool Recompute(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid);
// The records of a plan (of one of its rooms when roomId is not empty) are about to be deleted.
bool RemovePlan(CDbConnection &db, qint64 accountId, qint64 planId, const QString &roomId);
// Fills the tables anew from the stored records (migration).
bool Rebuild(CDbConnection &db);
// Counts the entries anew (migration, after Rebuild).
bool Recount(CDbConnection &db);

// One page of the plan's list, newest first, and how many entries pass the filters.
bool Page(CDbConnection &db, qint64 accountId, qint64 planId, const ViolationListQuery &query,
          QList<MemberSummary> *page, int *total);

} // namespace MemberSummaries

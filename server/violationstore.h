#pragma once

#include "server/storeresult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class CServerDb;
class CSqlQuery;
struct MemberSummary;
struct ViolationListQuery;

// What kind of entry a row of the member's history is.
enum class ViolationKind {
    Violation = 0, // reported by "addViolation"
    Relation = 1,  // punished through the member who invited them
    Kick = 2,      // a removal report; not a violation
};

// A member as named in a request, with who invited them.
struct MemberRef {
    QString wxid;
    QString nickname;
    QString inviteWxid;
    QString inviteNickname;
    QString inviteHeadimgurl;
};

// One stored history row.
struct ViolationRow {
    qint64 id = 0;
    qint64 planId = 0;
    QString planName;
    QString roomId;
    MemberRef member;
    ViolationKind kind = ViolationKind::Violation;
    int reason = 0;
    int isKick = 0;
    int isCount = 0;
    int kickStatus = 0;
    int times = 0; // counted violations of the member when the row was stored
    QString parentWxid;
    qint64 ctime = 0;
    QJsonObject evidence; // what triggered the violation; empty when not told
    int isTrial = 0;      // 1: a plan on trial judged it; nothing was done
    int wouldPunish = 0;  // the punishment mode a trial verdict would have taken
    int isBlack = 0;      // 1: the removal this row reports also blacklisted the member
    int mistaken = 0;     // 1: undone as a mistake; counts toward nothing but "mistaken"

    bool IsViolation() const { return kind != ViolationKind::Kick; }
    // The row reports the member's removal from the room.
    bool ReportsRemoval() const;
};

struct ViolationInput {
    qint64 planId = 0;
    QString roomId;
    MemberRef member;
    int reason = 0;
    int isKick = 0;
    int isCount = 0;
    int kickStatus = 0;
    QJsonObject evidence;
    int isTrial = 0;
    int wouldPunish = 0;
    int warningDays = 0; // count only violations of the last N days; 0: all
    int isBlack = 0;
};

struct KickReport {
    QString roomId;
    QList<MemberRef> members;
    int times = 0;
    int kickStatus = 0;
    int isBlack = 0; // 1: the removal also blacklisted the members
};

// Reading history rows: the columns to select (the plan's name given by an SQL expression over
// the rows "v") and the row from a query's columns starting at `first`.
namespace ViolationRows {
QByteArray Columns(const char *planName);
ViolationRow Read(const CSqlQuery &query, int first = 0);
} // namespace ViolationRows

// Violations, relation punishments and removal reports of each account.
class CViolationStore
{
public:
    static constexpr int RelationReason = 11;

    explicit CViolationStore(CServerDb &db) : m_db(db) {}

    StoreResult Add(qint64 accountId, const ViolationInput &input, qint64 *id, int *currentTimes);
    StoreResult AddRelation(qint64 accountId, qint64 planId, const QString &roomId, const QString &parentWxid,
                            const QList<MemberRef> &members, int isKick, int kickStatus);
    StoreResult AddKicks(qint64 accountId, const QList<KickReport> &reports, int reason);

    // History rows of a plan (one room when roomId is not empty; one member when wxid is not empty), oldest first;
    // with maxRows > 0 only the newest maxRows of them.
    StoreResult Rows(qint64 accountId, qint64 planId, const QString &roomId, const QString &wxid,
                     QList<ViolationRow> *rows, int maxRows = 0);
    // One page of the plan's violation list (one entry per member and room, newest first) and how
    // many entries pass the filters.
    StoreResult Summaries(qint64 accountId, qint64 planId, const ViolationListQuery &query,
                          QList<MemberSummary> *page, int *total);
    // The account's violations (no removal reports) after the id `afterId`, oldest first, with plan
    // names: at most `limit` rows and, beyond the first row, about `byteBudget` bytes of text.
    // more: rows may follow the last one given.
    StoreResult AllViolations(qint64 accountId, qint64 afterId, int limit, qint64 byteBudget,
                              QList<ViolationRow> *rows, bool *more);

    // Longest nickname kept (characters) and largest evidence kept (bytes of compact JSON); longer
    // ones are cut when stored, never refused.
    static constexpr int MaxNameLength = 128;
    static constexpr int MaxEvidenceBytes = 2048;
    // Marks every violation of the member in the room (any plan) as mistaken, with the aggregates.
    // marked: rows newly marked; isBlack: any of those violations blacklisted the member.
    StoreResult MarkMistaken(qint64 accountId, const QString &roomId, const QString &wxid, int *marked,
                             bool *isBlack);

private:
    CServerDb &m_db;
};

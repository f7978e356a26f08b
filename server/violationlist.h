#pragma once

#include "server/violationstore.h"

#include <QJsonArray>
#include <QJsonObject>

struct MemberSummary;

// Filters and paging of the per-member violation list.
struct ViolationListQuery {
    // Where the keyword is searched ("kw_type"): the member id, the nickname, or either.
    enum KeywordType { KeywordAny = 0, KeywordInId = 16, KeywordInName = 32 };

    QString roomId;
    QString wxid;
    QString keyword;
    int keywordType = KeywordAny;
    QString parentWxid;
    // 1 removed, 2 not removed (both without mistaken entries), 3 mistaken entries only, 0 any
    int status = 0;
    int reason = 0; // 0 any
    int page = 0;   // 1-based; 0 with pageSize 0 means everything on one page
    int pageSize = 0;
};

// No reply of the list or the detail route carries more entries than this: "everything on one
// page" and larger pages are cut to it (the pager then counts pages of this size), and a member's
// detail shows their newest entries.
constexpr int kMaxListEntries = 1000;

// Turns history rows into the JSON arrays of the list, detail and full-record replies.
class CViolationList
{
public:
    // {"data": [...], "pager": {"numPages", "numRecords"}} of one page of entries (one per member
    // and room) out of `total` that pass the query's filters.
    static QJsonObject Summaries(const QList<MemberSummary> &page, int total, const ViolationListQuery &query);
    // One entry per history row of a member, oldest first.
    static QJsonArray Details(const QList<ViolationRow> &rows);
    // Every violation with its plan, for inspection outside the plug-in.
    static QJsonArray Records(const QList<ViolationRow> &rows);
};

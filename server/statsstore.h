#pragma once

#include "server/storeresult.h"

#include <QJsonObject>
#include <QString>

class CServerDb;

// What the statistics route sums: one plan or all, one room or all, local days in a range.
struct StatsFilter
{
    qint64 planId = 0; // 0: every plan
    QString roomId; // empty: every room
    // Local days since 1970-01-01, inclusive; a missing bound is open.
    bool hasBegin = false;
    bool hasEnd = false;
    qint64 beginDay = 0;
    qint64 endDay = 0;
    int tzMinutes = 0; // east of UTC, a multiple of 15
    int top = 10;
};

// The account's figures, read from the running aggregates (not from the records).
class CStatsStore
{
public:
    explicit CStatsStore(CServerDb &db)
        : m_db(db)
    {
    }

    // The reply's payload: totals per category, by_reason, by_room, by_day, top_members, days,
    // trial_by_reason.
    StoreResult Figures(qint64 accountId, const StatsFilter &filter, QJsonObject *figures);

private:
    CServerDb &m_db;
};

#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// What the statistics route is asked: one plan or all, an optional room, a range of local
// dates and the local time zone the dates are counted in.
struct StatsQuery
{
    int planId = 0;     // 0: every plan
    QString roomId;     // empty: every room
    QDate beginDate;    // null: no lower bound
    QDate endDate;      // null: no upper bound; both inclusive
    int tzMinutes = 0;  // minutes east of UTC
    int top = 10;       // how many members the top list holds

    bool operator==(const StatsQuery &other) const;
    bool operator!=(const StatsQuery &other) const { return !(*this == other); }
};

// The account's figures over its records as the statistics route answers them. A record counts
// in trial, else in mistaken, else in exactly one of removed, failed, warned and recorded; total
// counts every record.
struct StatsReport
{
    struct Outcomes
    {
        int removed = 0;
        int warned = 0;
        int recorded = 0;
        int failed = 0;
        int trial = 0;
        int mistaken = 0;
    };

    // One local day that has records; byReason counts only what is neither trial nor mistaken.
    struct Day
    {
        QDate date;
        Outcomes outcomes;
        QMap<int, int> byReason;
    };

    struct Member
    {
        QString wxid;
        QString roomId;
        QString nickname;
        int count = 0;
    };

    int total = 0;
    Outcomes outcomes;
    QMap<int, int> byReason;      // reason code -> records (every record, code 0 included)
    QMap<QString, int> byRoom;    // room id -> records
    QList<Day> days;              // ascending by date
    QList<Member> topMembers;     // most first
    QMap<int, int> trialByReason; // reason code -> trial records

    bool IsEmpty() const { return total == 0; }
    // The report of a route's data object; absent keys read as 0 / empty.
    static StatsReport FromJson(const QJsonObject &data);
};

Q_DECLARE_METATYPE(StatsQuery)
Q_DECLARE_METATYPE(StatsReport)

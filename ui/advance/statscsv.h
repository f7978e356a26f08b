#pragma once

#include "model/statsreport.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The statistics page's figures as a CSV file a spreadsheet opens as Chinese: UTF-8 with a byte
// order mark, CRLF lines, one section after another (summary, days by reason, day outcomes,
// rooms, top members, and the trial plan's figures when there are any), a blank line between.
namespace StatsCsv {

struct Names
{
    QString planName;                                          // "全部方案" for all plans
    std::function<QString(const QString &roomId)> room;        // the room's name; empty: its id
    std::function<QString(const StatsReport::Member &)> member; // the member's name; empty: nickname
};

QByteArray Write(const StatsQuery &query, const StatsReport &report, const Names &names);
// One field quoted when it holds a comma, a quote or a line break.
QString Field(const QString &text);

} // namespace StatsCsv

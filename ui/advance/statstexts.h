#pragma once

#include "model/statsreport.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

// The statistics page's words and colours, shared by its charts and its CSV export.
namespace StatsTexts {

enum Figure { Total, Removed, Warned, Recorded, Failed, Trial, Mistaken };
// In the order the summary shows them.
QList<Figure> Figures();
QString FigureText(Figure figure);
int FigureValue(const StatsReport &report, Figure figure);
// Outcome figures of one day (Total is not one).
int DayValue(const StatsReport::Day &day, Figure figure);

// A reason code's text; code 0 and codes this plug-in does not know are "其他".
QString ReasonText(int code);
// The codes that occur, ascending, "其他" last.
QList<int> ReasonOrder(const QList<int> &codes);
// Counts by code with the codes shown as "其他" added up under 0.
QMap<int, int> FoldReasons(const QMap<int, int> &counts);
QColor ReasonColor(int code);
QColor FigureColor(Figure figure);

// Every day of the range, ascending; the report's own days when the range is open.
QList<QDate> RangeDays(const QDate &begin, const QDate &end, const StatsReport &report);
// The report's day of that date; a day of zeros when it has none.
StatsReport::Day DayOf(const StatsReport &report, const QDate &date);

} // namespace StatsTexts

/*
 * Maps report figures and violation reason codes to the page's Chinese labels, values and colours,
 * and lists the days of a range. ReasonText, ReasonOrder, FoldReasons and ReasonColor all treat
 * code 0, negative codes and codes with no ViolationReason text as one "other" entry under code 0.
 * Charts, legends and exports therefore group them the same way. ReasonColor also sends codes past
 * its colour table to the "other" colour.
 */
#include "ui/advance/statstexts.h"

#include "model/violationreason.h"

#include <algorithm>

namespace {

// One hue per reason, apart enough to tell stacked parts from each other.
const char *const kReasonColors[] = {
    "#A0AEC0", // 0 other
    "#0A5AE2", "#36B37E", "#FFAB00", "#FF5630", "#6554C0", "#00B8D9", "#F78C40", "#8B5E3C",
    "#8E9AAF", "#2F855A", "#B7791F", "#805AD5", "#D53F8C", "#319795", "#4A5568",
};

} // namespace

namespace StatsTexts {

QList<Figure> Figures()
{
    return {Total, Removed, Warned, Recorded, Failed, Trial, Mistaken};
}

QString FigureText(Figure figure)
{
    switch (figure) {
    case Total:
        return QStringLiteral("违规总数");
    case Removed:
        return QStringLiteral("已踢出");
    case Warned:
        return QStringLiteral("已警告");
    case Recorded:
        return QStringLiteral("仅记录");
    case Failed:
        return QStringLiteral("踢出失败");
    case Trial:
        return QStringLiteral("试运行");
    case Mistaken:
        return QStringLiteral("误判");
    }
    // Reached only for a value outside the enum.
    return QString();
}

namespace {
int outcomeValue(const StatsReport::Outcomes &o, Figure figure)
{
    switch (figure) {
    case Removed:
        return o.removed;
    case Warned:
        return o.warned;
    case Recorded:
        return o.recorded;
    case Failed:
        return o.failed;
    case Trial:
        return o.trial;
    case Mistaken:
        return o.mistaken;
    // Total is not an outcome, so it gives 0 here; FigureValue reads report.total instead.
    case Total:
        break;
    }
    return 0;
}
} // namespace

int FigureValue(const StatsReport &report, Figure figure)
{
    return figure == Total ? report.total : outcomeValue(report.outcomes, figure);
}

int DayValue(const StatsReport::Day &day, Figure figure)
{
    return outcomeValue(day.outcomes, figure);
}

QString ReasonText(int code)
{
    // Codes 0 and below are never looked up.
    const QString text = code > 0 ? ViolationReason::TextFromCode(code) : QString();
    return text.isEmpty() ? QStringLiteral("其他") : text;
}

QList<int> ReasonOrder(const QList<int> &codes)
{
    QList<int> known;
    bool other = false;
    for (int code : codes) {
        // Example, assuming codes 3 and 5 have texts: {5,-1,3,5,0} gives known {5,3}, sorted to
        // {3,5}, then 0 is added for "other": {3,5,0}.
        if (code <= 0 || ViolationReason::TextFromCode(code).isEmpty())
            other = true;
        else if (!known.contains(code))
            known << code;
    }
    std::sort(known.begin(), known.end());
    if (other)
        known << 0;
    return known;
}

QMap<int, int> FoldReasons(const QMap<int, int> &counts)
{
    QMap<int, int> folded;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool known = it.key() > 0 && !ViolationReason::TextFromCode(it.key()).isEmpty();
        // Example with 99 unknown: {0:2, 3:4, 99:1} folds to {0:3, 3:4}.
        folded[known ? it.key() : 0] += it.value();
    }
    return folded;
}

QColor ReasonColor(int code)
{
    // The table has 16 entries, so codes 1 to 15 have their own colour. Code 16 and up, like
    // unknown codes, use entry 0.
    const int count = int(sizeof(kReasonColors) / sizeof(kReasonColors[0]));
    const int index = code > 0 && code < count && !ViolationReason::TextFromCode(code).isEmpty() ? code : 0;
    return QColor(QString::fromLatin1(kReasonColors[index]));
}

QColor FigureColor(Figure figure)
{
    switch (figure) {
    case Removed:
        return QColor(QStringLiteral("#0A5AE2"));
    case Warned:
        return QColor(QStringLiteral("#FFAB00"));
    case Recorded:
        return QColor(QStringLiteral("#8E9AAF"));
    case Failed:
        return QColor(QStringLiteral("#E5484D"));
    case Trial:
        return QColor(QStringLiteral("#805AD5"));
    case Mistaken:
        return QColor(QStringLiteral("#319795"));
    case Total:
        break;
    }
    // Total, and any value outside the enum, use near-black.
    return QColor(QStringLiteral("#1A1A1A"));
}

QList<QDate> RangeDays(const QDate &begin, const QDate &end, const StatsReport &report)
{
    QList<QDate> days;
    // A closed range lists every date inclusively, whether or not the report has it; e.g. 1st to
    // 7th gives seven dates. Otherwise the report's own dates are used, in its order.
    if (begin.isValid() && end.isValid() && begin <= end) {
        for (QDate d = begin; d <= end; d = d.addDays(1))
            days << d;
        return days;
    }
    for (const StatsReport::Day &day : report.days)
        days << day.date;
    return days;
}

StatsReport::Day DayOf(const StatsReport &report, const QDate &date)
{
    for (const StatsReport::Day &day : report.days) {
        if (day.date == date)
            return day;
    }
    // A missing date gives a Day with only its date set; the rest is whatever Day's default
    // construction leaves.
    StatsReport::Day empty;
    empty.date = date;
    return empty;
}

} // namespace StatsTexts

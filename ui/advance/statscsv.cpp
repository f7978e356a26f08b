/*
 * Builds the statistics CSV as one string through CRows, then encodes it as UTF-8. Write fills the
 * sections in a fixed order from the query's dates and the report. StatsTexts supplies the labels,
 * figure values, day list, reason folding and reason order, and Names supplies display names with
 * fallbacks.
 */
#include "ui/advance/statscsv.h"

#include "ui/advance/statstexts.h"

#include <QStringList>

#include <algorithm>

namespace {

using StatsTexts::Figure;

// Accumulates the file text. Each row's fields pass through StatsCsv::Field, are joined with
// commas and end with CRLF.
class CRows
{
public:
    void Add(const QStringList &fields)
    {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << StatsCsv::Field(field);
        m_text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    void Section(const QString &title)
    {
        // A blank line goes before every section except the first, so the file starts directly
        // with its first title.
        if (!m_text.isEmpty())
            m_text += QStringLiteral("\r\n");
        Add({title});
    }
    QString Text() const { return m_text; }

private:
    QString m_text;
};

QString num(int value)
{
    return QString::number(value);
}

// Falls back to the id when no lookup is set or the lookup returns empty.
QString roomName(const StatsCsv::Names &names, const QString &roomId)
{
    const QString name = names.room ? names.room(roomId) : QString();
    return name.isEmpty() ? roomId : name;
}

// Takes the first non-empty value among the lookup, the nickname and the wxid.
QString memberName(const StatsCsv::Names &names, const StatsReport::Member &member)
{
    QString name = names.member ? names.member(member) : QString();
    if (name.isEmpty())
        name = member.nickname;
    return name.isEmpty() ? member.wxid : name;
}

QString dateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

namespace StatsCsv {

// A field holding a comma, a quote, CR or LF is wrapped in quotes with each inner quote doubled,
// so a"b,c becomes "a""b,c". Any other field, the empty one included, passes unchanged.
QString Field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray Write(const StatsQuery &query, const StatsReport &report, const Names &names)
{
    CRows rows;
    rows.Section(QStringLiteral("汇总"));
    rows.Add({QStringLiteral("方案"), names.planName});
    rows.Add({QStringLiteral("日期范围"),
              QStringLiteral("%1 至 %2").arg(dateText(query.beginDate), dateText(query.endDate))});
    for (Figure figure : StatsTexts::Figures())
        rows.Add({StatsTexts::FigureText(figure), num(StatsTexts::FigureValue(report, figure))});

    const QList<QDate> days = StatsTexts::RangeDays(query.beginDate, query.endDate, report);
    // Reason columns come from every day's keys, handed to ReasonOrder to fix the column order
    // shared by the header and all date rows.
    QList<int> codes;
    for (const StatsReport::Day &day : report.days)
        codes += day.byReason.keys();
    const QList<int> reasons = StatsTexts::ReasonOrder(codes);

    rows.Section(QStringLiteral("每日违规（按原因）"));
    QStringList header{QStringLiteral("日期")};
    for (int code : reasons)
        header << StatsTexts::ReasonText(code);
    header << QStringLiteral("合计");
    rows.Add(header);
    for (const QDate &date : days) {
        const QMap<int, int> byReason = StatsTexts::FoldReasons(StatsTexts::DayOf(report, date).byReason);
        QStringList row{dateText(date)};
        // Each cell reads the day's folded map, giving 0 where a code is absent. The total adds
        // only the cells shown in the row.
        int sum = 0;
        for (int code : reasons) {
            sum += byReason.value(code);
            row << num(byReason.value(code));
        }
        row << num(sum);
        rows.Add(row);
    }

    rows.Section(QStringLiteral("每日处理结果"));
    const QList<Figure> outcomes{StatsTexts::Removed, StatsTexts::Warned, StatsTexts::Recorded, StatsTexts::Failed,
                                 StatsTexts::Trial, StatsTexts::Mistaken};
    header = QStringList{QStringLiteral("日期")};
    for (Figure figure : outcomes)
        header << StatsTexts::FigureText(figure);
    rows.Add(header);
    for (const QDate &date : days) {
        const StatsReport::Day day = StatsTexts::DayOf(report, date);
        QStringList row{dateText(date)};
        for (Figure figure : outcomes)
            row << num(StatsTexts::DayValue(day, figure));
        rows.Add(row);
    }

    rows.Section(QStringLiteral("各群违规"));
    rows.Add({QStringLiteral("群名称"), QStringLiteral("群ID"), QStringLiteral("违规次数")});
    QList<QPair<QString, int>> rooms;
    for (auto it = report.byRoom.cbegin(); it != report.byRoom.cend(); ++it)
        rooms << qMakePair(it.key(), it.value());
    // Rooms are ordered by count, highest first, and equal counts keep byRoom's iteration order.
    // For example, x:3, y:5, z:3 comes out as y, x, z.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return a.second > b.second; });
    for (const auto &room : qAsConst(rooms))
        rows.Add({roomName(names, room.first), room.first, num(room.second)});

    rows.Section(QStringLiteral("违规最多的成员"));
    rows.Add({QStringLiteral("排名"), QStringLiteral("成员"), QStringLiteral("微信号"), QStringLiteral("所在群"),
              QStringLiteral("违规次数")});
    for (int i = 0; i < report.topMembers.size(); ++i) {
        const StatsReport::Member &member = report.topMembers.at(i);
        rows.Add({num(i + 1), memberName(names, member), member.wxid, roomName(names, member.roomId),
                  num(member.count)});
    }

    // This section appears only when the trial outcome count is positive. Its reasons are folded
    // and ordered the same way as the day columns.
    if (report.outcomes.trial > 0) {
        rows.Section(QStringLiteral("试运行方案（未执行处罚）按原因"));
        rows.Add({QStringLiteral("违规原因"), QStringLiteral("次数")});
        const QMap<int, int> trial = StatsTexts::FoldReasons(report.trialByReason);
        for (int code : StatsTexts::ReasonOrder(trial.keys()))
            rows.Add({StatsTexts::ReasonText(code), num(trial.value(code))});
    }
    // Prefixes the UTF-8 byte order mark that the namespace's description names, so a spreadsheet
    // reads the text as UTF-8.
    return QByteArrayLiteral("\xEF\xBB\xBF") + rows.Text().toUtf8();
}

} // namespace StatsCsv

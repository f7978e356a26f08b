/*
 * Serves the statistics request: it reads the query items into a StatsFilter, checking each one
 * and answering the first bad one with a bad-request reply that names its key. Once all pass, the
 * stats store fills the figures and they are returned inside the usual result envelope.
 */
#include "server/serverroutes.h"

#include "server/bodyreader.h"

#include <QDate>

namespace {

// Offsets in minutes: -720 is twelve hours west of UTC, 840 fourteen hours east.
constexpr int kMinTz = -720;
constexpr int kMaxTz = 840;
constexpr int kMaxTop = 100;
// Local days are cut on quarter hours.
constexpr int kTzStep = 15;

QJsonObject BadValue(const char *key)
{
    return ServerReply::BadRequest(QStringLiteral("字段取值错误：%1").arg(QLatin1String(key)));
}

// A local date "YYYY-MM-DD" as days since 1970-01-01; true when absent.
bool ReadDate(const HttpRequest &req, const char *key, bool *present, qint64 *day)
{
    const QString text = ServerReply::Query(req, key);
    *present = !text.isEmpty();
    if (!*present)
        return true;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The text must be exactly ten characters and a real calendar date.
    if (text.size() != 10 || !date.isValid())
        return false;
    *day = QDate(1970, 1, 1).daysTo(date);
    return true;
}

// Minutes east of UTC, signed.
bool ReadTz(const HttpRequest &req, int *tz)
{
    QString text = ServerReply::Query(req, "tz");
    *tz = 0;
    if (text.isEmpty())
        return true;
    // An optional sign then one to four digits: "-300" and "+330" pass, "+350" fails the
    // quarter-hour step and "900" the range.
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    if (text.isEmpty() || text.size() > 4)
        return false;
    for (const QChar c : qAsConst(text)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *tz = negative ? -text.toInt() : text.toInt();
    return *tz >= kMinTz && *tz <= kMaxTz && *tz % kTzStep == 0;
}

} // namespace

QJsonObject CServerRoutes::Stats(const ServerAccount &account, const HttpRequest &req)
{
    StatsFilter filter;
    const QString plan = ServerReply::Query(req, "plan_id");
    // An absent plan_id or "0" is not parsed and leaves the filter's plan as StatsFilter sets it.
    if (!plan.isEmpty() && plan != QLatin1String("0") && !CBodyReader::ParseId(plan, &filter.planId))
        return BadValue("plan_id");
    filter.roomId = ServerReply::Query(req, "room_id");
    if (!ReadDate(req, "begin_date", &filter.hasBegin, &filter.beginDay))
        return BadValue("begin_date");
    // An end before the begin is refused; the same day for both is allowed.
    if (!ReadDate(req, "end_date", &filter.hasEnd, &filter.endDay)
        || (filter.hasBegin && filter.hasEnd && filter.endDay < filter.beginDay))
        return BadValue("end_date");
    if (!ReadTz(req, &filter.tzMinutes))
        return BadValue("tz");
    // top defaults to 10 and must lie in 1..100 when given.
    if (ServerReply::Query(req, "top").isEmpty())
        filter.top = 10;
    else if (!ServerReply::QueryCount(req, "top", &filter.top) || filter.top < 1 || filter.top > kMaxTop)
        return BadValue("top");
    QJsonObject figures;
    const StoreResult result = m_stats.Figures(account.id, filter, &figures);
    // The figures are only sent along when the store reports success.
    return ServerReply::Data(result, result.IsOk() ? figures : QJsonObject());
}

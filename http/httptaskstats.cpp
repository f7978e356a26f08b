/*
 * Builds the statistics query from a StatsQuery. A StatsReport is read only for code 0; any other
 * code gives a default report.
 */
#include "http/httptaskstats.h"

CHttpTaskStats::CHttpTaskStats(const StatsQuery &query, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::GetStats, std::move(handler))
{
    // Plan 0 and empty values mean "no filter" and are left out.
    if (query.planId > 0)
        AddQuery(QStringLiteral("plan_id"), QString::number(query.planId));
    if (!query.roomId.isEmpty())
        AddQuery(QStringLiteral("room_id"), query.roomId);
    // Invalid dates are left out; valid ones are sent in Qt's ISO date form.
    if (query.beginDate.isValid())
        AddQuery(QStringLiteral("begin_date"), query.beginDate.toString(Qt::ISODate));
    if (query.endDate.isValid())
        AddQuery(QStringLiteral("end_date"), query.endDate.toString(Qt::ISODate));
    // The time-zone offset is always sent, 0 included.
    AddQuery(QStringLiteral("tz"), QString::number(query.tzMinutes));
    if (query.top > 0)
        AddQuery(QStringLiteral("top"), QString::number(query.top));
}

void CHttpTaskStats::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.code == 0 ? StatsReport::FromJson(reply.data) : StatsReport(), reply.message);
}

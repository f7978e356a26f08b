#pragma once

#include "http/envelopetask.h"
#include "model/statsreport.h"

// The account's figures over its records (plan, room, local dates, top members).
class CHttpTaskStats
    : public TEnvelopeTask<std::function<void(int code, const StatsReport &report, const QString &message)>>
{
public:
    CHttpTaskStats(const StatsQuery &query, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

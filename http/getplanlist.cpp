#include "http/getplanlist.h"

#include "model/planjson.h"

#include <QJsonArray>

CGetPlanList::CGetPlanList(Handler handler)
    : TEnvelopeTask(EnvelopePolicy::GetPlanList, std::move(handler))
{
}

void CGetPlanList::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    // Filled as far as the data object allows, also for a failure code.
    handler(reply.code, PlanJson::PlansFromServerList(reply.data.value(QStringLiteral("data")).toArray()),
            reply.message);
}

/*
 * Sends a create-plan request whose body is the plan's JSON. When the reply arrives, it passes the
 * handler a copy of the plan carrying the id the server assigned.
 */
#include "http/addplan.h"

#include "model/planjson.h"

namespace {
const QString kId = QStringLiteral("id");
}

CAddPlan::CAddPlan(const CPlanViolationCfg &plan, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::AddPlan, std::move(handler))
    , m_plan(plan)
{
    SetBody(PlanJson::ToText(PlanJson::AddPlanJson(m_plan)));
}

void CAddPlan::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    CPlanViolationCfg added = m_plan;
    if (!reply.data.isEmpty())
        added.SetPlanId(reply.data.contains(kId) ? GetStringFromJsonObj(reply.data, kId).toInt() : 0);
    handler(reply.code, added, reply.message);
}

/*
 * Sends the plan id as the "id" query item and reports it back only when the reply carried a data
 * object.
 */
#include "http/deleteplan.h"

CDeletePlan::CDeletePlan(int planId, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::DeletePlan, std::move(handler))
    , m_planId(planId)
{
    AddQuery(QStringLiteral("id"), QString::number(planId));
}

void CDeletePlan::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.data.isEmpty() ? 0 : m_planId, reply.message);
}

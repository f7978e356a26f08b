/*
 * Posts the caller's body unchanged and echoes it back to the handler only when the reply carried
 * a data object.
 */
#include "http/modifyplan.h"

CModifyPlan::CModifyPlan(const QString &body, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::ModifyPlan, std::move(handler))
{
    SetBody(body);
}

void CModifyPlan::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.data.isEmpty() ? QString() : BodyText(), reply.message);
}

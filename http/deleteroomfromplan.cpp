/*
 * Posts the room and plan ids as a JSON text body. The handler gets only the code and message, and
 * the data object is never read.
 */
#include "http/deleteroomfromplan.h"

#include "model/planjson.h"

CDeleteRoomFromPlan::CDeleteRoomFromPlan(const QString &roomId, const QString &planId, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::DeleteRoomFromPlan, std::move(handler))
{
    SetBody(PlanJson::ToText(PlanJson::DeleteRoomJson(roomId, planId)));
}

void CDeleteRoomFromPlan::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.message);
}

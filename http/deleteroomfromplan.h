/*
 * Declares the task that removes a room from a plan; its handler receives only a result code and
 * message.
 */
#pragma once

#include "http/envelopetask.h"

// Removes one room from a plan.
class CDeleteRoomFromPlan : public TEnvelopeTask<std::function<void(int code, const QString &message)>>
{
public:
    CDeleteRoomFromPlan(const QString &roomId, const QString &planId, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

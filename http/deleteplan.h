#pragma once

#include "http/envelopetask.h"

// Deletes a plan (and the server's records under it).
class CDeletePlan : public TEnvelopeTask<std::function<void(int code, int planId, const QString &message)>>
{
public:
    // The handler's planId: the id that was sent (0 when no data came back).
    CDeletePlan(int planId, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    int m_planId = 0;
};

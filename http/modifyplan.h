#pragma once

#include "http/envelopetask.h"

// Changes a plan with a body the caller built (rename, rooms, rule, punishments and rule).
class CModifyPlan
    : public TEnvelopeTask<std::function<void(int code, const QString &body, const QString &message)>>
{
public:
    // The handler's body: the text that was sent (empty when no data came back).
    CModifyPlan(const QString &body, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

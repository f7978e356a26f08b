#pragma once

#include "http/envelopetask.h"
#include "model/planviolationcfg.h"

// Creates a plan; the handler receives the plan with the id the server gave it.
class CAddPlan
    : public TEnvelopeTask<std::function<void(int code, const CPlanViolationCfg &plan, const QString &message)>>
{
public:
    CAddPlan(const CPlanViolationCfg &plan, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    CPlanViolationCfg m_plan;
};

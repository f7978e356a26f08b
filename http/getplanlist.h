/*
 * Declares the plan-list task; its handler receives the code, the plans read from the reply and
 * the message.
 */
#pragma once

#include "http/envelopetask.h"
#include "model/planviolationcfg.h"

#include <QList>

// Reads every plan of the account.
class CGetPlanList
    : public TEnvelopeTask<std::function<void(int code, const QList<CPlanViolationCfg> &plans, const QString &message)>>
{
public:
    explicit CGetPlanList(Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

#pragma once

#include "http/envelopetask.h"
#include "model/violationrecord.h"

#include <QList>

// Every violation of one member in one room under one plan, with a description each
// (in violation_reason) and the local time (in timestamp).
class CGetViolationRecordDetail
    : public TEnvelopeTask<std::function<void(int code, const QList<ViolationRecord> &records, const QString &message)>>
{
public:
    CGetViolationRecordDetail(const QString &planId, const QString &roomId, const QString &wxid, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

#pragma once

#include "http/envelopetask.h"
#include "model/violationrecord.h"

// Reports one violation; the handler receives the record with the server's id and count.
class CAddViolationRecord
    : public TEnvelopeTask<std::function<void(int code, const ViolationRecord &record, const QString &message)>>
{
public:
    // The inviter is looked up now, while the member is still in the room.
    CAddViolationRecord(const ViolationRecord &record, Handler handler);
    // Sends body, a Body of the record made earlier, as it is.
    CAddViolationRecord(const ViolationRecord &record, const QJsonObject &body, Handler handler);

    static QJsonObject Body(const ViolationRecord &record);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    ViolationRecord m_record;
};

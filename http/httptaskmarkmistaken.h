#pragma once

#include "http/envelopetask.h"

// Marks every record of a member in a room (every plan) as mistaken. The handler learns how
// many records were newly marked and whether any of them reported a removal that blacklisted
// the member.
class CHttpTaskMarkMistaken
    : public TEnvelopeTask<std::function<void(int code, int count, bool blacklisted, const QString &message)>>
{
public:
    CHttpTaskMarkMistaken(const QString &roomId, const QString &memberId, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};

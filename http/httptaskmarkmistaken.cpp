/*
 * Posts the room and member ids as a JSON body and reports the reply's "count" and whether its
 * "is_black" equals 1.
 */
#include "http/httptaskmarkmistaken.h"

#include "model/planjson.h"

CHttpTaskMarkMistaken::CHttpTaskMarkMistaken(const QString &roomId, const QString &memberId, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::MarkMistaken, std::move(handler))
{
    SetBody(PlanJson::ToText(
        QJsonObject{{QStringLiteral("room_id"), roomId}, {QStringLiteral("violation_wxid"), memberId}}));
}

void CHttpTaskMarkMistaken::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    // Any is_black value other than 1 reads as not blacklisted.
    handler(reply.code, GetIntFromJsonObj(reply.data, QStringLiteral("count")),
            GetIntFromJsonObj(reply.data, QStringLiteral("is_black")) == 1, reply.message);
}

/*
 * Sends the plan, room and member ids as query items. The reply's "data" array is read in Detail
 * form, whatever the code.
 */
#include "http/getviolationrecorddetail.h"

#include "http/violationrecordentry.h"

#include <QJsonArray>

CGetViolationRecordDetail::CGetViolationRecordDetail(const QString &planId, const QString &roomId,
                                                     const QString &wxid, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::GetViolationRecordDetail, std::move(handler))
{
    // Empty ids are sent as they are, unlike the list request's filters.
    AddQuery(QStringLiteral("plan_id"), planId);
    AddQuery(QStringLiteral("room_id"), roomId);
    AddQuery(QStringLiteral("violation_wxid"), wxid);
}

void CGetViolationRecordDetail::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code,
            ViolationRecordEntry::Read(reply.data.value(QStringLiteral("data")).toArray(), ViolationRecordEntry::Detail),
            reply.message);
}

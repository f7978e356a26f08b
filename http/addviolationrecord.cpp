#include "http/addviolationrecord.h"

#include "http/inviterjson.h"
#include "model/planjson.h"

namespace {
constexpr int kKickFailed = 2;
}

CAddViolationRecord::CAddViolationRecord(const ViolationRecord &record, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::AddViolationRecord, std::move(handler))
    , m_record(record)
{
    SetBody(PlanJson::ToText(Body(m_record)));
}

QJsonObject CAddViolationRecord::Body(const ViolationRecord &record)
{
    QJsonObject body{{QStringLiteral("plan_id"), record.plan_id},
                     {QStringLiteral("room_id"), record.room_id},
                     {QStringLiteral("violation_wxid"), record.wxid},
                     {QStringLiteral("violation_reason"), record.ReasonCode()},
                     {QStringLiteral("nickname"), record.nick_name},
                     {QStringLiteral("is_kick"), record.is_kick},
                     {QStringLiteral("is_count_violation_times"), record.is_count_violation_times ? 1 : 0}};
    if (record.kick_status == kKickFailed)
        body.insert(QStringLiteral("kick_status"), record.kick_status);
    InviterJson::Insert(&body, record.room_id, record.wxid);
    return body;
}

void CAddViolationRecord::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    ViolationRecord stored = m_record;
    if (!reply.data.isEmpty()) {
        const QString id = QStringLiteral("id");
        stored.record_id = reply.data.contains(id) ? GetStringFromJsonObj(reply.data, id).toInt() : 0;
        stored.violation_times = GetIntFromJsonObj(reply.data, QStringLiteral("current_violation_times"));
    }
    handler(reply.code, stored, reply.message);
}

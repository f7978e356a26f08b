/*
 * Sends one violation record to the server. The JSON body is built by Body, or a prepared body is
 * passed to the second constructor. When the reply arrives, the handler gets a copy of the record
 * with the server's record id and the member's current violation count filled in.
 */
#include "http/addviolationrecord.h"

#include "http/inviterjson.h"
#include "model/planjson.h"

// Delegates with the body derived from the record. A caller with its own body uses the other
// constructor, and the stored record stays the same either way.
CAddViolationRecord::CAddViolationRecord(const ViolationRecord &record, Handler handler)
    : CAddViolationRecord(record, Body(record), std::move(handler))
{
}

CAddViolationRecord::CAddViolationRecord(const ViolationRecord &record, const QJsonObject &body, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::AddViolationRecord, std::move(handler))
    , m_record(record)
{
    SetBody(PlanJson::ToText(body));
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
    // The kick status is sent only for a failed kick.
    if (record.kick_status == ViolationRecord::kKickFailed)
        body.insert(QStringLiteral("kick_status"), record.kick_status);
    InviterJson::Insert(&body, record.room_id, record.wxid);
    // Additions only where they apply, so the body of an ordinary record is unchanged.
    if (!record.evidence.isEmpty())
        body.insert(QStringLiteral("evidence"), record.evidence);
    // A trial record also carries whether it would have punished. For other records, neither field
    // is sent.
    if (record.is_trial == 1) {
        body.insert(QStringLiteral("is_trial"), 1);
        body.insert(QStringLiteral("would_punish"), record.would_punish);
    }
    if (record.warning_days > 0)
        body.insert(QStringLiteral("warning_days"), record.warning_days);
    if (record.is_black)
        body.insert(QStringLiteral("is_black"), 1);
    return body;
}

void CAddViolationRecord::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    ViolationRecord stored = m_record;
    // Empty reply data leaves the record's id and count as they were. A non-empty reply without an
    // id sets the id to 0.
    if (!reply.data.isEmpty()) {
        const QString id = QStringLiteral("id");
        stored.record_id = reply.data.contains(id) ? GetStringFromJsonObj(reply.data, id).toInt() : 0;
        stored.violation_times = GetIntFromJsonObj(reply.data, QStringLiteral("current_violation_times"));
    }
    handler(reply.code, stored, reply.message);
}

#include "http/addviolationrecord.h"

#include "model/planjson.h"
#include "http/envelopereply.h"
#include "http/inviterjson.h"

namespace {
constexpr int kKickFailed = 2;
}

CAddViolationRecord::CAddViolationRecord(QObject *parent)
    : IHttpTask(parent)
{
}

QJsonObject CAddViolationRecord::Body() const
{
    QJsonObject body{{QStringLiteral("plan_id"), m_record.plan_id},
                     {QStringLiteral("room_id"), m_record.room_id},
                     {QStringLiteral("violation_wxid"), m_record.wxid},
                     {QStringLiteral("violation_reason"), m_record.ReasonCode()},
                     {QStringLiteral("nickname"), m_record.nick_name},
                     {QStringLiteral("is_kick"), m_record.is_kick},
                     {QStringLiteral("is_count_violation_times"), m_record.is_count_violation_times ? 1 : 0}};
    if (m_record.kick_status == kKickFailed)
        body.insert(QStringLiteral("kick_status"), m_record.kick_status);
    InviterJson::Insert(&body, m_record.room_id, m_record.wxid);
    // Additions only where they apply, so the body of an ordinary record is unchanged.
    if (!m_record.evidence.isEmpty())
        body.insert(QStringLiteral("evidence"), m_record.evidence);
    if (m_record.is_trial == 1) {
        body.insert(QStringLiteral("is_trial"), 1);
        body.insert(QStringLiteral("would_punish"), m_record.would_punish);
    }
    if (m_record.warning_days > 0)
        body.insert(QStringLiteral("warning_days"), m_record.warning_days);
    return body;
}

QString CAddViolationRecord::UrlPath() const
{
    return QStringLiteral("/member-remove/addViolation");
}

QNetworkReply *CAddViolationRecord::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, PlanJson::ToText(Body()), PostRequest);
}

void CAddViolationRecord::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Parse(*this, reply, QStringLiteral("get  error"));
    if (!result.data.isEmpty()) {
        const QString id = QStringLiteral("id");
        m_record.record_id = result.data.contains(id) ? GetStringFromJsonObj(result.data, id).toInt() : 0;
        m_record.violation_times = GetIntFromJsonObj(result.data, QStringLiteral("current_violation_times"));
    }
    m_handler(result.code, m_record, result.message);
}

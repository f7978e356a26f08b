#include "http/deleteroomfromplan.h"

#include "model/planjson.h"
#include "http/envelopereply.h"

CDeleteRoomFromPlan::CDeleteRoomFromPlan(QObject *parent)
    : IHttpTask(parent)
{
}

void CDeleteRoomFromPlan::SetRoom(const QString &roomId, const QString &planId)
{
    m_roomId = roomId;
    m_planId = planId;
}

QString CDeleteRoomFromPlan::UrlPath() const
{
    return QStringLiteral("/member-remove/delPlanRoom");
}

QNetworkReply *CDeleteRoomFromPlan::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, PlanJson::ToText(PlanJson::DeleteRoomJson(m_roomId, m_planId)), PostRequest);
}

void CDeleteRoomFromPlan::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Unwrap(*this, reply, QStringLiteral("访问出错"),
                                                         QStringLiteral("自动踢人：删除计划下的群时应答数据为空"));
    m_handler(result.code, result.message);
}

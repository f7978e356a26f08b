#include "http/deleteplan.h"

#include "http/envelopereply.h"

CDeletePlan::CDeletePlan(QObject *parent)
    : IHttpTask(parent)
{
}

QString CDeletePlan::UrlPath() const
{
    return QStringLiteral("/member-remove/delPlan");
}

QNetworkReply *CDeletePlan::SendRequest(QNetworkAccessManager *nam)
{
    SetQueryItem(QStringLiteral("id"), QString::number(m_planId));
    return Get(nam, GetRequest);
}

void CDeletePlan::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    // An empty data object is a failure too: reading "errcode" from it would report success.
    const CEnvelopeReply result = CEnvelopeReply::Unwrap(*this, reply, QStringLiteral("访问出错"),
                                                         QStringLiteral("自动踢人：删除计划时应答数据为空"));
    m_handler(result.code, result.data.isEmpty() ? 0 : m_planId, result.message);
}

#include "http/modifyplan.h"

#include "http/envelopereply.h"

CModifyPlan::CModifyPlan(QObject *parent)
    : IHttpTask(parent)
{
}

QString CModifyPlan::UrlPath() const
{
    return QStringLiteral("/member-remove/modifyPlan");
}

QNetworkReply *CModifyPlan::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, m_body, PostRequest);
}

void CModifyPlan::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result =
        CEnvelopeReply::Unwrap(*this, reply, QString(), QStringLiteral("自动踢人：修改计划时应答数据为空"));
    m_handler(result.code, result.data.isEmpty() ? QString() : m_body, result.message);
}

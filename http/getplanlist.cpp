#include "http/getplanlist.h"

#include "model/planjson.h"
#include "http/envelopereply.h"

#include <QJsonArray>

CGetPlanList::CGetPlanList(QObject *parent)
    : IHttpTask(parent)
{
}

QString CGetPlanList::UrlPath() const
{
    return QStringLiteral("/member-remove/plans");
}

QNetworkReply *CGetPlanList::SendRequest(QNetworkAccessManager *nam)
{
    return Get(nam, GetRequest);
}

void CGetPlanList::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Unwrap(*this, reply, QStringLiteral("访问出错"),
                                                         QStringLiteral("自动踢人：获取计划列表时应答数据为空"));
    // Filled as far as the data object allows, also for a failure code.
    const QList<CPlanViolationCfg> plans =
        PlanJson::PlansFromServerList(result.data.value(QStringLiteral("data")).toArray());
    m_handler(result.code, plans, result.message);
}

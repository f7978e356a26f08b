#include "http/addplan.h"

#include "model/planjson.h"
#include "http/envelopereply.h"

namespace {
const QString kId = QStringLiteral("id");
}

CAddPlan::CAddPlan(QObject *parent)
    : IHttpTask(parent)
{
}

QString CAddPlan::UrlPath() const
{
    return QStringLiteral("/member-remove/addPlan");
}

QNetworkReply *CAddPlan::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, PlanJson::ToText(PlanJson::AddPlanJson(m_plan)), PostRequest);
}

void CAddPlan::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Parse(*this, reply, QStringLiteral("get config error"));
    if (!result.data.isEmpty())
        m_plan.SetPlanId(result.data.contains(kId) ? GetStringFromJsonObj(result.data, kId).toInt() : 0);
    m_handler(result.code, m_plan, result.message);
}

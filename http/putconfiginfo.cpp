#include "http/putconfiginfo.h"

#include "http/envelopereply.h"

CPutConfigInfo::CPutConfigInfo(QObject *parent)
    : CHttpTaskSetPluginCfg(parent)
{
}

void CPutConfigInfo::SetSetting(const GlobalSetting &setting)
{
    SetConfigValue(setting.ToJson());
}

QString CPutConfigInfo::UrlPath() const
{
    return QStringLiteral("/config/set");
}

QNetworkReply *CPutConfigInfo::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, ConfigBody(QStringLiteral("room_member_remove"), ConfigValue()), PostRequest);
}

void CPutConfigInfo::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Parse(*this, reply, QStringLiteral("removermember set config error"));
    m_handler(result.code, result.message);
}

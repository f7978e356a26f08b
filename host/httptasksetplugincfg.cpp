/*
 * Posts the task's configuration value under the shared configuration name as a compact JSON body;
 * reading the reply is left to subclasses.
 */
#include "host/httptasksetplugincfg.h"

#include <QJsonDocument>

CHttpTaskSetPluginCfg::CHttpTaskSetPluginCfg(QObject *parent)
    : IHttpTask(parent)
{
}

QString CHttpTaskSetPluginCfg::ConfigBody(const QString &configName, const QJsonObject &value)
{
    const QJsonObject body{{QStringLiteral("config_name"), configName}, {QStringLiteral("config_value"), value}};
    // The compact form keeps the body on one line, for example
    // {"config_name":"n","config_value":{}} when no value was set.
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString CHttpTaskSetPluginCfg::UrlPath() const
{
    return QStringLiteral("/config/set");
}

QNetworkReply *CHttpTaskSetPluginCfg::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, ConfigBody(GetTqrConfigName(), m_configValue), PostRequest);
}

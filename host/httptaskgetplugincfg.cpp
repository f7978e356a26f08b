/*
 * Fetches the plug-in's stored configuration by GET, naming it in a "config_name" query item added
 * just before sending.
 */
#include "host/httptaskgetplugincfg.h"

CHttpTaskGetPluginCfg::CHttpTaskGetPluginCfg(QObject *parent)
    : IHttpTask(parent)
{
}

QString CHttpTaskGetPluginCfg::UrlPath() const
{
    return QStringLiteral("/config/get");
}

QNetworkReply *CHttpTaskGetPluginCfg::SendRequest(QNetworkAccessManager *nam)
{
    SetQueryItem(QStringLiteral("config_name"), GetTqrConfigName());
    return Get(nam, GetRequest);
}

#pragma once

#include "host/ihttptask.h"

// Reads one configuration of a plug-in: GET "/config/get" with "config_name".
// Subclasses read the reply.
class CHttpTaskGetPluginCfg : public IHttpTask
{
    Q_OBJECT
public:
    explicit CHttpTaskGetPluginCfg(QObject *parent = nullptr);

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
};

#pragma once

#include "host/ihttptask.h"

#include <QJsonObject>

// Stores one configuration of a plug-in: POST "/config/set" with
// {"config_name", "config_value"}. Subclasses read the reply.
class CHttpTaskSetPluginCfg : public IHttpTask
{
    Q_OBJECT
public:
    explicit CHttpTaskSetPluginCfg(QObject *parent = nullptr);

    void SetConfigValue(const QJsonObject &value) { m_configValue = value; }
    QJsonObject ConfigValue() const { return m_configValue; }
    // Compact JSON body naming the configuration.
    static QString ConfigBody(const QString &configName, const QJsonObject &value);

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;

private:
    QJsonObject m_configValue;
};

#pragma once

#include "model/globalsetting.h"
#include "host/httptaskgetplugincfg.h"

#include <functional>

// Reads the global settings of advanced mode.
class CGetConfigInfo : public CHttpTaskGetPluginCfg
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const GlobalSetting &setting)>;

    explicit CGetConfigInfo(QObject *parent = nullptr);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    Handler m_handler;
};

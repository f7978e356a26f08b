#pragma once

#include "model/globalsetting.h"
#include "host/httptasksetplugincfg.h"

#include <functional>

// Stores the global settings of advanced mode.
class CPutConfigInfo : public CHttpTaskSetPluginCfg
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QString &message)>;

    explicit CPutConfigInfo(QObject *parent = nullptr);
    void SetSetting(const GlobalSetting &setting);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    Handler m_handler;
};

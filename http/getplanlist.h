#pragma once

#include "model/planviolationcfg.h"
#include "host/ihttptask.h"

#include <QList>

#include <functional>

// Reads every plan of the account.
class CGetPlanList : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QList<CPlanViolationCfg> &plans, const QString &message)>;

    explicit CGetPlanList(QObject *parent = nullptr);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    Handler m_handler;
};

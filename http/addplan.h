#pragma once

#include "model/planviolationcfg.h"
#include "host/ihttptask.h"

#include <functional>

// Creates a plan; the handler receives the plan with the id the server gave it.
class CAddPlan : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const CPlanViolationCfg &plan, const QString &message)>;

    explicit CAddPlan(QObject *parent = nullptr);
    void SetPlan(const CPlanViolationCfg &plan) { m_plan = plan; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    CPlanViolationCfg m_plan;
    Handler m_handler;
};

#pragma once

#include "host/ihttptask.h"

#include <functional>

// Deletes a plan (and the server's records under it).
class CDeletePlan : public IHttpTask
{
    Q_OBJECT
public:
    // planId: the id that was sent (0 when no reply arrived).
    using Handler = std::function<void(int code, int planId, const QString &message)>;

    explicit CDeletePlan(QObject *parent = nullptr);
    void SetPlanId(int planId) { m_planId = planId; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    int m_planId = 0;
    Handler m_handler;
};

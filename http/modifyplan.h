#pragma once

#include "host/ihttptask.h"

#include <functional>

// Changes a plan with a body the caller built (rename, rooms, rule, punishments and rule).
class CModifyPlan : public IHttpTask
{
    Q_OBJECT
public:
    // body: the text that was sent (empty when no reply arrived).
    using Handler = std::function<void(int code, const QString &body, const QString &message)>;

    explicit CModifyPlan(QObject *parent = nullptr);
    void SetBody(const QString &body) { m_body = body; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    QString m_body;
    Handler m_handler;
};

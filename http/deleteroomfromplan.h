#pragma once

#include "host/ihttptask.h"

#include <functional>

// Removes one room from a plan.
class CDeleteRoomFromPlan : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QString &message)>;

    explicit CDeleteRoomFromPlan(QObject *parent = nullptr);
    void SetRoom(const QString &roomId, const QString &planId);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    QString m_roomId;
    QString m_planId;
    Handler m_handler;
};

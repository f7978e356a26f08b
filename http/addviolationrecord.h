#pragma once

#include "model/violationrecord.h"
#include "host/ihttptask.h"

#include <functional>

// Reports one violation; the handler receives the record with the server's id and count.
class CAddViolationRecord : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const ViolationRecord &record, const QString &message)>;

    explicit CAddViolationRecord(QObject *parent = nullptr);
    void SetRecord(const ViolationRecord &record) { m_record = record; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QJsonObject Body() const;

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    ViolationRecord m_record;
    Handler m_handler;
};

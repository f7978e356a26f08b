#pragma once

#include "host/ihttptask.h"

#include <QJsonObject>

#include <functional>

// One plain request of the stand-in host to the server (seeding, reading the records), sent
// with the logged-in account's settings like any plug-in request.
class CServerRequest : public IHttpTask
{
    Q_OBJECT
public:
    // ok is false for a transport failure or a reply with a non-zero "errcode".
    using Handler = std::function<void(bool ok, const QJsonObject &data)>;

    // An empty body sends a GET.
    CServerRequest(const QString &path, const QJsonObject &body, Handler handler, QObject *parent = nullptr);

    QString UrlPath() const override { return m_path; }
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    const QString m_path;
    const QJsonObject m_body;
    const Handler m_handler;
};

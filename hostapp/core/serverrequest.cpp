/*
 * Wraps one request to the server as an IHttpTask: SendRequest sends a GET when the body is empty
 * and otherwise POSTs the body as compact JSON, and HandleReply passes ok only for a parsed,
 * non-empty reply whose errcode reads as 0.
 */
#include "hostapp/core/serverrequest.h"

#include <QJsonDocument>

CServerRequest::CServerRequest(const QString &path, const QJsonObject &body, Handler handler, QObject *parent)
    : IHttpTask(parent)
    , m_path(path)
    , m_body(body)
    , m_handler(std::move(handler))
{
}

QNetworkReply *CServerRequest::SendRequest(QNetworkAccessManager *nam)
{
    if (m_body.isEmpty())
        return Get(nam, GetRequest);
    return Post(nam, QString::fromUtf8(QJsonDocument(m_body).toJson(QJsonDocument::Compact)), PostRequest);
}

void CServerRequest::HandleReply(QNetworkReply *reply)
{
    QJsonObject data;
    const bool parsed = ParseReply(reply, data);
    const bool ok = parsed && !data.isEmpty() && GetIntFromJsonObj(data, QStringLiteral("errcode")) == 0;
    if (m_handler)
        m_handler(ok, data);
}

#pragma once

#include "http/envelopepolicy.h"
#include "http/envelopereply.h"

#include "host/ihttptask.h"
#include "host/pluginid.h"

#include <QList>
#include <QPair>

#include <functional>
#include <utility>

// The base of every request task: the request's policy, its handler and its request, all
// fixed when the task is created, and the one reply path. A task only says how the reply's
// data object becomes the handler's arguments (Deliver).
template <typename HandlerT, typename Base = IHttpTask>
class TEnvelopeTask : public Base
{
public:
    using Handler = HandlerT;

    TEnvelopeTask(EnvelopePolicy::Request request, Handler handler)
        : Base(nullptr)
        , m_policy(EnvelopePolicy::Of(request))
        , m_handler(std::move(handler))
    {
        if (m_policy.pluginId)
            this->SetPluginId(CPluginId::DODadoVuriduDuruve());
    }

    QString UrlPath() const final { return m_policy.path; }

    QNetworkReply *SendRequest(QNetworkAccessManager *nam) final
    {
        if (m_policy.method == IHttpTask::GetRequest) {
            for (const QPair<QString, QString> &item : qAsConst(m_query))
                this->SetQueryItem(item.first, item.second);
            return this->Get(nam, IHttpTask::GetRequest);
        }
        return this->Post(nam, m_body, IHttpTask::PostRequest);
    }

    // Calls the handler exactly once; nothing without a handler.
    void HandleReply(QNetworkReply *reply) final
    {
        if (m_handler)
            Deliver(m_handler, CEnvelopeReply::Open(*this, reply, m_policy));
    }

protected:
    virtual void Deliver(const Handler &handler, const CEnvelopeReply &reply) = 0;

    // Query items in the order they are sent; only for GET requests.
    void AddQuery(const QString &key, const QString &value) { m_query.append(qMakePair(key, value)); }
    // The body of a POST request.
    void SetBody(const QString &body) { m_body = body; }
    const QString &BodyText() const { return m_body; }

private:
    const CEnvelopePolicy &m_policy;
    Handler m_handler;
    QList<QPair<QString, QString>> m_query;
    QString m_body;
};


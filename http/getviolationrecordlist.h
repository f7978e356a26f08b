#pragma once

#include "model/violationrecord.h"
#include "host/ihttptask.h"

#include <QList>

#include <functional>

// One page of the violation list of a plan; with a parent member, the members punished
// together with that member.
class CGetViolationRecordList : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QList<ViolationRecord> &records, int pageCount,
                                       int recordCount, const QString &message)>;

    struct Query
    {
        QString planId;
        QString roomId;
        QString wxid;
        int page = 0;
        int pageSize = 0;
        QString keyword;
        int status = 0;
        int reason = 0;
        QString parentWxid;
    };

    explicit CGetViolationRecordList(QObject *parent = nullptr);
    void SetQuery(const Query &query) { m_query = query; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    Query m_query;
    Handler m_handler;
};

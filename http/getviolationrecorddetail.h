#pragma once

#include "model/violationrecord.h"
#include "host/ihttptask.h"

#include <QList>

#include <functional>

// Every violation of one member in one room under one plan, with a description each
// (in violation_reason) and the local time (in timestamp).
class CGetViolationRecordDetail : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QList<ViolationRecord> &records, const QString &message)>;

    explicit CGetViolationRecordDetail(QObject *parent = nullptr);
    void SetMember(const QString &planId, const QString &roomId, const QString &wxid);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    // The description of one violation: reason text, warning count, state, kick status.
    static QString Description(const QString &reason, int times, int state, int kickStatus);

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    QString m_planId;
    QString m_roomId;
    QString m_wxid;
    Handler m_handler;
};

#pragma once

#include <QJsonObject>
#include <QString>

class IHttpTask;
class QNetworkReply;
struct CEnvelopePolicy;

// The outcome of one reply as a task hands it on: result code, data object, message.
struct CEnvelopeReply
{
    int code = -1;
    QJsonObject data; // empty unless the reply carried a data object
    QString message;

    // The reply opened as the request's policy says.
    static CEnvelopeReply Open(const IHttpTask &task, QNetworkReply *reply, const CEnvelopePolicy &policy);

    // The task opens the envelope itself: transport failures give transportText, a body that
    // is no JSON object "服务异常！", a plain error reply its message (code -1), an empty or
    // unreadable "encdata" emptyText; otherwise the data object's "errcode" and, for a
    // non-zero code, its "message". A non-empty message is logged as an error.
    static CEnvelopeReply Unwrap(const IHttpTask &task, QNetworkReply *reply, const QString &transportText,
                                 const QString &emptyText);

    // The host opens the envelope (IHttpTask::ParseReply): code -1 for a missing or empty
    // object, else its "errcode"; a non-zero code is logged at information level as
    // logPrefix directly followed by the object, and the message is its "message".
    static CEnvelopeReply Parse(const IHttpTask &task, QNetworkReply *reply, const QString &logPrefix);
};

/*
 * Turns a network reply into a CEnvelopeReply in one of two ways, chosen by the request's policy.
 * Unwrap reads the raw body and deciphers its "encdata" field itself, while Parse leaves the
 * reading to the host task's ParseReply. Both give code -1 and an empty data object on failure.
 * Otherwise they read "errcode" from the data object and take "message" only for a non-zero code.
 */
#include "http/envelopereply.h"

#include "http/envelopepolicy.h"

#include "host/ihttptask.h"
#include "host/qkabasic.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace {

const QString kEncData = QStringLiteral("encdata");
const QString kErrcode = QStringLiteral("errcode");
const QString kMessage = QStringLiteral("message");

// Code stays -1 and data stays empty; failures differ only in their message.
CEnvelopeReply Failure(const QString &message)
{
    CEnvelopeReply out;
    out.message = message;
    return out;
}

CEnvelopeReply openEnvelope(const IHttpTask &task, QNetworkReply *reply, const QString &transportText,
                            const QString &emptyText)
{
    if (!reply)
        return Failure(transportText);
    if (reply->error() != QNetworkReply::NoError)
        return Failure(transportText);
    const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
    if (envelope.isEmpty())
        return Failure(QStringLiteral("服务异常！"));
    // A reply without "encdata" is a plain error reply. A plain code of 0 yields a failure with no
    // message, so nothing is logged.
    if (!envelope.contains(kEncData)) {
        const int plainCode = IHttpTask::GetIntFromJsonObj(envelope, IHttpTask::PlainCodeKey());
        if (plainCode == 0)
            return Failure(QString());
        return Failure(IHttpTask::PlainErrorText(
            plainCode, IHttpTask::GetStringFromJsonObj(envelope, IHttpTask::PlainMessageKey())));
    }
    CEnvelopeReply out;
    const QString sealed = envelope.value(kEncData).toString();
    if (!sealed.isEmpty())
        out.data = QJsonDocument::fromJson(task.Decipher(sealed).toUtf8()).object();
    // Covers both an empty "encdata" and one whose deciphered text is no JSON object.
    if (out.data.isEmpty())
        return Failure(emptyText);
    out.code = IHttpTask::GetIntFromJsonObj(out.data, kErrcode);
    if (out.code != 0)
        out.message = IHttpTask::GetStringFromJsonObj(out.data, kMessage);
    return out;
}

} // namespace

CEnvelopeReply CEnvelopeReply::Unwrap(const IHttpTask &task, QNetworkReply *reply, const QString &transportText,
                                      const QString &emptyText)
{
    const CEnvelopeReply out = openEnvelope(task, reply, transportText, emptyText);
    // A reply with code 0 has an empty message, so only failures are logged.
    if (!out.message.isEmpty())
        QKaBasic::LogError(out.message);
    return out;
}

CEnvelopeReply CEnvelopeReply::Parse(const IHttpTask &task, QNetworkReply *reply, const QString &logPrefix)
{
    CEnvelopeReply out;
    if (!task.ParseReply(reply, out.data) || out.data.isEmpty()) {
        // Cleared so that an object partly filled by a failed ParseReply is not passed on as data.
        out.data = QJsonObject();
        QKaBasic::LogInfo(logPrefix + QStringLiteral("{}"));
        return out;
    }
    out.code = IHttpTask::GetIntFromJsonObj(out.data, kErrcode);
    if (out.code != 0) {
        QKaBasic::LogInfo(logPrefix + QString::fromUtf8(QJsonDocument(out.data).toJson(QJsonDocument::Compact)));
        out.message = IHttpTask::GetStringFromJsonObj(out.data, kMessage);
    }
    return out;
}

CEnvelopeReply CEnvelopeReply::Open(const IHttpTask &task, QNetworkReply *reply, const CEnvelopePolicy &policy)
{
    if (policy.opening == CEnvelopePolicy::TaskOpens)
        return Unwrap(task, reply, policy.transportText, policy.emptyText);
    CEnvelopeReply out = Parse(task, reply, policy.logPrefix);
    // Rows with takesMessage false hand the handler no message even on failure; Parse has already
    // logged the object.
    if (!policy.takesMessage)
        out.message.clear();
    return out;
}

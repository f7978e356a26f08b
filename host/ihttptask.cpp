/*
 * Builds, sends and supervises one server request per task. BuildRequest loads the logged-in
 * account's server settings every time it runs, keeps their reply key in m_key for Decipher, and
 * forms the URL from the base URL, UrlPath and the query items; Get and Post send through it.
 * Start runs the subclass's SendRequest once, Watch attaches the finished signal, a size cap and a
 * guard timer, and OnFinished emits ReplyFinished at most once, guarded by m_done, which Cancel
 * also sets. ParseReply turns a reply body into a payload object, either from a plain error
 * envelope or from deciphered "encdata".
 */
#include "host/ihttptask.h"

#include "host/qkabasic.h"
#include "host/serversettings.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace {

const QString kEncData = QStringLiteral("encdata");
const QString kErrcode = QStringLiteral("errcode");
const QString kMessage = QStringLiteral("message");
const QString kPlainCode = QStringLiteral("code");
const QString kPlainMsg = QStringLiteral("msg");

// Codes of a plain reply that PlainErrorText extends with a hint.
constexpr int kClockSkewCode = 105;
constexpr int kTokenExpiredCode = 401;

// Doubles hold every integer up to 2^53 exactly.
constexpr double kMaxExactInteger = 9007199254740992.0;

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace

IHttpTask::IHttpTask(QObject *parent)
    : QObject(parent)
{
}

IHttpTask::~IHttpTask()
{
    // Disconnects and aborts a reply still running, so its finished signal cannot reach a task
    // being destroyed, and schedules the reply's deletion.
    Cancel();
}

void IHttpTask::SetQueryItem(const QString &key, const QString &value)
{
    m_queryItems.append(qMakePair(key, value));
}

QNetworkRequest IHttpTask::BuildRequest(int type)
{
    Q_UNUSED(type)
    QString error;
    // Settings are read anew for each request, so a changed address, token or key applies to the
    // next task sent. m_key is taken even from invalid settings, so Decipher uses whatever key was
    // loaded.
    const CServerSettings settings = CServerSettings::Load(QKaBasic::LoginUserID(), &error);
    m_key = settings.Key();
    if (!settings.IsValid()) {
        // No address: the request below fails as an unknown protocol, which still finishes.
        QKaBasic::LogError(QStringLiteral("IHttpTask::%1: %2").arg(UrlPath(), error));
        return QNetworkRequest(QUrl());
    }
    QUrl url = settings.BaseUrl();
    url.setPath(url.path() + UrlPath());
    if (!m_queryItems.isEmpty()) {
        QUrlQuery query;
        // setQueryItems keeps the list order, which is the order SetQueryItem was called in.
        query.setQueryItems(m_queryItems);
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + settings.Token().toLatin1());
    // Qt writes a request's header and body in two sends on sockets without TCP_NODELAY, which
    // it gives no way to set: on a kept-alive connection Nagle holds the body back until the
    // server's delayed ACK, some 40 ms. On loopback a fresh connection per request costs far
    // less, and leaves no idle connection behind to hold up the server's shutdown.
    if (isLoopback(url))
        request.setRawHeader("Connection", "close");
    // A 3xx reply is not followed; it reaches HandleReply as it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Aborts the transfer once no data has moved for m_timeoutMs; the guard in Watch bounds the
    // whole exchange.
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

QNetworkReply *IHttpTask::Get(QNetworkAccessManager *nam, int type)
{
    if (!nam)
        return nullptr;
    return nam->get(BuildRequest(type));
}

QNetworkReply *IHttpTask::Post(QNetworkAccessManager *nam, const QString &body, int type)
{
    if (!nam)
        return nullptr;
    QNetworkRequest request = BuildRequest(type);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    return nam->post(request, body.toUtf8());
}

bool IHttpTask::ParseReply(QNetworkReply *reply, QJsonObject &object) const
{
    object = QJsonObject();
    // Network errors, including aborts by the size cap or the guard, give false with an empty
    // object.
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
    // A body that is not JSON, or whose top level is an array, gives an empty envelope.
    if (envelope.isEmpty())
        return false;
    if (!envelope.contains(kEncData)) {
        // Plain reply: {"code":105,"msg":"x"} becomes {"errcode":105,"message":"x" followed by the
        // clock hint}; a missing or non-numeric code reads as 0 and gives false.
        const int code = GetIntFromJsonObj(envelope, kPlainCode);
        // A plain reply without an error code carries nothing: that is no success.
        if (code == 0)
            return false;
        object.insert(kErrcode, code);
        object.insert(kMessage, PlainErrorText(code, GetStringFromJsonObj(envelope, kPlainMsg)));
        return true;
    }
    const QString sealed = envelope.value(kEncData).toString();
    if (sealed.isEmpty())
        return false;
    // When Decipher fails it returns empty text, which parses to an empty object, so the result is
    // false.
    object = QJsonDocument::fromJson(Decipher(sealed).toUtf8()).object();
    return !object.isEmpty();
}

int IHttpTask::GetIntFromJsonObj(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    switch (value.type()) {
    case QJsonValue::Double:
        // toInt(0) returns 0 for a fractional number such as 2.5.
        return value.toInt(0);
    case QJsonValue::String: {
        bool ok = false;
        // " 42 " gives 42, while "4.2" or "12abc" give 0.
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

QString IHttpTask::GetStringFromJsonObj(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers up to 2^53 print without an exponent (1e15 gives "1000000000000000");
        // others use 17 significant digits, so 0.1 gives "0.10000000000000001".
        if (std::floor(d) == d && std::fabs(d) <= kMaxExactInteger)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

QString IHttpTask::GetTqrConfigName()
{
    return QStringLiteral("room_member_remove");
}

QString IHttpTask::PlainCodeKey()
{
    return kPlainCode;
}

QString IHttpTask::PlainMessageKey()
{
    return kPlainMsg;
}

QString IHttpTask::PlainErrorText(int code, const QString &message)
{
    if (code == kClockSkewCode)
        return message + QStringLiteral("(请检查电脑时间)");
    if (code == kTokenExpiredCode)
        return message + QStringLiteral("token失效");
    return message;
}

QString IHttpTask::Decipher(const QString &encdata) const
{
    return m_replyCipher.Open(encdata, m_key);
}

void IHttpTask::Start(QNetworkAccessManager *nam)
{
    // A second Start, for example from a task added twice, sends nothing.
    if (m_started)
        return;
    m_started = true;
    QNetworkReply *reply = SendRequest(nam);
    if (!reply) {
        // Reported later, like any reply, so the caller never sees a handler run inside AddTask.
        QMetaObject::invokeMethod(this, [this] { OnFinished(); }, Qt::QueuedConnection);
        return;
    }
    Watch(reply);
}

QNetworkReply *IHttpTask::Watch(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &IHttpTask::OnFinished);
    // Checked on every progress step, so a body that grows past MaxReplyBytes is aborted and ends
    // as a failed reply.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxReplyBytes && m_reply && m_reply->isRunning())
            m_reply->abort();
    });
    // Covers what the transfer timeout does not: a peer that keeps trickling bytes.
    m_guard = new QTimer(this);
    m_guard->setSingleShot(true);
    connect(m_guard, &QTimer::timeout, this, &IHttpTask::OnGuardTimeout);
    m_guard->start(2 * m_timeoutMs);
    // A reply can finish before the connect above and never emit finished again, so a queued
    // OnFinished covers it; m_done turns a second call into nothing.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, [this] { OnFinished(); }, Qt::QueuedConnection);
    return reply;
}

void IHttpTask::OnGuardTimeout()
{
    if (m_done)
        return;
    // abort emits finished at once, which runs OnFinished and sets m_done; if the reply is gone or
    // not running, OnFinished is called directly below.
    if (m_reply && m_reply->isRunning())
        m_reply->abort(); // emits finished
    if (!m_done)
        OnFinished();
}

void IHttpTask::OnFinished()
{
    if (m_done)
        return;
    m_done = true;
    if (m_guard)
        m_guard->stop();
    // m_reply is null when no request was made or the reply was already deleted; the signal then
    // carries null.
    emit ReplyFinished(m_reply.data());
}

void IHttpTask::Cancel()
{
    // m_done is set first so that neither a queued OnFinished nor the guard reports a cancelled
    // task.
    m_done = true;
    if (m_guard)
        m_guard->stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply.data();
    m_reply.clear();
    // Disconnecting before abort keeps the finished signal that abort emits from reaching
    // OnFinished.
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

#pragma once

#include "host/replycipher.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;

// One request to the host's server. A task builds its request (SendRequest, through Get or
// Post), the queue (CHttpMgr) watches the reply and, once it has finished, hands it to
// HandleReply. Every reply finishes: a transfer that stalls or runs past the task's timeout
// is aborted and reaches HandleReply as a failed reply.
class IHttpTask : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int GetRequest = 1;
    static constexpr int PostRequest = 2;
    // Replies larger than this are cut off and fail.
    static constexpr qint64 MaxReplyBytes = 32 * 1024 * 1024;

    explicit IHttpTask(QObject *parent = nullptr);
    ~IHttpTask() override;

    void SetPluginId(const QString &id) { m_pluginId = id; }
    QString PluginId() const { return m_pluginId; }
    // Query items are sent in the order they were added.
    void SetQueryItem(const QString &key, const QString &value);
    QList<QPair<QString, QString>> QueryItems() const { return m_queryItems; }

    // Bounds the transfer (no progress for this long) and the whole exchange (twice this long).
    void SetTimeout(int ms) { m_timeoutMs = ms > 0 ? ms : DefaultTimeoutMs; }
    int Timeout() const { return m_timeoutMs; }

    // Send the request to UrlPath() with the logged-in account's server settings. Without
    // usable settings the reply fails at once (it is still a reply that finishes).
    QNetworkReply *Get(QNetworkAccessManager *nam, int type);
    QNetworkReply *Post(QNetworkAccessManager *nam, const QString &body, int type);

    // The payload object of a reply: the deciphered "encdata" object; for a plain error
    // reply {"code", "msg"} an object {"errcode": code, "message": msg}; an empty object for
    // a missing or failed reply, a body that is no JSON object, a plain reply with code 0,
    // or "encdata" that does not open. Reads the reply's body.
    bool ParseReply(QNetworkReply *reply, QJsonObject &object) const;
    // A member as int (numbers, decimal text; else 0) / as text (numbers in decimal).
    static int GetIntFromJsonObj(const QJsonObject &obj, const QString &key);
    static QString GetStringFromJsonObj(const QJsonObject &obj, const QString &key);
    // The configuration name under which the plug-in's settings are stored on the server.
    static QString GetTqrConfigName();
    // The key names of a plain error reply.
    static QString PlainCodeKey();
    static QString PlainMessageKey();
    // The text for a plain error code: its message, with a hint for a clock skew (105) or an
    // expired token (401).
    static QString PlainErrorText(int code, const QString &message);

    // Opens an "encdata" text with the account's reply key (empty on failure).
    QString Decipher(const QString &encdata) const;

    // Called by the queue: sends the request and watches its reply. Emits ReplyFinished
    // exactly once unless the task is cancelled first.
    void Start(QNetworkAccessManager *nam);
    // Aborts the reply without reporting it; ReplyFinished is not emitted afterwards.
    void Cancel();
    QNetworkReply *Reply() const { return m_reply; }

    virtual QString UrlPath() const = 0;
    virtual QNetworkReply *SendRequest(QNetworkAccessManager *nam) = 0;
    virtual void HandleReply(QNetworkReply *reply) = 0;

signals:
    // reply may be null when no request could be made.
    void ReplyFinished(QNetworkReply *reply);

protected:
    QKaUtils::CReplyCipher m_replyCipher;
    QByteArray m_key;

private:
    QNetworkRequest BuildRequest(int type);
    QNetworkReply *Watch(QNetworkReply *reply);
    void OnFinished();
    void OnGuardTimeout();

    QString m_pluginId;
    QList<QPair<QString, QString>> m_queryItems;
    int m_timeoutMs = DefaultTimeoutMs;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_guard = nullptr;
    bool m_started = false;
    bool m_done = false;
};

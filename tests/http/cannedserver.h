#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

// A tiny HTTP server on a loopback port that answers every request with one fixed reply
// (or never answers) and keeps what it received. Runs on the thread's event loop.
class CCannedServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;

        QByteArray Path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        QByteArray Query() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
    };

    explicit CCannedServer(QObject *parent = nullptr);
    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }

    void SetReply(int status, const QByteArray &body);
    // Requests whose body contains bodyPart get this reply instead (an empty part: none do).
    void SetReplyWhen(const QByteArray &bodyPart, int status, const QByteArray &body);
    // Reads requests but never answers them.
    void SetSilent(bool silent) { m_silent = silent; }
    // Answers with a long body that arrives one byte every 50 ms and never ends.
    void SetTrickle(bool trickle) { m_trickle = trickle; }

    QList<Request> Requests() const { return m_requests; }
    Request LastRequest() const { return m_requests.isEmpty() ? Request() : m_requests.last(); }
    void ClearRequests() { m_requests.clear(); }

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_whenPart;
    int m_whenStatus = 200;
    QByteArray m_whenBody;
    bool m_silent = false;
    bool m_trickle = false;
};

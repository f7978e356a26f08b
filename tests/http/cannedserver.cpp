/*
 * Accepts loopback connections, buffers each socket's bytes until a whole request (headers plus a
 * Content-Length body) has arrived, records it, then answers by the configured mode. Silent mode
 * records and writes nothing. Trickle mode sends headers promising a large body and then drips
 * spaces on a timer. Otherwise the chosen canned reply is sent and the connection closed.
 * Per-socket buffers are dropped when the socket disconnects.
 */
#include "cannedserver.h"

#include <QTcpSocket>
#include <QTimer>

CCannedServer::CCannedServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CCannedServer::OnNewConnection);
}

bool CCannedServer::Listen()
{
    // Port 0 lets the system pick a free port; Port() reads it back after a successful listen.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void CCannedServer::SetReply(int status, const QByteArray &body)
{
    m_status = status;
    m_body = body;
}

void CCannedServer::SetReplyWhen(const QByteArray &bodyPart, int status, const QByteArray &body)
{
    m_whenPart = bodyPart;
    m_whenStatus = status;
    m_whenBody = body;
}

void CCannedServer::OnNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting to the server means sockets die with it even if they never disconnect.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CCannedServer::OnReadyRead(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on a socket's first read.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // Looping lets several requests that arrived together each be parsed; an incomplete header
        // waits for more data.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or non-numeric content-length counts as 0; with headerEnd 40 and length 5, 49
        // bytes must be buffered.
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        // Moves on to any further buffered request without replying.
        if (m_silent)
            continue;
        if (m_trickle) {
            socket->write("HTTP/1.1 200 Canned\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n");
            // Parented to the socket, so the timer goes away when the socket is deleted.
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(50);
            return;
        }
        // An empty when-part turns the override off.
        const bool when = !m_whenPart.isEmpty() && request.body.contains(m_whenPart);
        const QByteArray &body = when ? m_whenBody : m_body;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(when ? m_whenStatus : m_status) + " Canned\r\n"
                           "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(reply);
        socket->disconnectFromHost();
        return;
    }
}

#include "http/postbatchkickroom.h"

#include "model/planjson.h"
#include "host/qkabasic.h"
#include "http/envelopereply.h"
#include "http/inviterjson.h"

#include <QJsonArray>

CPostBatchKickRoom::CPostBatchKickRoom(QObject *parent)
    : IHttpTask(parent)
{
}

void CPostBatchKickRoom::SetKicks(const RoomMemberMap &rooms, bool kicked, int times, int reason)
{
    m_rooms = rooms;
    m_kicked = kicked;
    m_times = times;
    m_reason = reason;
}

QJsonObject CPostBatchKickRoom::Body() const
{
    QJsonArray roomArray;
    for (auto it = m_rooms.constBegin(); it != m_rooms.constEnd(); ++it) {
        const QKaChatRoomInfo room = QKaBasic::RoomInfo(it.key());
        QJsonArray members;
        for (const QString &wxid : it.value()) {
            QJsonObject member{{QStringLiteral("wxid"), wxid}};
            InviterJson::Insert(&member, room, wxid);
            members.append(member);
        }
        roomArray.append(QJsonObject{{QStringLiteral("room_id"), it.key()},
                                     {QStringLiteral("violation_wxids"), members},
                                     {QStringLiteral("violation_times"), m_times},
                                     {QStringLiteral("kick_status"), m_kicked ? 1 : 2}});
    }
    return QJsonObject{{QStringLiteral("room_ids"), roomArray}, {QStringLiteral("violation_reason"), m_reason}};
}

QString CPostBatchKickRoom::UrlPath() const
{
    return QStringLiteral("/member-remove/kick");
}

QNetworkReply *CPostBatchKickRoom::SendRequest(QNetworkAccessManager *nam)
{
    const QString body = PlanJson::ToText(Body());
    QKaBasic::LogInfo(QStringLiteral("CPostBatchKickRoom:%1").arg(body));
    return Post(nam, body, PostRequest);
}

void CPostBatchKickRoom::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Parse(*this, reply, QStringLiteral("get  error"));
    m_handler(result.code, result.message, m_rooms);
}

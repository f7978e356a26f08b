#include "http/postrelationpunish.h"

#include "model/planjson.h"
#include "host/qkabasic.h"
#include "http/envelopereply.h"
#include "http/inviterjson.h"

#include <QJsonArray>

CPostRelationPunish::CPostRelationPunish(QObject *parent)
    : IHttpTask(parent)
{
}

void CPostRelationPunish::SetPunishment(const QString &planId, const QString &roomId, const QString &wxid,
                                        const MemberNameMap &members, bool isOwner, int isKick)
{
    m_planId = planId;
    m_roomId = roomId;
    m_wxid = wxid;
    m_members = members;
    m_isOwner = isOwner;
    m_isKick = isKick;
}

QJsonObject CPostRelationPunish::Body() const
{
    const QKaChatRoomInfo room = QKaBasic::RoomInfo(m_roomId);
    QJsonArray members;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it) {
        QJsonObject member{{QStringLiteral("wxid"), it.key()}, {QStringLiteral("nickname"), it.value()}};
        InviterJson::Insert(&member, room, it.key());
        members.append(member);
    }
    return QJsonObject{{QStringLiteral("violation_sub_wxids"), members},
                       {QStringLiteral("room_id"), m_roomId},
                       {QStringLiteral("plan_id"), m_planId},
                       {QStringLiteral("violation_wxid"), m_wxid},
                       {QStringLiteral("is_kick"), m_isKick},
                       {QStringLiteral("kick_status"), m_isOwner ? 1 : 2}};
}

QString CPostRelationPunish::UrlPath() const
{
    return QStringLiteral("/member-remove/relationPunish");
}

QNetworkReply *CPostRelationPunish::SendRequest(QNetworkAccessManager *nam)
{
    return Post(nam, PlanJson::ToText(Body()), PostRequest);
}

void CPostRelationPunish::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Parse(*this, reply, QStringLiteral("get  error"));
    m_handler(result.code, QString(), m_members);
}

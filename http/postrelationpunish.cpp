/*
 * Builds a POST body listing the members punished together with a violator, each with nickname and
 * inviter details, next to the violator's plan, room and id. The room is fetched once for all
 * inviter lookups. The handler gets the code, the message and the same member map back.
 */
#include "http/postrelationpunish.h"

#include "http/inviterjson.h"
#include "model/planjson.h"
#include "model/violationrecord.h"

#include "host/qkabasic.h"

#include <QJsonArray>

CPostRelationPunish::CPostRelationPunish(const QString &planId, const QString &roomId, const QString &wxid,
                                         const MemberNameMap &members, bool isOwner, int isKick, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::PostRelationPunish, std::move(handler))
    , m_members(members)
{
    const QKaChatRoomInfo room = QKaBasic::RoomInfo(roomId);
    QJsonArray entries;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        // QMap iterates sorted by key, so the entries follow member-id order.
        QJsonObject member{{QStringLiteral("wxid"), it.key()}, {QStringLiteral("nickname"), it.value()}};
        InviterJson::Insert(&member, room, it.key());
        entries.append(member);
    }
    // kick_status records done only when the user owns the room; isKick is sent separately, as it
    // is.
    SetBody(PlanJson::ToText(QJsonObject{{QStringLiteral("violation_sub_wxids"), entries},
                                         {QStringLiteral("room_id"), roomId},
                                         {QStringLiteral("plan_id"), planId},
                                         {QStringLiteral("violation_wxid"), wxid},
                                         {QStringLiteral("is_kick"), isKick},
                                         {QStringLiteral("kick_status"), isOwner ? ViolationRecord::kKickDone : ViolationRecord::kKickFailed}}));
}

void CPostRelationPunish::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.message, m_members);
}

/*
 * Builds one POST body covering every room in the map; each room lists its member entries with
 * inviter details, the shared violation count and the kick status. The body is logged when the
 * task is made. The handler gets the code, the message and the same room map back.
 */
#include "http/postbatchkickroom.h"

#include "http/inviterjson.h"
#include "model/planjson.h"
#include "model/violationrecord.h"

#include "host/qkabasic.h"

#include <QJsonArray>

namespace {

QJsonObject body(const RoomMemberMap &rooms, bool kicked, int times, int reason, bool blacklisted)
{
    QJsonArray roomArray;
    for (auto it = rooms.constBegin(); it != rooms.constEnd(); ++it) {
        // The room is fetched once per room and shared by its members' inviter lookups.
        const QKaChatRoomInfo room = QKaBasic::RoomInfo(it.key());
        QJsonArray members;
        for (const QString &wxid : it.value()) {
            QJsonObject member{{QStringLiteral("wxid"), wxid}};
            InviterJson::Insert(&member, room, wxid);
            members.append(member);
        }
        // times and kick status are the same for every room; the reason is set once, at the top
        // level.
        QJsonObject entry{{QStringLiteral("room_id"), it.key()},
                          {QStringLiteral("violation_wxids"), members},
                          {QStringLiteral("violation_times"), times},
                          {QStringLiteral("kick_status"), kicked ? ViolationRecord::kKickDone : ViolationRecord::kKickFailed}};
        // When not blacklisted, is_black is left out entirely rather than sent as 0.
        if (blacklisted)
            entry.insert(QStringLiteral("is_black"), 1);
        roomArray.append(entry);
    }
    return QJsonObject{{QStringLiteral("room_ids"), roomArray}, {QStringLiteral("violation_reason"), reason}};
}

} // namespace

CPostBatchKickRoom::CPostBatchKickRoom(const RoomMemberMap &rooms, bool kicked, int times, int reason,
                                       bool blacklisted, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::PostBatchKickRoom, std::move(handler))
    , m_rooms(rooms)
{
    SetBody(PlanJson::ToText(body(rooms, kicked, times, reason, blacklisted)));
    QKaBasic::LogInfo(QStringLiteral("CPostBatchKickRoom:%1").arg(BodyText()));
}

void CPostBatchKickRoom::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.message, m_rooms);
}

/*
 * Adds a member's inviter fields to its JSON entry from a room snapshot. The roomId overload
 * fetches a fresh snapshot on every call, so the batch tasks fetch each room once and use the
 * first overload.
 */
#include "http/inviterjson.h"

#include "host/qkabasic.h"

namespace InviterJson {

void Insert(QJsonObject *obj, const QKaChatRoomInfo &room, const QString &wxid)
{
    const QString inviterId = room.Member(wxid).InviterId();
    if (inviterId.isEmpty())
        return;
    const QKaRoomMemInfo inviter = room.Member(inviterId);
    obj->insert(QStringLiteral("invite_wxid"), inviterId);
    obj->insert(QStringLiteral("invite_nickname"), inviter.NickName());
    obj->insert(QStringLiteral("invite_headimgurl"), inviter.HeadImgUrl());
}

void Insert(QJsonObject *obj, const QString &roomId, const QString &wxid)
{
    Insert(obj, QKaBasic::RoomInfo(roomId), wxid);
}

} // namespace InviterJson

#pragma once

#include "host/qkachatroominfo.h"

#include <QJsonObject>
#include <QString>

// Who invited a member, as the violation bodies carry it.
namespace InviterJson {

// Adds "invite_wxid", "invite_nickname" and "invite_headimgurl" when the member's entry in
// the room names an inviter; the names come from the inviter's own entry (empty when the
// inviter is no longer a member). Otherwise the object is left as it is.
void Insert(QJsonObject *obj, const QKaChatRoomInfo &room, const QString &wxid);
// The same with the room as the host reports it now.
void Insert(QJsonObject *obj, const QString &roomId, const QString &wxid);

} // namespace InviterJson

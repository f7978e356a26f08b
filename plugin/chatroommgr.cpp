/*
 * Forwards each host room event to the CAdvanceChatRoomMgr instance without filtering. The join
 * and leave slots share one handler, OnRoomMemChange, and are told apart by MembersJoined or
 * MembersLeft.
 */
#include "plugin/chatroommgr.h"

#include "advance/advancechatroommgr.h"

CChatRoomMgr::CChatRoomMgr(QObject *parent)
    : QObject(parent)
{
}

void CChatRoomMgr::OnRecvRoomMsg(const QKaRecvMsg &msg)
{
    CAdvanceChatRoomMgr::Instance()->OnRecvRoomMsg(msg);
}

void CChatRoomMgr::OnRoomMemInfo(const QString &roomid, const QHash<QString, QKaRoomMemInfo> &memdetails)
{
    CAdvanceChatRoomMgr::Instance()->OnRoomMemInfo(roomid, memdetails);
}

void CChatRoomMgr::OnRoomMemIncrease(const QString &room_id, const QSet<QString> &member_wxids)
{
    // The handler takes the members first and the room second, the reverse of this slot's
    // parameter order.
    CAdvanceChatRoomMgr::Instance()->OnRoomMemChange(member_wxids, room_id, MembersJoined);
}

void CChatRoomMgr::OnRoomMemDecrease(const QString &room_id, const QSet<QString> &member_wxids)
{
    CAdvanceChatRoomMgr::Instance()->OnRoomMemChange(member_wxids, room_id, MembersLeft);
}

#pragma once

#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// Receives the host's room events for the event hub and hands each to the advanced manager.
class CChatRoomMgr : public QObject
{
    Q_OBJECT
public:
    static constexpr int MembersJoined = 1;
    static constexpr int MembersLeft = 2;

    explicit CChatRoomMgr(QObject *parent = nullptr);

public slots:
    void OnRecvRoomMsg(const QKaRecvMsg &msg);
    void OnRoomMemInfo(const QString &roomid, const QHash<QString, QKaRoomMemInfo> &memdetails);
    void OnRoomMemIncrease(const QString &room_id, const QSet<QString> &member_wxids);
    void OnRoomMemDecrease(const QString &room_id, const QSet<QString> &member_wxids);
};

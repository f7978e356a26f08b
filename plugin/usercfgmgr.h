#pragma once

#include "host/qkarecvmsg.h"

#include <QObject>
#include <QString>

class CChatRoomMgr;
class CRemoveMemberCommand;
class CRemoveSchemeMgr;

// The process-wide hub between the host's events and the advanced manager. While routing it
// hands every room message, saved picture and membership change on, adds new rooms to the
// plan the global setting names, and carries out the removal command of an authorised sender.
class CUserCfgMgr : public QObject
{
    Q_OBJECT
public:
    static CUserCfgMgr *Instance();
    static void Release();

    // Connects the host's signals, each exactly once however often it is called.
    void StartWork();
    // Drops the connections and clears the scheme store.
    void StopWork();

    // Both created on first use, as children of the hub.
    CChatRoomMgr *ChatRoomMgr();
    CRemoveSchemeMgr *RemoveSchemeMgr();

    static bool IsWhiteUser(const QString &wxid);
    static bool IsBlackUser(const QString &wxid);

public slots:
    void OnRecvMsg(const QKaRecvMsg &msg);
    void OnNewImageSaved(const QString &cdn_url, const QString &local_file);
    void OnNewRoom(const QString &roomid);

private:
    CUserCfgMgr();
    ~CUserCfgMgr() override;

    void disconnectHost();
    void runRemoveCommand(const QString &senderId, const CRemoveMemberCommand &command);
    // Who may order a removal in the room, and whom it may hit.
    static bool mayCommand(const QString &senderId, const QString &roomId);
    static bool isProtected(const QString &memberId, const QString &roomId);

    CChatRoomMgr *m_chatRoomMgr = nullptr;
    CRemoveSchemeMgr *m_removeSchemeMgr = nullptr;
};

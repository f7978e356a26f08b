#pragma once

// Not part of the manager's interface: the reply path its own files share, and the probe
// through which the tests look inside.
#include "advance/advancechatroommgr.h"
#include "advance/picturetextjudge.h"
#include "advance/roomtexts.h"

#include <QPointer>

// The one way a server reply reaches the manager. A reply is late when the manager is gone
// or was cleared after the request was made; a late reply changes nothing, emits nothing and
// shows no tip. A failure in time shows its tip.
class CAdvanceChatRoomMgr::CReply
{
public:
    CReply(CAdvanceChatRoomMgr *mgr, RoomTexts::Tip tip);

    // The manager for a success in time; null for a late or failed reply.
    CAdvanceChatRoomMgr *Accept(int code, const QString &message = QString()) const;
    // The manager when the reply is in time, whatever its code; null when late.
    CAdvanceChatRoomMgr *InTime() const;

private:
    QPointer<CAdvanceChatRoomMgr> m_mgr;
    quint64 m_generation;
    RoomTexts::Tip m_tip;
};

// The tests' view of the manager's inside: enforcers, pools and the removal timer. A friend of
// the parts it looks into.
class CAdvanceChatRoomMgrProbe
{
public:
    explicit CAdvanceChatRoomMgrProbe(CAdvanceChatRoomMgr *mgr)
        : m_mgr(mgr)
    {
    }

    bool HasRoom(const QString &roomId) const;
    int RoomCount() const;
    // The plan the room's enforcer follows now; null without enforcer or plan.
    CAdvanceChatRoom::PlanPtr RoomPlan(const QString &roomId) const;
    // The shared enforcer of rooms in no plan; null until first needed.
    CAdvanceChatRoom *DefaultRoom() const;
    int PendingImageTaskCount() const;
    // Blocks until the analyses started so far have run; false on timeout.
    bool WaitForAnalyses(int msecs = -1) const;
    void SetRemovalInterval(int ms) const;
    int RemovalInterval() const;
    bool IsRemovalTimerActive() const;
    // Rooms waiting for the timer, with their members.
    QMap<QString, QStringList> RemovalQueue() const;
    // Reads the text of pictures with this instead of the recogniser (null: the recogniser).
    // Only while no picture is being read.
    void SetPictureTextReader(const CPictureTextJudge::Reader &reader) const;
    int PictureTextsInFlight() const;
    // Pictures skipped because the queue of the picture-text judge was full, since it was made.
    int PictureTextsSkipped() const;

private:
    CAdvanceChatRoomMgr *m_mgr;
};

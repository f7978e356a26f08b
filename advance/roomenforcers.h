#pragma once

#include "advance/joinbook.h"
#include "advance/advancechatroom.h"
#include "advance/crossroomcontent.h"
#include "advance/crossroomtracker.h"
#include "advance/picturetextjudge.h"
#include "model/violationrecord.h"

#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>

class CAdvanceMsgAnalyzer;
class CPlanRegistry;
class CWarningList;
class IAdvanceRoomOwner;
class QThreadPool;

// One enforcer per room of a plan (created on first need, owned), the shared enforcer of rooms
// in no plan, and the two analysis pools: text checks run in parallel, picture checks one at a
// time and only once their file is saved; the text in pictures is read after their checks, on
// the picture-text judge's own pool. Host events are routed here on the manager's thread.
//
// Locks: m_roomLock guards the room map; it is never held while a room runs. The default room
// and the pending picture tasks are touched on the manager's thread only; the pools guard
// themselves.
class CRoomEnforcers : public QObject
{
    Q_OBJECT
public:
    CRoomEnforcers(IAdvanceRoomOwner *owner, CPlanRegistry *plans, CWarningList *warnings, QObject *parent);
    ~CRoomEnforcers() override;

    void OnRecvRoomMsg(const QKaRecvMsg &msg);
    void OnImageSaved(const QString &url);
    // mode 1: members joined, 2: members left.
    void OnRoomMemChange(const QSet<QString> &memberIds, const QString &roomId, int mode);
    void OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members);

    // Gives every room the snapshot of the plan that lists it now (none: no plan).
    void FollowPlans();
    // See CAdvanceChatRoomMgr::ForgetMissedLeaves.
    void ForgetMissedLeaves();
    // The server's answer to a stored violation, for the enforcer of the room it names (none:
    // dropped).
    void DeliverStoredRecord(const ViolationRecord &record);
    // Waits for the running analyses, then drops the rooms and the pending picture tasks.
    void Clear();
    // See CAdvanceChatRoomMgr::WaitUntilIdle.
    bool WaitUntilIdle(int msecs) const;

    // The same content across rooms, from the analysis threads: counts a post of a room whose
    // plan has the option on, and has every room it completes punish the member there.
    void JudgeCrossRoom(const CAdvanceChatRoom::PlanPtr &plan, const QString &roomId, const QString &memberId,
                        const CrossRoomContent::Key &key, qint64 timeMs);

private:
    friend class CAdvanceChatRoomMgrProbe;

    // The enforcer of a room in a plan (created on first need); null for a room in no plan.
    CAdvanceChatRoom *planRoomFor(const QString &roomId);
    CAdvanceChatRoom *existingRoom(const QString &roomId) const;
    CAdvanceChatRoom *defaultRoomFor(const QString &roomId);

    IAdvanceRoomOwner *const m_owner;
    CPlanRegistry *const m_plans;
    CWarningList *const m_warnings;
    QThreadPool *m_msgPool = nullptr;
    QThreadPool *m_imagePool = nullptr;
    mutable QReadWriteLock m_roomLock;
    QHash<QString, CAdvanceChatRoom *> m_rooms; // m_roomLock; owned
    CAdvanceChatRoom *m_defaultRoom = nullptr; // manager thread only; owned
    CJoinBook m_joins; // shared by every room; guards itself
    QList<CAdvanceMsgAnalyzer *> m_pendingImageTasks; // manager thread only; owned
    CCrossRoomTracker m_crossRoom; // guards itself
    CPictureTextJudge m_pictureTexts; // guards itself
};

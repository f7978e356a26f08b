#pragma once

#include "advance/advanceroomplan.h"
#include "advance/consecutivemsgwindow.h"
#include "advance/ruleverdict.h"
#include "model/globalsetting.h"
#include "model/violationrecord.h"
#include "model/warningrecord.h"

#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <memory>

class CJoinBook;
class IAdvanceRoomOwner;

// The enforcer of one monitored room: turns verdicts into the plan's notices, warnings and
// removals, and builds the violation records the owner sends to the server. Lives on the
// GUI thread; Add2BlackAndMoveout and the plan accessors are also called from analysis threads.
class CAdvanceChatRoom : public QObject
{
    Q_OBJECT
public:
    using PlanPtr = QSharedPointer<const CAdvanceRoomPlan>;

    CAdvanceChatRoom(const QString &roomId, IAdvanceRoomOwner *owner, QObject *parent = nullptr);
    ~CAdvanceChatRoom() override;

    QString RoomId() const;
    void SetRoomId(const QString &roomId);

    // The plan, prepared here or shared by the owner among the plan's rooms.
    void SetPlan(const CPlanViolationCfg &plan);
    void SetPlan(const PlanPtr &plan);
    void ClearPlan();
    // Looks the plan up again through the owner; false when the room is in no plan any more.
    bool ReloadPlan();
    // The plan as it is now; null when the room has none. One analysis reads one snapshot.
    PlanPtr Plan() const;

    void SetWarnings(const QList<WarningRecord> &warnings);
    QList<WarningRecord> Warnings() const;

    GlobalSetting GetGlobalSetting() const;
    // The member is the room's owner.
    bool IsRoomOwner(const QString &memberId) const;
    // No verdict of the plan applies to the member: the account, the owner, the white list and,
    // with the global option, the managers.
    bool IsNeverJudged(const QString &memberId) const;
    bool IsRemovedMember(const QString &memberId) const;

    // Keyword checks; 0 (and no keyword) when nothing matches or the room has no plan.
    int IsMsgKeyWord(const QString &text, const QString &sender, QString *keyword) const;
    int IsNickNameKeyWord(const QString &sender, QString *keyword) const;
    // The same against a given snapshot, so one analysis sees one plan.
    int IsMsgKeyWord(const PlanPtr &plan, const QString &text, QString *keyword) const;
    int IsNickNameKeyWord(const PlanPtr &plan, const QString &sender, QString *keyword) const;

    // The punishment step for one verdict; the evidence travels with the record. A plan on
    // trial only records what it would have done.
    void Add2BlackAndMoveout(const QString &memberId, const QString &reason, int mode, bool byAdmin,
                             const QString &detail, const QJsonObject &evidence = QJsonObject());
    // The member posted the same content (shown: its normalised form) in `rooms` rooms, this one
    // among them: punished here with this plan's cross-room mode while still a member.
    void PunishCrossRoom(const QString &memberId, int rooms, const QString &shown);
    // Counts the message for the consecutive-message rule; true when that rule acted on it
    // (and no analysis is to be started). With the plan's strictest option the rule does not
    // act: its verdict goes to *deferred (when given) for the message's analysis to weigh.
    bool CheckConsecutiveMsg(const QKaRecvMsg &msg, RuleVerdict *deferred = nullptr);
    // Member information arrived: punishes forbidden words in the members' names.
    void CheckMembersNickName(const QHash<QString, QKaRoomMemInfo> &members);
    // Members joined: notes the join (now, or at atMs), reports a join wave the join formed
    // and removes those on the blacklist.
    void OnMembersJoined(const QSet<QString> &memberIds);
    void OnMembersJoined(const QSet<QString> &memberIds, qint64 atMs);
    // Members left: they may be punished again should they come back.
    void OnMembersLeft(const QSet<QString> &memberIds);
    // Members the room was told removed but who are in it now: their leave went unheard (the
    // plug-in was not listening) or the removal failed. They may be punished again.
    void ForgetRemovedPresent();

    // The joins this room looks up; the owner shares one book among its rooms (not owned;
    // must outlive the room). Without one the room keeps its own.
    void SetJoinBook(CJoinBook *book);
    // A member on probation under the plan's newcomer or join-wave option at a message's time
    // (ms): the seconds since the join and the newcomers' mode. The white list, the owner, the
    // managers and the account are never newcomers.
    struct Newcomer
    {
        bool is = false;
        int ageSecs = 0;
        int mode = 0;
    };
    Newcomer NewcomerAt(const PlanPtr &plan, const QString &memberId, qint64 atMs) const;

public slots:
    // The server has counted a violation: warn again or remove (warn-N-times mode). The owner
    // calls it with the answers to this room's records; others are ignored.
    void CheckWarnAndKick(ViolationRecord record);

private:
    bool isOwnerOrManager(const QString &roomId) const;
    // Posts the notice of a mode; returns whether one was posted. An administrator's report
    // falls back to the farewell of the warn-N-times mode. knownName: the member's
    // name in the room when already taken (null: look it up).
    bool postNotice(const PlanPtr &plan, int mode, const QString &roomId, const QString &memberId,
                    const QString &reason, bool byAdmin, bool useKickText,
                    const QString &knownName = QString()) const;
    // Removes the member when allowed; returns true for a plain removal (no blacklisting).
    // *blacklisted: the removal also put the member on the blacklist.
    bool removeMember(const QString &roomId, const QString &memberId, const QString &reason, const QString &detail,
                      bool byAdmin, bool removing, bool ownerOrManager, bool *blacklisted = nullptr);
    QString planNameFor(const PlanPtr &plan, const QString &roomId) const;
    void reportedWithoutPlan(const QString &roomId, const QString &memberId, const QString &reason);
    // A verdict of a plan on trial: the record of what would have been done, nothing else.
    void recordTrial(const PlanPtr &plan, const QString &roomId, const QString &memberId, const QString &reason,
                     int mode, const QJsonObject &evidence);

    // Reports a wave the join formed: one operation-log line and one tip.
    void reportJoinWave(const PlanPtr &plan, const QString &roomId, int joiners) const;

    IAdvanceRoomOwner *const m_owner;
    const std::unique_ptr<CJoinBook> m_ownJoins;
    CJoinBook *m_joins; // set on the GUI thread before analyses run

    mutable QReadWriteLock m_msgLock; // guards m_msgWindow
    CConsecutiveMsgWindow m_msgWindow;

    mutable QMutex m_stateMutex; // guards everything below
    QString m_roomId;
    PlanPtr m_plan;
    QSet<QString> m_removedMembers;
    QHash<QString, qint64> m_nickCheckTimes; // member -> seconds since the epoch
    QList<WarningRecord> m_warnings;
};

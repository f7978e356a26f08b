#pragma once

#include "advance/advancechatroom.h"
#include "advance/advanceroomowner.h"
#include "model/editwarningtimemode.h"
#include "model/globalsetting.h"
#include "model/planviolationcfg.h"
#include "model/statsreport.h"
#include "model/violationrecord.h"
#include "model/warningrecord.h"

#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CPlanRegistry;
class CRecordQueries;
class CRemovalQueue;
class CRoomEnforcers;
class CSettingsWriter;
class CWarningList;

// The process-wide owner of advanced mode and the one object the pages reach the server
// through: plans, global settings, one enforcer per room of a plan, the analysis pools, the
// timed removal queue and every server operation of the configuration pages. Lives on the GUI
// thread; the IAdvanceRoomOwner calls and the lookups are also safe from analysis threads.
//
// The state lives in owned parts, each guarding its own with one lock (see their headers); no
// part takes a lock while holding another's. The manager itself guards only the calls handed
// over from other threads, with the post lock. Rooms hold immutable snapshots of their plan,
// renewed whenever the plans change.
class CAdvanceChatRoomMgr : public QObject, public IAdvanceRoomOwner
{
    Q_OBJECT
public:
    static constexpr int kRemovalIntervalMs = 3000;
    static constexpr int kMaxKeywordCount = 500;
    static constexpr int kMaxKeywordBytes = 20;

    static CAdvanceChatRoomMgr *Instance();
    static void Release();

    // Drops plans, rooms, pending pictures, the record cache and the global setting, and stops
    // the removal timer. Removals already reported to the server stay queued until Start.
    // Replies to requests made before it are late: they change nothing, emit nothing and show
    // no tip.
    void Clear();
    // (Re)starts the removal timer; InitCfg and InitPlans do it too.
    void Start();

    // Host events (GUI thread).
    void OnRecvRoomMsg(const QKaRecvMsg &msg);
    void OnImageSaved(const QString &url);
    // mode 1: members joined, 2: members left.
    void OnRoomMemChange(const QSet<QString> &memberIds, const QString &roomId, int mode);
    void OnRoomMemInfo(const QString &roomId, const QHash<QString, QKaRoomMemInfo> &members);
    // Host events stop while the plug-in is not at work: a removed member may have left and come
    // back unheard. Called when work resumes, so such members are judged again.
    void ForgetMissedLeaves();

    // Loading: InitCfg first, InitPlans once SgnGetCfgFinished arrived.
    void InitCfg();
    void InitPlans();

    // Lookups, through one index of the plans (room, id and name to plan). The plan is copied
    // out; false when no plan lists the room.
    bool GetPlanViolationCfgByRoomID(const QString &roomId, CPlanViolationCfg *plan) const;
    QString GetPlanNameByRoomId(const QString &roomId) const;
    bool IsRoomInPlan(const QString &roomId, QString *planName = nullptr) const;
    int GetPlanIdByPlanName(const QString &planName) const;
    QString GetPlanIdTextByPlanName(const QString &planName) const;
    QString GetPlanNameByPlanIdText(const QString &idText) const;
    QStringList GetRoomListByPlanName(const QString &planName) const;
    QStringList GetAllPlansRoomList() const;
    QStringList GetAllNonEmptyPlansRoomList() const;
    CPlanViolationCfg GetPlanByName(const QString &planName) const;
    bool IsPlanOpen(const QString &planName) const;
    bool IsAutoAddPlan(const QString &planName) const;
    QHash<QString, CPlanViolationCfg> GetAllPlans() const;
    GlobalSetting GetGlobalSetting() const override;
    QList<WarningRecord> GetWarningsOfRoom(const QString &roomId) const;
    QList<WarningRecord> GetWarningList() const;
    static int GetMaxKeywordCount() { return kMaxKeywordCount; }
    static int GetMaxKeywordBytes() { return kMaxKeywordBytes; }

    // Blocks until the analyses started so far have run and what they posted was delivered; false
    // on timeout. Keeps the pools' threads (waitForDone would end them).
    bool WaitUntilIdle(int msecs = -1) const;

    // Record cache of the record page.
    QList<ViolationRecord> GetViolationRecordsOfMember(const QString &planName, const QString &roomId,
                                                       const QString &wxid) const;
    void UpdateViolationRecord(const ViolationRecord &record);

    // Plan administration: the server first, the plans after its success.
    void InsertPlan(const QString &planName);
    bool UpdatePlanName(const QString &oldName, const QString &newName);
    void DeletePlanByPlanName(const QString &planName);
    void SetRoomListToPlanByPlanName(const QString &planName, const QStringList &roomIds, bool applyToExisting);
    void DeleteRoomFromPlan(const QString &roomId, const QString &planIdText);
    // With options, the plan's trial switch and warning window are stored in the same request.
    void SaveViolationRuleCfgByPlanName(const QString &planName, const QMap<RemoveMemberType, PunishmentCfg> &punishments,
                                        const ViolationRuleCfg &rule, const PlanOptions *options = nullptr);
    void SetViolaTionRuleCfgByPlanName(const QString &planName, const ViolationRuleCfg &rule);
    // Settings writes go to the server one at a time, in call order. A write carries the fields
    // that differ from the setting the manager held when it was asked, applied to the setting
    // confirmed when its turn comes, so two writes in flight do not undo each other. Returns
    // the id that the write's success or failure signal carries.
    int SetGlobalSettingMsg(const GlobalSetting &setting);

    // Violation records, batch removal and relation punishment.
    // Queries of the record page. The serial comes back with the reply (SgnRecordListReply,
    // SgnRecordDetailReply, SgnRelationListReply), so a page can drop answers it no longer shows.
    // `searchType` (a ViolationRecord::SearchField) says where the keyword is searched.
    void GetViolationRecordList(QString planId, QString roomId, QString wxid, int page, int pageSize, QString keyword,
                                int status, int reason, int serial = 0, int searchType = ViolationRecord::SearchAny);
    void GetViolationRecordDetailList(const QString &planId, const QString &roomId, const QString &wxid,
                                      int serial = 0);
    void GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid, int page,
                               int pageSize, QString keyword, int status, int reason, int serial = 0);
    void BatchKickRoom(QHash<QString, QStringList> roomMembers, bool addToBlack);
    void BatchKickOneRoom(const QMap<QString, QStringList> &roomMembers, bool success, int count, int reasonCode,
                          bool blacklisted) override;
    void PostRelationPunish(QString planId, QString roomId, QString wxid, QHash<QString, QString> members,
                            bool isRoomOwner, bool addToBlack, int isKick);
    void AddMembersToBlackList(const QString &roomId, const QStringList &memberIds);
    void AddMembersToWhiteList(const QString &roomId, const QStringList &memberIds);
    // Takes the members off the host's list again (the record page's row links).
    void RemoveMembersFromBlackList(const QStringList &memberIds);
    void RemoveMembersFromWhiteList(const QStringList &memberIds);
    // Undoes what the plug-in did to the record's member in the record's room: the server marks
    // the member's records there (every plan) mistaken; once it agreed, the member leaves the
    // blacklist when a removal reported there or `record.is_black` blacklisted them, the local
    // warning counts of the member there are dropped and the operation log says so. Removes no
    // one and invites no one. SgnUndoDone or SgnUndoFailed (after its tip) answers.
    void UndoRemoval(const ViolationRecord &record);

    // The statistics page's figures. Returns the serial that SgnStatsReply or SgnStatsFailed
    // carries; a failure also shows its tip. Replies to a query made before Clear never come.
    int QueryStats(const StatsQuery &query);

    // IAdvanceRoomOwner
    bool PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const override;
    QString PlanNameOfRoom(const QString &roomId) const override;
    // Safe from any thread: the request is made on the manager's thread. Once stored, the record
    // goes back to the enforcer of the room it names, then SgnInsertViolationRecordResult and
    // SgnViolationRecordStored follow.
    void SendViolationRecordToServer(const ViolationRecord &record) override;

signals:
    void SgnGetCfgFinished();
    void SgnGetPlansFinished();
    void SgnDeleteRoomFromPlanSuceed(QString strRoomId);
    void SgnAddPlanSucceed(QString strPlanName);
    void SgnDeletePlanSucceed(QString strPlanName);
    void SgnModifyPlanNameSucceed(QString strNewPlanName);
    void SgnBatchKickRoomSucceed();
    // The host removed a batch's members of one room, except `failed` (still in the room, or
    // never there).
    void SgnBatchRemovalDone(QString roomId, QStringList removed, QStringList failed);
    void SgnViolationRecordStored(const QString &roomId, const QString &memberId);
    void SgnModifyPlanRoomsSucceed(QStringList memberList);
    void SgnInsertViolationRecordResult(ViolationRecord record);
    void SgnRecordListReply(int serial, QList<ViolationRecord> lists, int pagenum, int recordnum);
    void SgnRecordDetailReply(int serial, QList<ViolationRecord> lists);
    void SgnRelationListReply(int serial, QList<ViolationRecord> lists, QString wxid, QString roomid);
    void SgnStatsReply(int serial, StatsReport report);
    void SgnStatsFailed(int serial, QString message);
    // An add-plan request failed (the tip is shown); the page may offer adding again.
    void SgnAddPlanFailed(QString strPlanName);
    void SgnSaveViolationRuleCfgSucceed();
    void SgnUpdataplanList();
    void SgnSetGlobalSettingSucceed(int requestId);
    void SgnSetGlobalSettingFailed(int requestId, QString strMessage);
    // Failures the pages must see to keep the operator's edits: the server refused the request
    // or could not be reached (the manager's state is unchanged; its tip was shown).
    void SgnSaveViolationRuleCfgFailed(QString strPlanName, QString strMessage);
    void SgnModifyPlanRoomsFailed(QString strPlanName, QString strMessage);
    // A rename the server refused or never answered; the plan keeps its old name.
    void SgnModifyPlanNameFailed(QString strOldPlanName, QString strMessage);
    void SgnUndoDone(QString roomId, QString memberId);
    // Nothing changed; the tip with the server's message was shown.
    void SgnUndoFailed(QString roomId, QString memberId, QString message);

public slots:
    void EditWarningTimesFromRoomSlot(WarningRecord waringRecord, EditWarningTimeMode warningMode);
    void OnDealDelRoomTimeOut();

private:
    friend class CAdvanceChatRoomMgrProbe;
    // The parts that reply through CReply.
    friend class CRecordQueries;
    friend class CRemovalQueue;
    friend class CSettingsWriter;
    class CReply;

    // Runs the calls that other threads handed to the manager's thread.
    Q_INVOKABLE void runPostedCalls();

    CAdvanceChatRoomMgr();
    ~CAdvanceChatRoomMgr() override;

    bool onOwnThread() const;
    // Hands a call to the manager's thread; kept under the post lock until it runs.
    void postToOwnThread(std::function<void()> call);
    // Adds the plan on the server and, once it answers, to the plans.
    void addPlanOnServer(const CPlanViolationCfg &plan, bool announce);

    const std::unique_ptr<CPlanRegistry> m_plans;
    const std::unique_ptr<CWarningList> m_warnings;
    CSettingsWriter *m_settings = nullptr; // this and the parts below: Qt children
    CRoomEnforcers *m_rooms = nullptr;
    CRemovalQueue *m_removals = nullptr;
    CRecordQueries *m_records = nullptr;
    quint64 m_generation = 0; // GUI thread only; counts Clear calls
    int m_statsSerial = 0;    // GUI thread only
    QMutex m_postLock;
    std::vector<std::function<void()>> m_postedCalls; // post lock
};

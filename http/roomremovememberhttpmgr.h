#pragma once

#include "host/httpmgr.h"
#include "http/addplan.h"
#include "http/addviolationrecord.h"
#include "http/deleteplan.h"
#include "http/deleteroomfromplan.h"
#include "http/getconfiginfo.h"
#include "http/getplanlist.h"
#include "http/getviolationrecorddetail.h"
#include "http/getviolationrecordlist.h"
#include "http/httptaskmarkmistaken.h"
#include "http/httptaskstats.h"
#include "http/modifyplan.h"
#include "http/postbatchkickroom.h"
#include "http/postrelationpunish.h"
#include "http/putconfiginfo.h"

#include <QHash>

#include <functional>

// The plug-in's entry to its server: one operation per request. Each creates the task,
// hands it the arguments and the handler, and queues it; the handler runs later on this
// object's thread (the GUI thread), exactly once unless Release/Clear drops the request.
class RoomRemoveMemberHttpMgr : public CHttpMgr
{
    Q_OBJECT
public:
    static RoomRemoveMemberHttpMgr *Instance();
    // Drops pending requests (their handlers are not called) and deletes the instance at once;
    // never from inside one of its handlers.
    static void Release();
    // Also drops the records waiting for their room (see AddViolationRecord).
    void Clear() override;

    void GetConfigInfo(CGetConfigInfo::Handler handler);
    void PutConfigInfo(GlobalSetting setting, CPutConfigInfo::Handler handler);

    void GetPlanList(CGetPlanList::Handler handler);
    void AddPlan(CPlanViolationCfg plan, CAddPlan::Handler handler);
    void ModifyPlan(QString body, CModifyPlan::Handler handler);
    void DeletePlan(int planId, CDeletePlan::Handler handler);
    void DeleteRoomFromPlan(QString roomId, QString planId, CDeleteRoomFromPlan::Handler handler);

    // Status, reason, page and page size of 0 and empty texts mean no filter.
    void GetViolationRecordList(QString planId, QString roomId, QString wxid, int page, int pageSize,
                                QString keyword, int status, int reason, CGetViolationRecordList::Handler handler);
    // The members punished together with parentWxid, with the same filters.
    void GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid, int page,
                               int pageSize, QString keyword, int status, int reason,
                               CGetViolationRecordList::Handler handler);
    // Any list, the query's fields as the arguments above.
    void GetViolationRecordList(const CGetViolationRecordList::Query &query, CGetViolationRecordList::Handler handler);
    void GetViolationRecordDetail(QString planId, QString roomId, QString wxid,
                                  CGetViolationRecordDetail::Handler handler);
    // The records of one room go one at a time, in the order given: the server counts a member's
    // violations in the order the records reach it, and warn-N-times acts on each reply's count in
    // the order the replies come. Records of different rooms are in flight together.
    void AddViolationRecord(ViolationRecord record, CAddViolationRecord::Handler handler);
    void PostBatchKickRoom(RoomMemberMap rooms, bool kicked, int times, int reason, bool blacklisted,
                           CPostBatchKickRoom::Handler handler);
    void PostRelationPunish(QString planId, QString roomId, QString wxid, MemberNameMap members, bool isOwner,
                            int isKick, CPostRelationPunish::Handler handler);
    // Every record of the member in the room, under every plan, becomes mistaken.
    void MarkMistaken(QString roomId, QString memberId, CHttpTaskMarkMistaken::Handler handler);
    void QueryStats(StatsQuery query, CHttpTaskStats::Handler handler);

private:
    RoomRemoveMemberHttpMgr();
    ~RoomRemoveMemberHttpMgr() override;

    void sendRecord(const ViolationRecord &record, QJsonObject body, CAddViolationRecord::Handler handler);
    // The room's record in flight has its final reply: the next one of the room goes.
    void sendNextRecordOf(const QString &roomId);

    // Rooms with a record in flight, each with the records waiting behind it.
    QHash<QString, QList<std::function<void()>>> m_recordRooms;
};

#include "http/roomremovememberhttpmgr.h"

#include "host/pluginid.h"

#include <QPointer>

namespace {
QPointer<RoomRemoveMemberHttpMgr> g_instance;
}

RoomRemoveMemberHttpMgr::RoomRemoveMemberHttpMgr()
    : CHttpMgr(nullptr)
{
}

RoomRemoveMemberHttpMgr::~RoomRemoveMemberHttpMgr() = default;

RoomRemoveMemberHttpMgr *RoomRemoveMemberHttpMgr::Instance()
{
    if (!g_instance)
        g_instance = new RoomRemoveMemberHttpMgr();
    return g_instance;
}

void RoomRemoveMemberHttpMgr::Release()
{
    if (!g_instance)
        return;
    RoomRemoveMemberHttpMgr *mgr = g_instance;
    g_instance.clear();
    // At once, not later: the host may unload the library next, and the queue's connections
    // to the server close with it instead of idling until the server drops them.
    delete mgr;
}

void RoomRemoveMemberHttpMgr::GetConfigInfo(CGetConfigInfo::Handler handler)
{
    auto *task = new CGetConfigInfo();
    task->SetPluginId(CPluginId::DODadoVuriduDuruve());
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::PutConfigInfo(GlobalSetting setting, CPutConfigInfo::Handler handler)
{
    auto *task = new CPutConfigInfo();
    task->SetPluginId(CPluginId::DODadoVuriduDuruve());
    task->SetSetting(setting);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::GetPlanList(CGetPlanList::Handler handler)
{
    auto *task = new CGetPlanList();
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::AddPlan(CPlanViolationCfg plan, CAddPlan::Handler handler)
{
    auto *task = new CAddPlan();
    task->SetPlan(plan);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::ModifyPlan(QString body, CModifyPlan::Handler handler)
{
    auto *task = new CModifyPlan();
    task->SetBody(body);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::DeletePlan(int planId, CDeletePlan::Handler handler)
{
    auto *task = new CDeletePlan();
    task->SetPlanId(planId);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::DeleteRoomFromPlan(QString roomId, QString planId, CDeleteRoomFromPlan::Handler handler)
{
    auto *task = new CDeleteRoomFromPlan();
    task->SetRoom(roomId, planId);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::GetViolationRecordList(QString planId, QString roomId, QString wxid, int page,
                                                     int pageSize, QString keyword, int status, int reason,
                                                     CGetViolationRecordList::Handler handler)
{
    GetRelationPunishList(QString(), planId, roomId, wxid, page, pageSize, keyword, status, reason,
                          std::move(handler));
}

void RoomRemoveMemberHttpMgr::GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid,
                                                    int page, int pageSize, QString keyword, int status, int reason,
                                                    CGetViolationRecordList::Handler handler)
{
    CGetViolationRecordList::Query query;
    query.planId = planId;
    query.roomId = roomId;
    query.wxid = wxid;
    query.page = page;
    query.pageSize = pageSize;
    query.keyword = keyword;
    query.status = status;
    query.reason = reason;
    query.parentWxid = parentWxid;
    auto *task = new CGetViolationRecordList();
    task->SetQuery(query);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::GetViolationRecordDetail(QString planId, QString roomId, QString wxid,
                                                       CGetViolationRecordDetail::Handler handler)
{
    auto *task = new CGetViolationRecordDetail();
    task->SetMember(planId, roomId, wxid);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::AddViolationRecord(ViolationRecord record, CAddViolationRecord::Handler handler)
{
    auto *task = new CAddViolationRecord();
    task->SetRecord(record);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::PostBatchKickRoom(RoomMemberMap rooms, bool kicked, int times, int reason,
                                                CPostBatchKickRoom::Handler handler)
{
    auto *task = new CPostBatchKickRoom();
    task->SetKicks(rooms, kicked, times, reason);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

void RoomRemoveMemberHttpMgr::PostRelationPunish(QString planId, QString roomId, QString wxid, MemberNameMap members,
                                                 bool isOwner, int isKick, CPostRelationPunish::Handler handler)
{
    auto *task = new CPostRelationPunish();
    task->SetPunishment(planId, roomId, wxid, members, isOwner, isKick);
    task->SetHandler(std::move(handler));
    AddTask(task);
}

/*
 * Queues each server request of the plug-in as a task on one process-wide manager, which is
 * created on first use and deleted by Release. Most operations build a task from their arguments
 * and hand it to AddTask. Violation records work differently: AddViolationRecord moves to the
 * object's thread, and m_recordRooms keeps one record per room in flight while the others wait as
 * closures. The handler of each final reply sends the room's next record through sendNextRecordOf.
 * sendRecord adds one retry under a fallback reason code when the server refuses a code it does
 * not know.
 */
#include "http/roomremovememberhttpmgr.h"

#include "model/violationreason.h"

#include <QPointer>
#include <QThread>

namespace {
// A guarded pointer reads null once the instance is destroyed, so Instance creates a new one after
// Release.
QPointer<RoomRemoveMemberHttpMgr> g_instance;
// The server's answer to a field it does not accept, such as a reason code it does not know.
constexpr int kBadInput = 400;
}

// Passes a null parent to the base, so no parent object deletes the instance; Release does.
RoomRemoveMemberHttpMgr::RoomRemoveMemberHttpMgr()
    : CHttpMgr(nullptr)
{
}

RoomRemoveMemberHttpMgr::~RoomRemoveMemberHttpMgr() = default;

RoomRemoveMemberHttpMgr *RoomRemoveMemberHttpMgr::Instance()
{
    // The first call, and the first call after Release, creates a new instance; later calls return
    // the same one.
    if (!g_instance)
        g_instance = new RoomRemoveMemberHttpMgr();
    return g_instance;
}

void RoomRemoveMemberHttpMgr::Release()
{
    if (!g_instance)
        return;
    RoomRemoveMemberHttpMgr *mgr = g_instance;
    // Cleared before the delete because a QPointer is nulled only when the QObject part is
    // destroyed. Without this, Instance, if reached from the derived destructors, would still
    // return this object.
    g_instance.clear();
    // At once, not later: the host may unload the library next, and the queue's connections
    // to the server close with it instead of idling until the server drops them.
    delete mgr;
}

void RoomRemoveMemberHttpMgr::GetConfigInfo(CGetConfigInfo::Handler handler)
{
    AddTask(new CGetConfigInfo(std::move(handler)));
}

void RoomRemoveMemberHttpMgr::PutConfigInfo(GlobalSetting setting, CPutConfigInfo::Handler handler)
{
    AddTask(new CPutConfigInfo(setting, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::GetPlanList(CGetPlanList::Handler handler)
{
    AddTask(new CGetPlanList(std::move(handler)));
}

void RoomRemoveMemberHttpMgr::AddPlan(CPlanViolationCfg plan, CAddPlan::Handler handler)
{
    AddTask(new CAddPlan(plan, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::ModifyPlan(QString body, CModifyPlan::Handler handler)
{
    AddTask(new CModifyPlan(body, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::DeletePlan(int planId, CDeletePlan::Handler handler)
{
    AddTask(new CDeletePlan(planId, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::DeleteRoomFromPlan(QString roomId, QString planId, CDeleteRoomFromPlan::Handler handler)
{
    AddTask(new CDeleteRoomFromPlan(roomId, planId, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::GetViolationRecordList(QString planId, QString roomId, QString wxid, int page,
                                                     int pageSize, QString keyword, int status, int reason,
                                                     CGetViolationRecordList::Handler handler)
{
    // The same query with no parent member, which gives the plain violation list.
    GetRelationPunishList(QString(), planId, roomId, wxid, page, pageSize, keyword, status, reason,
                          std::move(handler));
}

void RoomRemoveMemberHttpMgr::GetRelationPunishList(QString parentWxid, QString planId, QString roomId, QString wxid,
                                                    int page, int pageSize, QString keyword, int status, int reason,
                                                    CGetViolationRecordList::Handler handler)
{
    // Each argument is copied into its field of Query; the overload that takes a Query queues the
    // task.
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
    GetViolationRecordList(query, std::move(handler));
}

void RoomRemoveMemberHttpMgr::GetViolationRecordList(const CGetViolationRecordList::Query &query,
                                                     CGetViolationRecordList::Handler handler)
{
    AddTask(new CGetViolationRecordList(query, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::GetViolationRecordDetail(QString planId, QString roomId, QString wxid,
                                                       CGetViolationRecordDetail::Handler handler)
{
    AddTask(new CGetViolationRecordDetail(planId, roomId, wxid, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::MarkMistaken(QString roomId, QString memberId, CHttpTaskMarkMistaken::Handler handler)
{
    AddTask(new CHttpTaskMarkMistaken(roomId, memberId, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::AddViolationRecord(ViolationRecord record, CAddViolationRecord::Handler handler)
{
    // When called from another thread, the call reposts itself to this object's thread with copies
    // of record and handler, so the per-room queue is read and changed on that thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, record, handler] { AddViolationRecord(record, handler); }, Qt::QueuedConnection);
        return;
    }
    const QString roomId = record.room_id;
    // Now, while the member is still in the room: a record waiting for its room would find their
    // inviter gone once an earlier record has them removed.
    const QJsonObject body = CAddViolationRecord::Body(record);
    QPointer<RoomRemoveMemberHttpMgr> self(this);
    // Wraps the caller's handler so that the room's next waiting record goes after it runs. self
    // guards against the manager being deleted before the reply, and roomId is captured by value.
    CAddViolationRecord::Handler inOrder = [self, roomId, handler](int code, const ViolationRecord &stored,
                                                                   const QString &message) {
        handler(code, stored, message);
        if (self)
            self->sendNextRecordOf(roomId);
    };
    // A room already in the hash has a record in flight, so this record waits as a closure with
    // the body built above. Example: records A and B arrive for room R. A is sent and R maps to an
    // empty list, then B is appended. A's final reply runs its handler, and sendNextRecordOf(R)
    // takes B and sends it. B's reply finds the list empty and removes R.
    const auto it = m_recordRooms.find(roomId);
    if (it != m_recordRooms.end()) {
        it->append([this, record, body, inOrder] { sendRecord(record, body, inOrder); });
        return;
    }
    // The empty list marks the room busy before the send, so records that arrive before the reply
    // queue behind this one.
    m_recordRooms.insert(roomId, {});
    sendRecord(record, body, std::move(inOrder));
}

void RoomRemoveMemberHttpMgr::sendNextRecordOf(const QString &roomId)
{
    // A room missing from the hash, as after Clear, has nothing waiting; the reply's handler has
    // already run.
    const auto it = m_recordRooms.find(roomId);
    if (it == m_recordRooms.end())
        return;
    // No record is left, so the room is removed and its next record is sent at once.
    if (it->isEmpty()) {
        m_recordRooms.erase(it);
        return;
    }
    // Sent from inside the reply's handler, so the queue is never idle in between.
    const std::function<void()> send = it->takeFirst();
    send();
}

void RoomRemoveMemberHttpMgr::Clear()
{
    // Waiting records are dropped before the base's own Clear and their handlers never run. A
    // later reply for a dropped room finds no entry and sends nothing.
    m_recordRooms.clear();
    CHttpMgr::Clear();
}

void RoomRemoveMemberHttpMgr::sendRecord(const ViolationRecord &record, QJsonObject body,
                                         CAddViolationRecord::Handler handler)
{
    // When FallbackCode returns the code itself, the record goes once with its handler unchanged.
    const int code = record.ReasonCode();
    const int fallback = ViolationReason::FallbackCode(code);
    if (fallback == code) {
        AddTask(new CAddViolationRecord(record, body, std::move(handler)));
        return;
    }
    // A server that predates the code refuses the record; it is sent again under the fallback so
    // the violation is still kept and counted. The same body goes again, for the same reason.
    QPointer<RoomRemoveMemberHttpMgr> self(this);
    // The lambda is mutable because it edits its own copy of body. Only a 400 reply, with the
    // manager still alive, leads to a second send, and that send uses the plain handler. So there
    // is at most one retry, and the handler gets the final reply.
    auto retry = [self, record, body, fallback, handler](int replyCode, const ViolationRecord &stored,
                                                         const QString &message) mutable {
        if (replyCode != kBadInput || !self) {
            handler(replyCode, stored, message);
            return;
        }
        // Example: a record whose code has fallback F is refused with 400. The same body goes
        // again with violation_reason set to F, and that reply, whatever it is, goes to handler.
        body.insert(QStringLiteral("violation_reason"), fallback);
        self->AddTask(new CAddViolationRecord(record, body, handler));
    };
    AddTask(new CAddViolationRecord(record, body, std::move(retry)));
}

void RoomRemoveMemberHttpMgr::PostBatchKickRoom(RoomMemberMap rooms, bool kicked, int times, int reason,
                                                bool blacklisted, CPostBatchKickRoom::Handler handler)
{
    AddTask(new CPostBatchKickRoom(rooms, kicked, times, reason, blacklisted, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::PostRelationPunish(QString planId, QString roomId, QString wxid, MemberNameMap members,
                                                 bool isOwner, int isKick, CPostRelationPunish::Handler handler)
{
    AddTask(new CPostRelationPunish(planId, roomId, wxid, members, isOwner, isKick, std::move(handler)));
}

void RoomRemoveMemberHttpMgr::QueryStats(StatsQuery query, CHttpTaskStats::Handler handler)
{
    AddTask(new CHttpTaskStats(query, std::move(handler)));
}

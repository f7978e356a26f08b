#pragma once

#include <QString>

// How one request is sent and how its reply is opened and reported. One row per request in
// envelopepolicy.cpp.
struct CEnvelopePolicy
{
    enum Opening {
        TaskOpens, // the task opens the envelope and deciphers "encdata" itself
        HostOpens, // IHttpTask::ParseReply opens it
    };

    QString path;
    int method = 0;          // IHttpTask::GetRequest or IHttpTask::PostRequest
    bool pluginId = false;   // the request names the plug-in (the settings requests)
    Opening opening = TaskOpens;
    QString transportText;   // TaskOpens: a missing or failed reply
    QString emptyText;       // TaskOpens: no data object in the reply
    QString logPrefix;       // HostOpens: logged directly before a failed reply's object
    bool takesMessage = true; // HostOpens: a failure's message comes from "message"
};

namespace EnvelopePolicy {

enum Request {
    GetConfigInfo,
    PutConfigInfo,
    GetPlanList,
    AddPlan,
    ModifyPlan,
    DeletePlan,
    DeleteRoomFromPlan,
    GetViolationRecordList,
    GetViolationRecordDetail,
    AddViolationRecord,
    PostBatchKickRoom,
    PostRelationPunish,
    MarkMistaken,
    GetStats,
};

const CEnvelopePolicy &Of(Request request);

} // namespace EnvelopePolicy

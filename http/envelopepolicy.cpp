/*
 * Holds one fixed policy row per request kind, indexed directly by the EnvelopePolicy::Request
 * value, so the rows must stay in the enum's order. Each task reads its row through Of when it is
 * constructed and keeps a reference to it. The array's static storage keeps that reference valid
 * for the program's whole life.
 */
#include "http/envelopepolicy.h"

#include "host/ihttptask.h"

namespace {

// Short aliases keep each row on a line or two; Task and Host choose who opens the reply envelope.
constexpr int Get = IHttpTask::GetRequest;
constexpr int Post = IHttpTask::PostRequest;
constexpr auto Task = CEnvelopePolicy::TaskOpens;
constexpr auto Host = CEnvelopePolicy::HostOpens;

// Shared transport-failure text for the rows whose task opens the envelope itself.
const QString kAccessError = QStringLiteral("访问出错");

// In the order of EnvelopePolicy::Request.
const CEnvelopePolicy kPolicies[] = {
    // path, method, plug-in id, opening, transport text, empty text, log prefix, takes message
    {QStringLiteral("/config/get"), Get, true, Host, {}, {}, QStringLiteral("get config error"), false},
    {QStringLiteral("/config/set"), Post, true, Host, {}, {}, QStringLiteral("removermember set config error"), true},
    {QStringLiteral("/member-remove/plans"), Get, false, Task, kAccessError,
     QStringLiteral("自动踢人：获取计划列表时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/addPlan"), Post, false, Host, {}, {}, QStringLiteral("get config error"), true},
    // A network error reaches the handler without a message.
    {QStringLiteral("/member-remove/modifyPlan"), Post, false, Task, {},
     QStringLiteral("自动踢人：修改计划时应答数据为空"), {}, true},
    // An empty data object is a failure too: reading "errcode" from it would report success.
    {QStringLiteral("/member-remove/delPlan"), Get, false, Task, kAccessError,
     QStringLiteral("自动踢人：删除计划时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/delPlanRoom"), Post, false, Task, kAccessError,
     QStringLiteral("自动踢人：删除计划下的群时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/violationRecord"), Get, false, Task, kAccessError,
     QStringLiteral("自动踢人：获取违规列表时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/violationDetail"), Get, false, Task, kAccessError,
     QStringLiteral("自动踢人：获取违规详情时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/addViolation"), Post, false, Host, {}, {}, QStringLiteral("get  error"), true},
    {QStringLiteral("/member-remove/kick"), Post, false, Host, {}, {}, QStringLiteral("get  error"), true},
    {QStringLiteral("/member-remove/relationPunish"), Post, false, Host, {}, {}, QStringLiteral("get  error"), false},
    {QStringLiteral("/member-remove/mistaken"), Post, false, Task, kAccessError,
     QStringLiteral("自动踢人：撤销处理时应答数据为空"), {}, true},
    {QStringLiteral("/member-remove/stats"), Get, false, Task, kAccessError,
     QStringLiteral("自动踢人：获取统计数据时应答数据为空"), {}, true},
};

// A Request value without a row, or a row without a value, fails the build, because the count must
// equal GetStats + 1. This holds only while GetStats stays the last enum value.
static_assert(sizeof(kPolicies) / sizeof(kPolicies[0]) == EnvelopePolicy::GetStats + 1,
              "one policy per request");

} // namespace

namespace EnvelopePolicy {

// There is no range check: request indexes the array directly, so only values of the enum are
// valid.
const CEnvelopePolicy &Of(Request request)
{
    return kPolicies[request];
}

} // namespace EnvelopePolicy

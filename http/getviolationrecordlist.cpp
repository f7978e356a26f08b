/*
 * Turns a Query into GET query items, sending only the filters that are set. It then reads one
 * page of summary records from the reply, plus the pager counts. The member lists are captured
 * when the task is built and are used later, when the records are read.
 */
#include "http/getviolationrecordlist.h"

CGetViolationRecordList::CGetViolationRecordList(const Query &query, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::GetViolationRecordList, std::move(handler))
    , m_lists(ViolationRecordEntry::MemberLists::Current())
{
    // Empty texts and counts of 0 mean "no filter" and are left out.
    if (!query.parentWxid.isEmpty())
        AddQuery(QStringLiteral("parent_wxid"), query.parentWxid);
    // plan_id is always sent, even when it is empty.
    AddQuery(QStringLiteral("plan_id"), query.planId);
    if (!query.roomId.isEmpty())
        AddQuery(QStringLiteral("room_id"), query.roomId);
    if (!query.wxid.isEmpty())
        AddQuery(QStringLiteral("wxid"), query.wxid);
    if (query.status > 0)
        AddQuery(QStringLiteral("status"), QString::number(query.status));
    if (query.reason > 0)
        AddQuery(QStringLiteral("violation_reason"), QString::number(query.reason));
    if (!query.keyword.isEmpty()) {
        AddQuery(QStringLiteral("kw"), query.keyword);
        // kw_type goes only with a keyword, and only when a search type other than SearchAny is
        // chosen.
        if (query.searchType != ViolationRecord::SearchAny)
            AddQuery(QStringLiteral("kw_type"), QString::number(query.searchType));
    }
    if (query.page > 0)
        AddQuery(QStringLiteral("page"), QString::number(query.page));
    if (query.pageSize > 0)
        AddQuery(QStringLiteral("pagesize"), QString::number(query.pageSize));
}

void CGetViolationRecordList::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    const QList<ViolationRecord> records = ViolationRecordEntry::Read(
        reply.data.value(QStringLiteral("data")).toArray(), ViolationRecordEntry::Summary, m_lists);
    // pageCount and recordCount come from the "pager" object beside "data".
    const QJsonObject pager = reply.data.value(QStringLiteral("pager")).toObject();
    handler(reply.code, records, GetIntFromJsonObj(pager, QStringLiteral("numPages")),
            GetIntFromJsonObj(pager, QStringLiteral("numRecords")), reply.message);
}

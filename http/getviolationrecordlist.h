#pragma once

#include "http/envelopetask.h"
#include "http/violationrecordentry.h"
#include "model/violationrecord.h"

#include <QList>

// One page of the violation list of a plan; with a parent member, the members punished
// together with that member.
class CGetViolationRecordList
    : public TEnvelopeTask<std::function<void(int code, const QList<ViolationRecord> &records, int pageCount,
                                              int recordCount, const QString &message)>>
{
public:
    struct Query
    {
        QString planId;
        QString roomId;
        QString wxid;
        int page = 0;
        int pageSize = 0;
        QString keyword;
        int searchType = ViolationRecord::SearchAny; // where the keyword is searched
        int status = 0;
        int reason = 0;
        QString parentWxid;
    };

    CGetViolationRecordList(const Query &query, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    ViolationRecordEntry::MemberLists m_lists;
};

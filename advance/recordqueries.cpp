/*
 * Sends the record page's three queries to the HTTP manager and returns each accepted answer as a
 * signal carrying the caller's serial. It also keeps a mutex-guarded list of records that can be
 * searched, patched and emptied. Each query wraps its tip in a CReply, and a rejected answer emits
 * nothing. UpdateCached writes the database row only after releasing the lock.
 */
#include "advance/recordqueries.h"

#include "advance/advancechatroommgr_p.h"
#include "db/removemembercfgdb.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"

#include <QMutexLocker>

#include <algorithm>

// Parented to the manager, so it is destroyed along with it.
CRecordQueries::CRecordQueries(CAdvanceChatRoomMgr *mgr)
    : QObject(mgr)
    , m_mgr(mgr)
{
}

void CRecordQueries::List(const CGetViolationRecordList::Query &query, int serial)
{
    RoomRemoveMemberHttpMgr::Instance()->GetViolationRecordList(
        query,
        [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipGetRecords), this, serial](
            int code, const QList<ViolationRecord> &records, int pageCount, int recordCount, const QString &message) {
            // Accept decides from the code and message; only an accepted answer reaches the page,
            // with the server's page count and record count.
            if (reply.Accept(code, message))
                emit SgnRecordListReply(serial, records, pageCount, recordCount);
        });
}

void CRecordQueries::Details(const QString &planId, const QString &roomId, const QString &wxid, int serial)
{
    RoomRemoveMemberHttpMgr::Instance()->GetViolationRecordDetail(planId, roomId, wxid,
                                     [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipGetRecordDetails), this,
                                      serial](int code, const QList<ViolationRecord> &records, const QString &message) {
                                         if (reply.Accept(code, message))
                                             emit SgnRecordDetailReply(serial, records);
                                     });
}

void CRecordQueries::Relations(const QString &parentWxid, const QString &planId, const QString &roomId,
                               const QString &wxid, int page, int pageSize, const QString &keyword, int status,
                               int reason, int serial)
{
    RoomRemoveMemberHttpMgr::Instance()->GetRelationPunishList(
        parentWxid, planId, roomId, wxid, page, pageSize, keyword, status, reason,
        [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipGetRelationPunishList), this, parentWxid, roomId,
         serial](int code, const QList<ViolationRecord> &records, int, int, const QString &message) {
            // Both counts of the answer are ignored; parentWxid and roomId ride along so the page
            // can tell whose relations came back.
            if (reply.Accept(code, message))
                emit SgnRelationListReply(serial, records, parentWxid, roomId);
        });
}

QList<ViolationRecord> CRecordQueries::CachedOfMember(int planId, const QString &roomId, const QString &wxid) const
{
    QList<ViolationRecord> found;
    // A negative plan id is logged and yields an empty list without taking the lock; id 0 still
    // searches.
    if (planId < 0) {
        QKaBasic::LogInfo(QStringLiteral("get plan id error"));
        return found;
    }
    QMutexLocker lock(&m_lock);
    for (const ViolationRecord &record : m_cache) {
        // All three fields must match, and every matching record is returned, duplicates included.
        if (record.wxid == wxid && record.room_id == roomId && record.plan_id == planId)
            found.append(record);
    }
    return found;
}

void CRecordQueries::UpdateCached(const ViolationRecord &record)
{
    {
        QMutexLocker lock(&m_lock);
        // Matches on member and room only, so the first cached entry of that pair is replaced
        // whatever its plan id.
        const auto it = std::find_if(m_cache.begin(), m_cache.end(), [&record](const ViolationRecord &entry) {
            return entry.wxid == record.wxid && entry.room_id == record.room_id;
        });
        if (it == m_cache.end())
            return;
        *it = record;
    }
    // Runs after the lock is released, and only when the cache held the pair.
    CRemoveMemberCfgDb::Instance()->UpdateViolationRecord(record);
}

void CRecordQueries::ClearCache()
{
    QMutexLocker lock(&m_lock);
    m_cache.clear();
}

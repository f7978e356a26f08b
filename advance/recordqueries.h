#pragma once

#include "http/getviolationrecordlist.h"
#include "model/violationrecord.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class CAdvanceChatRoomMgr;

// The record page's queries (the record list, one member's details, the relation punishments)
// and the record cache. A query's serial comes back with its reply, so a page can drop answers
// it no longer shows. Replies go through the manager's reply path.
//
// Locks: m_lock guards the record cache. Queries and their replies run on the manager's thread.
class CRecordQueries : public QObject
{
    Q_OBJECT
public:
    explicit CRecordQueries(CAdvanceChatRoomMgr *mgr);

    void List(const CGetViolationRecordList::Query &query, int serial);
    void Details(const QString &planId, const QString &roomId, const QString &wxid, int serial);
    void Relations(const QString &parentWxid, const QString &planId, const QString &roomId, const QString &wxid,
                   int page, int pageSize, const QString &keyword, int status, int reason, int serial);

    QList<ViolationRecord> CachedOfMember(int planId, const QString &roomId, const QString &wxid) const;
    // Replaces the cached record of the member in the room, then its database row; nothing when
    // the cache does not hold it.
    void UpdateCached(const ViolationRecord &record);
    void ClearCache();

signals:
    void SgnRecordListReply(int serial, QList<ViolationRecord> lists, int pagenum, int recordnum);
    void SgnRecordDetailReply(int serial, QList<ViolationRecord> lists);
    void SgnRelationListReply(int serial, QList<ViolationRecord> lists, QString wxid, QString roomid);

private:
    CAdvanceChatRoomMgr *const m_mgr;
    mutable QMutex m_lock;
    QList<ViolationRecord> m_cache; // m_lock
};

#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class CAdvanceChatRoomMgr;
class QTimer;

// Removals the server is told of: batch removals from the page, a room's removal after
// warnings, relation punishments. Once the server agreed, members are removed on the host,
// those of a plain batch removal one room per tick of a timer (the room with the smallest id
// first). Whatever was reported removed gets removed, even after Stop: the next Queue or Start
// drains it. Replies go through the manager's reply path; SgnReported follows each success.
//
// Locks: m_lock guards the queue (filled by reply handlers, read by the tests' probe). The timer,
// the requests and RemoveNext belong to the manager's thread.
class CRemovalQueue : public QObject
{
    Q_OBJECT
public:
    CRemovalQueue(int intervalMs, CAdvanceChatRoomMgr *mgr);

    // With addToBlack only the members the blacklist holds at reply time are removed, at once.
    void ReportBatch(const QHash<QString, QStringList> &roomMembers, bool addToBlack);
    void ReportRoomRemoval(const QMap<QString, QStringList> &roomMembers, bool success, int count, int reasonCode,
                           bool blacklisted);
    void ReportRelations(const QString &planId, const QString &roomId, const QString &wxid,
                         const QHash<QString, QString> &members, bool isRoomOwner, bool addToBlack, int isKick);

    // Replaces the room's waiting list; starts the timer.
    void Queue(const QString &roomId, const QStringList &memberIds);
    void Start();
    void Stop();
    // Removes the members of the first waiting room; nothing when none waits.
    void RemoveNext();

signals:
    void SgnReported();
    // A batch's members of one room after the host's removal: `failed` are those it could not
    // remove (still in the room, or never there).
    void SgnRemoved(const QString &roomId, const QStringList &removed, const QStringList &failed);

private:
    friend class CAdvanceChatRoomMgrProbe;

    CAdvanceChatRoomMgr *const m_mgr;
    QTimer *m_timer = nullptr;
    mutable QMutex m_lock;
    QMap<QString, QStringList> m_queue; // m_lock
};

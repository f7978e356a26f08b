/*
 * Keeps warning records in memory and in the rule database together. Each change to both runs
 * under one lock, and readers get copies of the list.
 */
#include "advance/warninglist.h"

#include "db/removemembercfgdb.h"

#include <QMutexLocker>

void CWarningList::Apply(const WarningRecord &record, EditWarningTimeMode mode)
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QMutexLocker lock(&m_lock);
    switch (mode) {
    case EditWarningInsert:
        m_warnings.append(record);
        db->InsertWarningRecord(record);
        break;
    // The database row is updated even when no list entry has the same member. In that case the
    // list stays as it was.
    case EditWarningUpdate:
        db->UpdateWarningRecord(record);
        for (WarningRecord &entry : m_warnings) {
            if (entry.IsSameMember(record)) {
                entry = record;
                break;
            }
        }
        break;
    case EditWarningDelete:
        db->DeleteWarningRecord(record);
        m_warnings.removeAll(record);
        break;
    }
}

void CWarningList::ForgetMember(const QString &roomId, const QString &memberId)
{
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QMutexLocker lock(&m_lock);
    // erase returns the next entry, so the iterator advances by hand only when nothing is removed.
    for (auto it = m_warnings.begin(); it != m_warnings.end();) {
        if (it->room_id == roomId && it->wxid == memberId) {
            db->DeleteWarningRecord(*it);
            it = m_warnings.erase(it);
        } else {
            ++it;
        }
    }
}

QList<WarningRecord> CWarningList::OfRoom(const QString &roomId) const
{
    QList<WarningRecord> found;
    if (roomId.isEmpty())
        return found;
    QMutexLocker lock(&m_lock);
    for (const WarningRecord &entry : m_warnings) {
        if (entry.room_id == roomId)
            found.append(entry);
    }
    return found;
}

QList<WarningRecord> CWarningList::All() const
{
    QMutexLocker lock(&m_lock);
    // The copy is taken under the lock.
    return m_warnings;
}

#pragma once

#include "advance/advancechatroom.h"
#include "model/planviolationcfg.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// The plans the server confirmed, keyed by name, with the index from room and id to plan and
// the shared snapshots the rooms enforce.
//
// Locks: m_lock guards the plans and both indexes; lookups and edits are safe from any thread
// and copy out. The snapshots are kept on the manager's thread only (SnapshotOfRoom,
// DropStaleSnapshots); they are built outside the lock, as building one compiles keywords.
class CPlanRegistry
{
public:
    using PlanHash = QHash<QString, CPlanViolationCfg>;

    // False when no plan lists the room; the first plan in the hash's order wins.
    bool PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const;
    bool PlanNameOfRoom(const QString &roomId, QString *planName) const;
    bool IsEmpty() const;
    // False when no plan has the name.
    bool Find(const QString &planName, CPlanViolationCfg *plan) const;
    // 0 when no plan has the name.
    int PlanId(const QString &planName) const;
    // Empty when no plan has the id.
    QString PlanNameOfId(int planId) const;
    QStringList AllRooms(bool nonEmptyPlansOnly) const;
    PlanHash All() const;

    // Edits apply under the lock and renew the index; the rooms follow once the caller asks.
    void Merge(const QList<CPlanViolationCfg> &plans);
    void Insert(const QString &planName, const CPlanViolationCfg &plan);
    void Remove(const QString &planName);
    void Clear();
    // The plan of the id moves to the new name: a second answer to the same rename, or one for
    // a plan deleted meanwhile, changes nothing.
    void Rename(int planId, const QString &newName);
    // The edits below find the plan an answer is about by its id wherever a rename moved it
    // (by name only for id 0); a plan deleted meanwhile is not brought back.
    void SetRooms(const QString &planName, int planId, const QStringList &roomIds);
    void SetRule(const QString &planName, int planId, const ViolationRuleCfg &rule);
    // Null options leave the plan's options as they are.
    void ApplyRules(const QString &planName, int planId, const PunishmentMap &punishments, const ViolationRuleCfg &rule,
                    const PlanOptions *options);
    // Every entry of the room leaves the named plan's list.
    void RemoveRoom(const QString &planName, const QString &roomId);

    // Manager thread only: the shared snapshot of the plan listing the room, rebuilt only when
    // that plan changed; null when no plan lists it.
    CAdvanceChatRoom::PlanPtr SnapshotOfRoom(const QString &roomId);
    // Manager thread only: forgets snapshots of plans that changed or went.
    void DropStaleSnapshots();

private:
    // Lock held.
    void reindex();
    const CPlanViolationCfg *planOfRoomLocked(const QString &roomId) const;
    PlanHash::iterator entryLocked(const QString &planName, int planId);

    struct Snapshot
    {
        CPlanViolationCfg source;
        CAdvanceChatRoom::PlanPtr plan;
    };

    mutable QMutex m_lock;
    PlanHash m_plans; // m_lock
    QHash<QString, QString> m_planOfRoom; // m_lock; room -> name of the first plan listing it
    QHash<int, QString> m_planOfId; // m_lock; id -> name
    QHash<QString, Snapshot> m_snapshots; // manager thread only; by plan name
};

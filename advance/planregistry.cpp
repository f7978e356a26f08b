/*
 * Keeps the violation plans by name behind a mutex, with two indexes derived from them, room id to
 * plan name and plan id to plan name, which reindex rebuilds after every change to the set of
 * plans, their names or their rooms. Lookups copy the answer out while the lock is held.
 * Alongside, m_snapshots holds one shared plan snapshot per plan name, made on demand by
 * SnapshotOfRoom, reused while the stored plan still compares equal to it, and pruned by
 * DropStaleSnapshots and Clear.
 */
#include "advance/planregistry.h"

#include <QMutexLocker>

bool CPlanRegistry::PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const
{
    QMutexLocker lock(&m_lock);
    const CPlanViolationCfg *found = planOfRoomLocked(roomId);
    // plan may be null when the caller only asks whether the room has a plan.
    if (found && plan)
        *plan = *found;
    return found != nullptr;
}

bool CPlanRegistry::PlanNameOfRoom(const QString &roomId, QString *planName) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_planOfRoom.constFind(roomId);
    if (it == m_planOfRoom.cend())
        return false;
    if (planName)
        *planName = it.value();
    return true;
}

bool CPlanRegistry::IsEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_plans.isEmpty();
}

bool CPlanRegistry::Find(const QString &planName, CPlanViolationCfg *plan) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_plans.constFind(planName);
    if (it == m_plans.cend())
        return false;
    if (plan)
        *plan = it.value();
    return true;
}

int CPlanRegistry::PlanId(const QString &planName) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_plans.constFind(planName);
    // An unknown name gives plan id 0.
    return it == m_plans.cend() ? 0 : it.value().GetPlanId();
}

QString CPlanRegistry::PlanNameOfId(int planId) const
{
    QMutexLocker lock(&m_lock);
    // An unknown id gives an empty name.
    return m_planOfId.value(planId);
}

QStringList CPlanRegistry::AllRooms(bool nonEmptyPlansOnly) const
{
    QStringList rooms;
    QMutexLocker lock(&m_lock);
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
        const QStringList list = it.value().GetRoomList();
        // Rooms come in hash order, and a room listed by two plans appears twice.
        if (!nonEmptyPlansOnly || !list.isEmpty())
            rooms.append(list);
    }
    return rooms;
}

CPlanRegistry::PlanHash CPlanRegistry::All() const
{
    QMutexLocker lock(&m_lock);
    // The hash is returned by value, so callers iterate it without holding the lock.
    return m_plans;
}

void CPlanRegistry::Merge(const QList<CPlanViolationCfg> &plans)
{
    QMutexLocker lock(&m_lock);
    // Plans missing from the list stay.
    for (const CPlanViolationCfg &plan : plans)
        m_plans[plan.GetPlanName()] = plan;
    reindex();
}

void CPlanRegistry::Insert(const QString &planName, const CPlanViolationCfg &plan)
{
    QMutexLocker lock(&m_lock);
    m_plans.insert(planName, plan);
    reindex();
}

void CPlanRegistry::Remove(const QString &planName)
{
    QMutexLocker lock(&m_lock);
    m_plans.remove(planName);
    reindex();
}

void CPlanRegistry::Clear()
{
    {
        QMutexLocker lock(&m_lock);
        m_plans.clear();
        reindex();
    }
    // The snapshot cache is emptied after the lock is released.
    m_snapshots.clear();
}

void CPlanRegistry::Rename(int planId, const QString &newName)
{
    QMutexLocker lock(&m_lock);
    const QString current = m_planOfId.value(planId);
    // An unknown id or an unchanged name leaves everything as it is.
    if (current.isEmpty() || current == newName)
        return;
    CPlanViolationCfg renamed = m_plans.take(current);
    renamed.SetPlanName(newName);
    m_plans.insert(newName, renamed);
    reindex();
}

void CPlanRegistry::SetRooms(const QString &planName, int planId, const QStringList &roomIds)
{
    QMutexLocker lock(&m_lock);
    // entryLocked also finds a plan renamed since the caller learned its name, through its id.
    const auto it = entryLocked(planName, planId);
    if (it == m_plans.end())
        return;
    it->SetRoomList(roomIds);
    reindex();
}

void CPlanRegistry::SetRule(const QString &planName, int planId, const ViolationRuleCfg &rule)
{
    QMutexLocker lock(&m_lock);
    const auto it = entryLocked(planName, planId);
    if (it != m_plans.end())
        it->SetViolationRuleCfg(rule);
}

void CPlanRegistry::ApplyRules(const QString &planName, int planId, const PunishmentMap &punishments,
                               const ViolationRuleCfg &rule, const PlanOptions *options)
{
    QMutexLocker lock(&m_lock);
    const auto it = entryLocked(planName, planId);
    if (it == m_plans.end())
        return;
    it->ApplyPunishments(punishments);
    it->SetViolationRuleCfg(rule);
    if (options) {
        PlanOptions stored = *options;
        // Example: stored false with trial 3 is saved as stored true; stored stays false only when
        // trial, warning_days and cross_room_count are all zero.
        stored.stored = stored.stored || stored.trial != 0 || stored.warning_days != 0 || stored.cross_room_count != 0;
        it->SetOptions(stored);
    }
}

void CPlanRegistry::RemoveRoom(const QString &planName, const QString &roomId)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_plans.find(planName);
    if (it == m_plans.end())
        return;
    QStringList rooms = it->GetRoomList();
    rooms.removeAll(roomId);
    it->SetRoomList(rooms);
    reindex();
}

CAdvanceChatRoom::PlanPtr CPlanRegistry::SnapshotOfRoom(const QString &roomId)
{
    CPlanViolationCfg plan;
    if (!PlanOfRoom(roomId, &plan))
        return CAdvanceChatRoom::PlanPtr();
    const auto it = m_snapshots.constFind(plan.GetPlanName());
    // The cached snapshot is reused only while the stored plan equals its source; after any change
    // a new PlanPtr is made, and earlier holders keep the old one.
    if (it != m_snapshots.cend() && it->source == plan)
        return it->plan;
    // The snapshot is keyed by plan name, so every room of one plan shares it.
    const Snapshot snapshot{plan, CAdvanceChatRoom::PlanPtr::create(plan)};
    m_snapshots.insert(plan.GetPlanName(), snapshot);
    return snapshot.plan;
}

void CPlanRegistry::DropStaleSnapshots()
{
    // All takes the lock once; the comparisons below run on that returned hash.
    const PlanHash plans = All();
    for (auto it = m_snapshots.begin(); it != m_snapshots.end();) {
        const auto plan = plans.constFind(it.key());
        // A snapshot goes when its plan was removed or no longer equals the source it was made
        // from.
        if (plan == plans.cend() || plan.value() != it->source)
            it = m_snapshots.erase(it);
        else
            ++it;
    }
}

void CPlanRegistry::reindex()
{
    m_planOfRoom.clear();
    m_planOfId.clear();
    // In the hash's order, the first plan listing a room (or holding an id) wins.
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
        const QStringList rooms = it.value().GetRoomList();
        for (const QString &roomId : rooms) {
            if (!m_planOfRoom.contains(roomId))
                m_planOfRoom.insert(roomId, it.key());
        }
        if (!m_planOfId.contains(it.value().GetPlanId()))
            m_planOfId.insert(it.value().GetPlanId(), it.key());
    }
}

const CPlanViolationCfg *CPlanRegistry::planOfRoomLocked(const QString &roomId) const
{
    const auto name = m_planOfRoom.constFind(roomId);
    if (name == m_planOfRoom.cend())
        return nullptr;
    const auto it = m_plans.constFind(name.value());
    // A room indexed to a name missing from m_plans counts as having no plan.
    return it == m_plans.cend() ? nullptr : &it.value();
}

CPlanRegistry::PlanHash::iterator CPlanRegistry::entryLocked(const QString &planName, int planId)
{
    auto it = m_plans.find(planName);
    // planId 0 trusts the name alone. Otherwise, when the named entry is missing or has another
    // id, the plan is looked up by id instead; end() when neither finds it.
    if (planId == 0 || (it != m_plans.end() && it->GetPlanId() == planId))
        return it;
    const auto moved = m_planOfId.constFind(planId);
    return moved == m_planOfId.cend() ? m_plans.end() : m_plans.find(moved.value());
}

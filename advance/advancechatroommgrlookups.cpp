// Lookups of plans, rooms, settings and the record cache. All may run on any thread.
#include "advance/advancechatroommgr.h"

#include "db/removemembercfgdb.h"

#include "host/qkabasic.h"

#include <QMutexLocker>

#include <algorithm>

bool CAdvanceChatRoomMgr::GetPlanViolationCfgByRoomID(const QString &roomId, CPlanViolationCfg *plan) const
{
    // m_planLock guards the plans, the room and id indexes and the record cache, and each lookup
    // below holds it only for its own read.
    QMutexLocker lock(&m_planLock);
    // With no plans loaded this answers false at once, even for an empty room id, and logs
    // nothing.
    if (m_plans.isEmpty())
        return false;
    if (roomId.isEmpty()) {
        // The lock is released before logging, so the log call runs outside it.
        lock.unlock();
        QKaBasic::LogError(QStringLiteral("GetPlanViolationCfgByRoomID roomid is empty"));
        return false;
    }
    // plan may be null when the caller only asks whether the room is in a plan; the entry is
    // copied out while the lock is still held.
    const CPlanViolationCfg *found = planOfRoomLocked(roomId);
    if (found && plan)
        *plan = *found;
    return found != nullptr;
}

bool CAdvanceChatRoomMgr::PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const
{
    return GetPlanViolationCfgByRoomID(roomId, plan);
}

QString CAdvanceChatRoomMgr::GetPlanNameByRoomId(const QString &roomId) const
{
    QString name;
    IsRoomInPlan(roomId, &name);
    return name;
}

QString CAdvanceChatRoomMgr::PlanNameOfRoom(const QString &roomId) const
{
    return GetPlanNameByRoomId(roomId);
}

bool CAdvanceChatRoomMgr::IsRoomInPlan(const QString &roomId, QString *planName) const
{
    // Answers from the room-to-plan-name index, not from the plan entries; planName is written
    // only when the room is found.
    QMutexLocker lock(&m_planLock);
    const auto it = m_planOfRoom.constFind(roomId);
    if (it == m_planOfRoom.cend())
        return false;
    if (planName)
        *planName = it.value();
    return true;
}

int CAdvanceChatRoomMgr::GetPlanIdByPlanName(const QString &planName) const
{
    // An empty name and an unknown name both give 0.
    if (planName.isEmpty())
        return 0;
    QMutexLocker lock(&m_planLock);
    const auto it = m_plans.constFind(planName);
    return it == m_plans.cend() ? 0 : it.value().GetPlanId();
}

QString CAdvanceChatRoomMgr::GetPlanIdTextByPlanName(const QString &planName) const
{
    QMutexLocker lock(&m_planLock);
    const auto it = m_plans.constFind(planName);
    return it == m_plans.cend() ? QString() : QString::number(it.value().GetPlanId());
}

QString CAdvanceChatRoomMgr::GetPlanNameByPlanIdText(const QString &idText) const
{
    QMutexLocker lock(&m_planLock);
    // toInt gives 0 for text that is not a number, so such text looks up id 0; an absent id gives
    // an empty name.
    return m_planOfId.value(idText.toInt());
}

QStringList CAdvanceChatRoomMgr::GetRoomListByPlanName(const QString &planName) const
{
    QMutexLocker lock(&m_planLock);
    const auto it = m_plans.constFind(planName);
    return it == m_plans.cend() ? QStringList() : it.value().GetRoomList();
}

QStringList CAdvanceChatRoomMgr::GetAllPlansRoomList() const
{
    QStringList rooms;
    QMutexLocker lock(&m_planLock);
    // Room lists are appended plan after plan, so a room in two plans appears twice.
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it)
        rooms.append(it.value().GetRoomList());
    return rooms;
}

QStringList CAdvanceChatRoomMgr::GetAllNonEmptyPlansRoomList() const
{
    QStringList rooms;
    {
        QMutexLocker lock(&m_planLock);
        for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
            const QStringList list = it.value().GetRoomList();
            if (!list.isEmpty())
                rooms.append(list);
        }
    }
    // Empty room ids are dropped after the lock is released; null and empty strings compare equal
    // here, so both kinds go.
    rooms.removeAll(QString());
    return rooms;
}

CPlanViolationCfg CAdvanceChatRoomMgr::GetPlanByName(const QString &planName) const
{
    QMutexLocker lock(&m_planLock);
    // An unknown name yields a default-constructed plan.
    return m_plans.value(planName);
}

bool CAdvanceChatRoomMgr::IsPlanOpen(const QString &planName) const
{
    QMutexLocker lock(&m_planLock);
    const auto it = m_plans.constFind(planName);
    return it != m_plans.cend() && it.value().IsOpen();
}

bool CAdvanceChatRoomMgr::IsAutoAddPlan(const QString &planName) const
{
    // An unknown plan has no id, and no auto-add plan is an empty id: they must not match.
    const QString idText = GetPlanIdTextByPlanName(planName);
    // The plan lock and the setting lock are taken one after the other, never held together.
    return !idText.isEmpty() && GetGlobalSetting().AutoAddPlanID == idText;
}

QHash<QString, CPlanViolationCfg> CAdvanceChatRoomMgr::GetAllPlans() const
{
    QMutexLocker lock(&m_planLock);
    return m_plans;
}

GlobalSetting CAdvanceChatRoomMgr::GetGlobalSetting() const
{
    QMutexLocker lock(&m_settingLock);
    return m_globalSetting;
}

void CAdvanceChatRoomMgr::setGlobalSetting(const GlobalSetting &setting)
{
    QMutexLocker lock(&m_settingLock);
    m_globalSetting = setting;
}

QList<ViolationRecord> CAdvanceChatRoomMgr::GetViolationRecordsOfMember(const QString &planName, const QString &roomId,
                                                                        const QString &wxid) const
{
    QList<ViolationRecord> found;
    // Matches on member, room and the id of the named plan, reading the in-memory cache under
    // m_planLock rather than the database.
    const int planId = GetPlanIdByPlanName(planName);
    if (planId < 0) {
        QKaBasic::LogInfo(QStringLiteral("get plan id error"));
        return found;
    }
    QMutexLocker lock(&m_planLock);
    for (const ViolationRecord &record : m_recordCache) {
        if (record.wxid == wxid && record.room_id == roomId && record.plan_id == planId)
            found.append(record);
    }
    return found;
}

void CAdvanceChatRoomMgr::UpdateViolationRecord(const ViolationRecord &record)
{
    {
        QMutexLocker lock(&m_planLock);
        // The first cached entry with the same member and room is overwritten, whatever its plan
        // id; with no such entry, nothing is written to the database either.
        auto it = std::find_if(m_recordCache.begin(), m_recordCache.end(), [&record](const ViolationRecord &entry) {
            return entry.wxid == record.wxid && entry.room_id == record.room_id;
        });
        if (it == m_recordCache.end())
            return;
        *it = record;
    }
    // The database write happens after the lock is released.
    CRemoveMemberCfgDb::Instance()->UpdateViolationRecord(record);
}

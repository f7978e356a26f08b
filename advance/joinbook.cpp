/*
 * Keeps per-room join times and join-wave state in memory under one mutex, and mirrors them to the
 * rule database. Joined updates the wave and records the joins under the lock, collects the
 * matching database rows, and writes them after releasing it. Left removes members the same way
 * and then deletes their rows. Load seeds memory once from the database's recent rows, and JoinOf
 * is the read path.
 */
#include "advance/joinbook.h"

#include "db/removemembercfgdb.h"

#include <QDateTime>
#include <QMutexLocker>

namespace {

// Old joins leave memory at most this often.
constexpr qint64 kPruneIntervalMs = qint64(3600) * 1000;

} // namespace

void CJoinBook::Load()
{
    // If the database is not open, m_loaded stays false, so a later Load tries again.
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    QMutexLocker lock(&m_lock);
    if (m_loaded || !db->IsOpen())
        return;
    m_loaded = true;
    const QList<CRemoveMemberCfgDb::MemberJoin> rows = db->RecentJoins(QDateTime::currentMSecsSinceEpoch() - kKeepMs);
    for (const CRemoveMemberCfgDb::MemberJoin &row : rows) {
        // Joins seen since the start win over older rows.
        Join &join = m_rooms[row.room_id].joins[row.wxid];
        // A new entry starts with atMs 0, so the first row for a member always lands. A later row
        // for the same member replaces an earlier one.
        if (join.atMs <= row.join_ms)
            join = Join{row.join_ms, row.in_wave};
    }
}

void CJoinBook::Clear()
{
    QMutexLocker lock(&m_lock);
    m_rooms.clear();
    m_loaded = false;
}

int CJoinBook::Joined(const QString &roomId, const QStringList &memberIds, qint64 nowMs, int waveCount, int waveSecs)
{
    if (roomId.isEmpty() || memberIds.isEmpty())
        return 0;
    QStringList marked;
    int formed = 0;
    QList<CRemoveMemberCfgDb::MemberJoin> rows;
    {
        QMutexLocker lock(&m_lock);
        // Pruning runs before the room is fetched because it may erase rooms, which would leave
        // the reference below dangling. It runs at most once per kPruneIntervalMs.
        pruneLocked(nowMs);
        Room &room = m_rooms[roomId];
        formed = noteWaveLocked(&room, memberIds, nowMs, waveCount, waveSecs, &marked);
        // This call's joiners are marked inWave whenever a wave is active after noting them,
        // whether it just formed or was already under way.
        const bool waveLasts = room.wave.active;
        for (const QString &memberId : memberIds) {
            // insert replaces any earlier join, so a rejoin restarts the member's time.
            room.joins.insert(memberId, Join{nowMs, waveLasts});
            rows.append({roomId, memberId, nowMs, waveLasts});
        }
        // Earlier joiners of a wave that formed now.
        for (const QString &memberId : qAsConst(marked)) {
            auto it = room.joins.find(memberId);
            // Skips members with no entry and members already marked, which includes this call's
            // joiners just inserted with inWave true.
            if (it == room.joins.end() || it->inWave)
                continue;
            it->inWave = true;
            rows.append({roomId, memberId, it->atMs, true});
        }
    }
    // The database is written outside the lock, so lookups from analysis threads do not wait on
    // it.
    if (!rows.isEmpty())
        CRemoveMemberCfgDb::Instance()->SaveJoins(rows);
    return formed;
}

int CJoinBook::noteWaveLocked(Room *room, const QStringList &memberIds, qint64 nowMs, int waveCount, int waveSecs,
                              QStringList *marked)
{
    Wave &wave = room->wave;
    // With waves off, any earlier wave state is dropped, so turning waves on later starts fresh.
    if (waveCount < 2 || waveSecs < 1) {
        wave = Wave();
        return 0;
    }
    const qint64 windowMs = qint64(waveSecs) * 1000;
    // A wave lasts until a whole window passes without a join.
    if (wave.active && nowMs - wave.lastJoinMs > windowMs)
        wave.active = false;
    // For example, with waveCount 3 and waveSecs 10, joins at 0, 4 and 9 s form a wave at 9 s.
    // With joins at 0, 4 and 11 s, the join at 0 s drops out and no wave forms.
    while (!wave.recent.isEmpty() && wave.recent.first().first < nowMs - windowMs)
        wave.recent.removeFirst();
    for (const QString &memberId : memberIds)
        wave.recent.append({nowMs, memberId});
    wave.lastJoinMs = nowMs;
    if (wave.active || wave.recent.size() < waveCount)
        return 0;
    wave.active = true;
    for (const auto &entry : qAsConst(wave.recent))
        marked->append(entry.second);
    // The count can exceed waveCount: five members joining at once with waveCount 3 returns 5.
    return wave.recent.size();
}

void CJoinBook::Left(const QString &roomId, const QStringList &memberIds)
{
    QStringList known;
    {
        QMutexLocker lock(&m_lock);
        auto room = m_rooms.find(roomId);
        if (room == m_rooms.end())
            return;
        for (const QString &memberId : memberIds) {
            // Only members that were known are deleted from the database. An unknown room returns
            // before the database is touched.
            if (room->joins.remove(memberId) > 0)
                known.append(memberId);
        }
    }
    CRemoveMemberCfgDb *db = CRemoveMemberCfgDb::Instance();
    for (const QString &memberId : qAsConst(known))
        db->DeleteJoin(roomId, memberId);
}

bool CJoinBook::JoinOf(const QString &roomId, const QString &memberId, Join *join) const
{
    QMutexLocker lock(&m_lock);
    const auto room = m_rooms.constFind(roomId);
    if (room == m_rooms.constEnd())
        return false;
    const auto it = room->joins.constFind(memberId);
    if (it == room->joins.constEnd())
        return false;
    *join = it.value();
    return true;
}

void CJoinBook::pruneLocked(qint64 nowMs)
{
    // m_lastPruneMs starts at 0, so the first call prunes.
    if (nowMs - m_lastPruneMs < kPruneIntervalMs)
        return;
    m_lastPruneMs = nowMs;
    for (auto room = m_rooms.begin(); room != m_rooms.end();) {
        for (auto it = room->joins.begin(); it != room->joins.end();) {
            if (nowMs - it->atMs > kKeepMs)
                it = room->joins.erase(it);
            else
                ++it;
        }
        // A room stays while it has joins or any wave state, so a wave in progress is not lost.
        if (room->joins.isEmpty() && !room->wave.active && room->wave.recent.isEmpty())
            room = m_rooms.erase(room);
        else
            ++room;
    }
}

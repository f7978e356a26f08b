#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

// The joins the plug-in saw, per room, for the newcomer and join-wave options: when each member
// last joined and whether that join belonged to a wave. Times are ms since the epoch, taken
// when the join signal arrived. Mirrored in the rule database when it is open, so a restart
// keeps them; a leave forgets the member, a new join starts their probation again.
//
// Locks: m_lock guards everything; lookups are safe from analysis threads. Joins, leaves and
// loading run on the database's thread (the manager's).
class CJoinBook
{
public:
    struct Join
    {
        qint64 atMs = 0;
        bool inWave = false;
    };

    // Takes the recent joins of the rule database once it is open; later calls do nothing
    // until Clear.
    void Load();
    // Forgets everything in memory (the database keeps its rows).
    void Clear();

    // Members joined the room at nowMs. With waves on (waveCount >= 2, waveSecs >= 1), returns
    // the joiners of the wave this join formed; 0 when it formed none (also while one lasts).
    int Joined(const QString &roomId, const QStringList &memberIds, qint64 nowMs, int waveCount, int waveSecs);
    void Left(const QString &roomId, const QStringList &memberIds);
    // The member's join of the room; false when none is known.
    bool JoinOf(const QString &roomId, const QString &memberId, Join *join) const;

    // Joins older than this are never asked for: the longest probation.
    static constexpr qint64 kKeepMs = qint64(720) * 3600 * 1000;

private:
    struct Wave
    {
        QList<QPair<qint64, QString>> recent; // joins within the window: time, member
        qint64 lastJoinMs = 0;
        bool active = false;
    };
    struct Room
    {
        QHash<QString, Join> joins;
        Wave wave;
    };

    // Returns the joiners of a wave this join formed; marks the wave's members.
    int noteWaveLocked(Room *room, const QStringList &memberIds, qint64 nowMs, int waveCount, int waveSecs,
                       QStringList *marked);
    void pruneLocked(qint64 nowMs);

    mutable QMutex m_lock;
    QHash<QString, Room> m_rooms; // m_lock
    bool m_loaded = false; // m_lock
    qint64 m_lastPruneMs = 0; // m_lock
};

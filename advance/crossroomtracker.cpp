/*
 * Keeps per-member vectors of recent posts under one mutex. Add raises the newest time and the
 * longest window, prunes the poster's own posts to the resulting horizon, and appends the new
 * post. It then scans that member's matching posts to find the rooms in the window and the rooms
 * already punished. Periodic sweeps prune every member, so members who stopped posting are
 * dropped.
 */
#include "advance/crossroomtracker.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

} // namespace

QList<CCrossRoomTracker::Hit> CCrossRoomTracker::Add(const Post &post, qint64 windowMs, int count)
{
    // An invalid post returns before any state changes, so it never counts toward a sweep.
    if (post.key.IsNull() || post.member.isEmpty() || post.room.isEmpty() || windowMs < 0)
        return {};
    QMutexLocker lock(&m_mutex);
    // The horizon is the newest time seen minus the longest window ever asked for. Because that
    // window only grows until Clear, a later, shorter window still keeps the longer history.
    m_newestMs = std::max(m_newestMs, post.timeMs);
    m_longestWindowMs = std::max(m_longestWindowMs, windowMs);
    if (++m_addsSinceSweep >= m_addsPerSweep)
        sweepLocked();

    Entries &entries = m_members[post.member];
    m_posts -= pruneLocked(&entries, horizonLocked());
    // The cap drops the earliest added post, which is not always the oldest by time stamp when
    // posts arrive out of order.
    if (int(entries.size()) >= MaxPostsPerMember) {
        entries.erase(entries.begin());
        --m_posts;
    }
    entries.push_back(Entry{post.key.value, post.timeMs, post.room, post.key.kind, false});
    ++m_posts;

    QStringList rooms; // within the window, in the order of their first post
    QStringList punished;
    for (const Entry &e : entries) {
        if (e.kind != post.key.kind || !CrossRoomContent::Same(e.kind, e.value, post.key.value))
            continue;
        // Punished rooms are gathered from every matching post, inside the window or not, so a
        // room already punished for this content is not hit again while its post is kept.
        if (e.punished && !punished.contains(e.room))
            punished.append(e.room);
        if (qAbs(e.timeMs - post.timeMs) <= windowMs && !rooms.contains(e.room))
            rooms.append(e.room);
    }
    // For example, with count 3 and the same text posted in rooms A, B and C within the window,
    // all three are hit with rooms 3. A later post in D hits only D, with rooms 4. A count below 2
    // never triggers.
    if (count < 2 || rooms.size() < count)
        return {};
    QList<Hit> hits;
    for (const QString &room : qAsConst(rooms)) {
        if (!punished.contains(room))
            hits.append(Hit{room, int(rooms.size())});
    }
    // Marks every matching post in the counted rooms, including that room's posts outside the
    // window.
    for (Entry &e : entries) {
        if (e.kind == post.key.kind && CrossRoomContent::Same(e.kind, e.value, post.key.value)
            && rooms.contains(e.room))
            e.punished = true;
    }
    return hits;
}

void CCrossRoomTracker::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_members.clear();
    m_newestMs = std::numeric_limits<qint64>::min();
    m_longestWindowMs = 0;
    m_posts = 0;
    m_addsSinceSweep = 0;
    m_addsPerSweep = kMinAddsPerSweep;
}

int CCrossRoomTracker::MemberCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_members.size());
}

int CCrossRoomTracker::PostCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_posts;
}

qint64 CCrossRoomTracker::horizonLocked() const
{
    return m_newestMs - m_longestWindowMs;
}

int CCrossRoomTracker::pruneLocked(Entries *entries, qint64 horizon)
{
    // Posts come nearly in time order: while the oldest is still inside, so is nearly everything.
    if (entries->empty() || entries->front().timeMs >= horizon)
        return 0;
    const auto expired
        = std::remove_if(entries->begin(), entries->end(), [horizon](const Entry &e) { return e.timeMs < horizon; });
    const int dropped = int(entries->end() - expired);
    entries->erase(expired, entries->end());
    return dropped;
}

void CCrossRoomTracker::sweepLocked()
{
    m_addsSinceSweep = 0;
    const qint64 horizon = horizonLocked();
    for (auto it = m_members.begin(); it != m_members.end();) {
        m_posts -= pruneLocked(&it.value(), horizon);
        if (it.value().empty()) {
            it = m_members.erase(it);
            continue;
        }
        // Shrinks only when capacity is more than twice the size plus 8, so vectors are not
        // reallocated on every sweep.
        if (it.value().capacity() > 2 * it.value().size() + 8)
            it.value().shrink_to_fit();
        ++it;
    }
    // As many posts until the next sweep as members remain: a constant share of work per post.
    m_addsPerSweep = std::max(kMinAddsPerSweep, int(m_members.size()));
}

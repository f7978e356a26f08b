#pragma once

#include "advance/crossroomcontent.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <limits>
#include <vector>

// Who posted what in which room when, for the rule on the same content across rooms. Keeps per
// member only the posts inside the longest window asked for so far (at most MaxPostsPerMember,
// the oldest go first) and forgets members whose posts all expired. Time is the posts' own
// time stamps; posts may arrive slightly out of order. Thread-safe: one lock, held only inside
// the calls.
class CCrossRoomTracker
{
public:
    static constexpr int MaxPostsPerMember = 1024;

    struct Post
    {
        QString member;
        QString room;
        CrossRoomContent::Key key;
        qint64 timeMs = 0;
    };
    struct Hit
    {
        QString room;
        int rooms = 0; // rooms that saw the content within the window
    };

    // Adds the post. When the member posted the same content in at least count different rooms
    // within windowMs of this post, returns those rooms not yet punished for it (in the order
    // of their first post) and remembers them as punished while their posts are kept.
    QList<Hit> Add(const Post &post, qint64 windowMs, int count);
    void Clear();

    int MemberCount() const;
    int PostCount() const;

private:
    struct Entry
    {
        quint64 value = 0;
        qint64 timeMs = 0;
        QString room;
        CrossRoomContent::Kind kind = CrossRoomContent::None;
        bool punished = false;
    };
    using Entries = std::vector<Entry>;

    qint64 horizonLocked() const;
    // Drops the expired posts of one member; returns how many went.
    int pruneLocked(Entries *entries, qint64 horizon);
    void sweepLocked();

    mutable QMutex m_mutex;
    QHash<QString, Entries> m_members;
    qint64 m_newestMs = std::numeric_limits<qint64>::min();
    qint64 m_longestWindowMs = 0;
    int m_posts = 0;
    // Members who stopped posting are forgotten by a sweep over all members.
    static constexpr int kMinAddsPerSweep = 1024;
    int m_addsSinceSweep = 0;
    int m_addsPerSweep = kMinAddsPerSweep;
};

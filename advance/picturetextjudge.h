#pragma once

#include "advance/advancechatroom.h"
#include "advance/ruleverdict.h"

#include "vision/picturetext.h"

#include <QString>

#include <atomic>
#include <functional>

class QThreadPool;

// Reads the text in the pictures of plans with the picture-text option and judges it with the
// plan's message keywords, on a pool of its own at idle CPU priority: reading takes seconds
// and must never hold up message analysis. Bounded: at most kQueueLimit pictures wait, more are
// skipped (logged, no verdict); each has kBudgetCpuMs of its reading thread's CPU time (and at
// most kBudgetWallMs of wall time) to be read, and what was read by then is judged.
//
// Submit is safe from any thread. The rooms handed in must outlive the pictures' runs: Clear
// waits for them.
class CPictureTextJudge
{
public:
    static constexpr int kQueueLimit = 64;
    // CPU time, so that a reader starved by a loaded machine still reads the whole picture once
    // it gets a core: a picture of a phone takes well under 1 s of it.
    static constexpr int kBudgetCpuMs = 5000;
    // Only a safety net for a reader that gets no core at all (SCHED_IDLE yields to any other
    // work): long enough to ride out a build or a burst of messages, short enough that the
    // queue still moves within minutes when the machine stays saturated.
    static constexpr int kBudgetWallMs = 60000;
    // Idle priority keeps the reader off a busy core, not off the caches and the memory bus it
    // shares with the analysis on the other core: during a burst of messages (more than one
    // every 10 ms) it pauses between its steps, which costs no CPU budget. A steady flood ends
    // the picture at the wall-clock cap.
    static constexpr int kGiveWayGapMs = 10;
    // The longest text kept with a record.
    static constexpr int kMaxKeptText = 512;

    struct Picture
    {
        CAdvanceChatRoom *room = nullptr; // not owned
        CAdvanceChatRoom::PlanPtr plan;   // the snapshot the message was analysed with
        QString sender;
        QString file;
    };
    using Reader = std::function<Vision::PictureText(const QString &file, const Vision::ReadBudget &budget)>;

    CPictureTextJudge();
    ~CPictureTextJudge();
    CPictureTextJudge(const CPictureTextJudge &) = delete;
    CPictureTextJudge &operator=(const CPictureTextJudge &) = delete;

    // Queues the picture; false when the queue is full and it was skipped.
    bool Submit(const Picture &picture);
    // A message came in (any thread): reading gives way while messages come faster than
    // kGiveWayGapMs apart.
    void NoteMessage();
    // Pictures queued or being read.
    int InFlight() const { return m_inFlight.load(); }
    // Polls until nothing is queued or read (the thread and its models stay); false on timeout.
    bool WaitUntilIdle(int msecs) const;
    // Drops the queued pictures and waits for the one being read.
    void Clear();

    // The verdict on text read in a picture: the message keywords of the plan as for a text
    // message, never the nickname keywords; null when none matches.
    static RuleVerdict Judge(const CAdvanceChatRoom &room, const CAdvanceChatRoom::PlanPtr &plan, const QString &read);
    // The text keywords are matched against: recognisers space out Chinese characters and
    // break lines, so white space between CJK characters goes and lines are joined.
    static QString MatchText(const QString &read);

private:
    friend class CAdvanceChatRoomMgrProbe;
    class CTask;

    void run(const Picture &picture);
    void giveWay(const Vision::CReadTimer &timer) const;
    // The recogniser, giving way to bursts of messages.
    Reader defaultReader();

    QThreadPool *m_pool; // owned
    Reader m_reader;     // set before pictures come (tests replace it)
    std::atomic<int> m_queued{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_skipped{0};
    std::atomic<bool> m_engineMissingLogged{false};
    std::atomic<qint64> m_lastMessageMs{0}; // Vision::CReadTimer::MonotonicNs in ms
};

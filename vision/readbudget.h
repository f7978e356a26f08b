#pragma once

#include <QtGlobal>

#include <functional>

namespace Vision {

// How long the reading of one picture may take. Counted in the reading thread's CPU time: a
// reader at idle priority on a busy machine waits long for a core, and that wait must not cost
// the picture its text. The wall-clock cap is only a safety net, so that a picture whose reader
// gets no core at all still ends. Negative: no bound.
struct ReadBudget
{
    qint64 cpuMs = -1;
    qint64 wallMs = -1;
};

// One read's use of its budget, from construction. The CPU clock is the calling thread's:
// make it and ask it on the reading thread.
class CReadTimer
{
public:
    // Nanoseconds since some fixed point; tests pass their own.
    using Clock = std::function<qint64()>;

    explicit CReadTimer(const ReadBudget &budget);
    CReadTimer(const ReadBudget &budget, Clock threadCpuNs, Clock wallNs);

    bool HasExpired() const;
    qint64 CpuElapsedMs() const;
    qint64 WallElapsedMs() const;

    // CLOCK_THREAD_CPUTIME_ID and CLOCK_MONOTONIC.
    static qint64 ThreadCpuNs();
    static qint64 MonotonicNs();

private:
    ReadBudget m_budget;
    Clock m_cpu;
    Clock m_wall;
    qint64 m_cpuStart;
    qint64 m_wallStart;
};

// Called by the reader on the reading thread before each step (decoding, the detector, each
// line): may block while more urgent work runs, until the timer's wall-clock cap at most. A wait
// costs no CPU time, so it leaves the budget whole.
using GiveWay = std::function<void(const CReadTimer &timer)>;

} // namespace Vision

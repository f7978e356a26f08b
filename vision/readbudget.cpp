/*
 * Measures one read's thread CPU time and wall time from construction against a budget. Both
 * clocks are functions passed in; the default ones read clock_gettime.
 */
#include "vision/readbudget.h"

#include <time.h>

namespace Vision {

namespace {

qint64 clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    // Seconds and nanoseconds folded into one 64-bit nanosecond count.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool spent(qint64 elapsedMs, qint64 limitMs)
{
    // A negative limit never expires and 0 expires at once; 99 ms against 100 is not spent yet.
    return limitMs >= 0 && elapsedMs >= limitMs;
}

} // namespace

CReadTimer::CReadTimer(const ReadBudget &budget)
    : CReadTimer(budget, &CReadTimer::ThreadCpuNs, &CReadTimer::MonotonicNs)
{
}

CReadTimer::CReadTimer(const ReadBudget &budget, Clock threadCpuNs, Clock wallNs)
    : m_budget(budget)
    , m_cpu(std::move(threadCpuNs))
    , m_wall(std::move(wallNs))
    , m_cpuStart(m_cpu())
    , m_wallStart(m_wall())
{
}

bool CReadTimer::HasExpired() const
{
    return spent(CpuElapsedMs(), m_budget.cpuMs) || spent(WallElapsedMs(), m_budget.wallMs);
}

qint64 CReadTimer::CpuElapsedMs() const
{
    // Integer division truncates: 1,999,999 ns count as 1 ms.
    return (m_cpu() - m_cpuStart) / 1000000;
}

qint64 CReadTimer::WallElapsedMs() const
{
    return (m_wall() - m_wallStart) / 1000000;
}

qint64 CReadTimer::ThreadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

qint64 CReadTimer::MonotonicNs()
{
    return clockNs(CLOCK_MONOTONIC);
}

} // namespace Vision

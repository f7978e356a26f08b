#pragma once

#include "host/httpmgr.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>
#include <tuple>
#include <type_traits>

namespace HttpWait {

// Runs the event loop until the queue has no pending task and the finished tasks are
// deleted. On failure the pending tasks are dropped, so no handler outlives the test.
inline bool Idle(CHttpMgr *mgr, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (mgr->PendingTaskCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    const bool idle = mgr->PendingTaskCount() == 0;
    if (!idle)
        mgr->Clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return idle;
}

// Counts the calls of a reply handler and keeps the arguments of the last one.
template <typename... Args> class Recorder
{
public:
    using Tuple = std::tuple<std::decay_t<Args>...>;

    template <typename Handler> Handler Make()
    {
        return [this](Args... args) {
            ++calls;
            last = Tuple(args...);
        };
    }

    int calls = 0;
    Tuple last;

    template <std::size_t I> const auto &Arg() const { return std::get<I>(last); }
};

} // namespace HttpWait

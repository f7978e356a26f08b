/*
 * Tracks when the simulated platform or the action journal last showed activity, and waits until
 * things go quiet. Mark restarts the quiet clock. IsQuiet needs no pending HTTP tasks, no busy
 * platform or plugin host, and the quiet time to have passed. WaitQuiet polls every 10 ms inside a
 * local event loop until quiet or timeout. Settle drives the event queue by hand, counting
 * delivered events through an application-wide filter, until the host is idle and a whole pass
 * delivers nothing.
 */
#include "hostapp/core/activitymonitor.h"

#include "hostapp/core/pluginhost.h"
#include "host/httpmgr.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simplatform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int kPollMs = 10;
} // namespace

CActivityMonitor::CActivityMonitor(CSimPlatform *platform, CActionJournal *journal, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
{
    Mark();
    // Queued, so a journal entry marks activity when control returns to an event loop, not inside
    // the recording call.
    connect(journal, &CActionJournal::entryRecorded, this, &CActivityMonitor::Mark, Qt::QueuedConnection);
    connect(platform, &CSimPlatform::sgnRecvMsg, this, &CActivityMonitor::Mark);
    connect(platform, &CSimPlatform::sgnRoomMemIncrease, this, &CActivityMonitor::Mark);
    connect(platform, &CSimPlatform::sgnRoomMemDecrease, this, &CActivityMonitor::Mark);
    connect(platform, &CSimPlatform::sgnNewImageSaved, this, &CActivityMonitor::Mark);
    connect(platform, &CSimPlatform::sgnNewRoom, this, &CActivityMonitor::Mark);
}

void CActivityMonitor::Mark()
{
    m_since.start();
    m_lastMarkMs = QDateTime::currentMSecsSinceEpoch();
}

bool CActivityMonitor::IsQuiet(int quietMs) const
{
    return CHttpMgr::PendingTaskCountAll() == 0 && !busy() && m_since.elapsed() >= quietMs;
}

bool CActivityMonitor::busy() const
{
    // WaitForIdle(0) only checks the host and does not block. Without a host, only scheduled image
    // saves count.
    return m_platform->scheduledImageSaves() > 0 || (m_host && !m_host->WaitForIdle(0));
}

bool CActivityMonitor::WaitQuiet(int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    // The wait itself is no activity: only the quiet time starts again.
    m_since.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    bool quiet = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const int pending = CHttpMgr::PendingTaskCountAll();
        // A change in the pending count, any pending task, or a busy platform all count as
        // activity. Quiet time therefore runs only from the last poll that saw a count of zero.
        if (pending != m_lastPending || pending > 0 || busy()) {
            m_lastPending = pending;
            Mark();
        }
        if (IsQuiet(quietMs)) {
            quiet = true;
            loop.quit();
        } else if (total.elapsed() >= timeoutMs) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return quiet;
}

bool CActivityMonitor::Settle(const CPluginHost &host, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    // While installed, every event the application delivers bumps m_eventsDelivered.
    qApp->installEventFilter(this);
    // Ends a blocking wait for a reply at the deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    bool settled = false;
    for (;;) {
        const int left = timeoutMs - int(total.elapsed());
        // Blocks up to the time left for the host to go idle. If it does not, or no time is left,
        // the result is false.
        if (left <= 0 || !host.WaitForIdle(left))
            break;
        const quint64 before = m_eventsDelivered;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Outside an event loop nothing else frees finished requests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (CHttpMgr::PendingTaskCountAll() > 0 || m_platform->scheduledImageSaves() > 0) {
            // Outstanding requests or image saves count as activity. The deadline timer makes sure
            // the blocking wait below wakes by the time left.
            Mark();
            deadline.start(left);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        // Settled only when a pass delivered no events and the host is still idle after it.
        if (m_eventsDelivered == before && host.WaitForIdle(0)) {
            settled = true;
            break;
        }
    }
    qApp->removeEventFilter(this);
    return settled;
}

bool CActivityMonitor::eventFilter(QObject *watched, QEvent *event)
{
    ++m_eventsDelivered;
    // Only counts events and never filters one out.
    return QObject::eventFilter(watched, event);
}

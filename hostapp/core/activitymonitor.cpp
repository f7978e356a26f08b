#include "hostapp/core/activitymonitor.h"

#include "host/httpmgr.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simplatform.h"

#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int kPollMs = 10;
}

CActivityMonitor::CActivityMonitor(CSimPlatform *platform, CActionJournal *journal, QObject *parent)
    : QObject(parent)
{
    m_since.start();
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
}

bool CActivityMonitor::IsQuiet(int quietMs) const
{
    return CHttpMgr::PendingTaskCountAll() == 0 && m_since.elapsed() >= quietMs;
}

bool CActivityMonitor::WaitQuiet(int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    Mark();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    bool quiet = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const int pending = CHttpMgr::PendingTaskCountAll();
        if (pending != m_lastPending || pending > 0) {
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

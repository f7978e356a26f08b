/*
 * Replays a scenario's events from a 10 ms poll. On each tick it waits out any pause the last
 * event asked for and until the activity monitor reports quiet for the settle time, then plays the
 * next event. When no events are left it stops the timer and signals that it finished.
 */
#include "hostapp/gui/guieventplayer.h"

#include "hostapp/core/activitymonitor.h"
#include "hostapp/core/eventkinds.h"

#include <QDateTime>

namespace {
constexpr int kPollMs = 10;
}

CGuiEventPlayer::CGuiEventPlayer(const CScenario &scenario, CSimPlatform *platform, CActivityMonitor *activity,
                                 int settleMs, QObject *parent)
    : QObject(parent)
    , m_scenario(scenario)
    , m_platform(platform)
    , m_activity(activity)
    , m_settleMs(settleMs)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CGuiEventPlayer::tick);
}

void CGuiEventPlayer::Start()
{
    m_events = m_scenario.Events();
    m_next = 0;
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_waitUntilMs = 0;
    m_timer.start();
}

void CGuiEventPlayer::tick()
{
    if (QDateTime::currentMSecsSinceEpoch() < m_waitUntilMs || !m_activity->IsQuiet(m_settleMs))
        return;
    if (m_next >= m_events.size()) {
        m_timer.stop();
        emit SgnFinished();
        return;
    }
    const ScenarioEvent event = m_events.at(m_next++);
    // Marked before playing, so the next event waits for a full settle period even if the plug-in
    // never reacts.
    m_activity->Mark();
    int pauseMs = 0;
    QString error;
    if (!EventKinds::Play(m_platform, m_scenario, event, m_startMs, &pauseMs, &error))
        emit SgnSkipped(error);
    if (pauseMs > 0)
        m_waitUntilMs = QDateTime::currentMSecsSinceEpoch() + pauseMs;
}

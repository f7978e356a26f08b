#pragma once

#include "hostapp/core/scenario.h"

#include <QObject>
#include <QTimer>

class CActivityMonitor;
class CSimPlatform;

// Feeds a scenario's events to the platform while the window runs, one at a time, each
// once the plug-in has settled after the previous one, so the chat pane shows them arrive.
class CGuiEventPlayer : public QObject
{
    Q_OBJECT
public:
    CGuiEventPlayer(const CScenario &scenario, CSimPlatform *platform, CActivityMonitor *activity, int settleMs,
                    QObject *parent = nullptr);

    void Start();
    bool IsRunning() const { return m_timer.isActive(); }

signals:
    void SgnFinished();
    // An event that could not be applied (its sender removed meanwhile, ...).
    void SgnSkipped(const QString &text);

private:
    void tick();

    const CScenario m_scenario;
    CSimPlatform *m_platform;
    CActivityMonitor *m_activity;
    const int m_settleMs;
    QTimer m_timer;
    QList<ScenarioEvent> m_events;
    int m_next = 0;
    qint64 m_startMs = 0;
    qint64 m_waitUntilMs = 0;
};

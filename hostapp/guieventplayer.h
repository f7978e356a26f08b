#pragma once

#include "hostapp/replayscenario.h"

#include <QObject>
#include <QTimer>

class CGuiActivity;
class CSimPlatform;

// Feeds a scenario's events to the platform while the window runs, one at a time, each
// once the plug-in has settled after the previous one, so the chat pane shows them arrive.
class CGuiEventPlayer : public QObject
{
    Q_OBJECT
public:
    CGuiEventPlayer(const CReplayScenario &scenario, CSimPlatform *platform, CGuiActivity *activity, int settleMs,
                    QObject *parent = nullptr);

    void Start();
    bool IsRunning() const { return m_timer.isActive(); }

signals:
    void SgnFinished();
    // An event that could not be applied (its sender removed meanwhile, ...).
    void SgnSkipped(const QString &text);

private:
    void tick();
    bool feed(const ReplayEvent &event, QString *error);

    const CReplayScenario m_scenario;
    CSimPlatform *m_platform;
    CGuiActivity *m_activity;
    const int m_settleMs;
    QTimer m_timer;
    QList<ReplayEvent> m_events;
    int m_next = 0;
    qint64 m_startMs = 0;
    qint64 m_waitUntilMs = 0;
};

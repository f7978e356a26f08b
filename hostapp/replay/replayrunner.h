#pragma once

#include "hostapp/replay/replayoptions.h"
#include "hostapp/core/scenario.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class CPluginHost;
class CHostServer;
class CSimPlatform;

// Runs one scenario: world, server, plug-in, events, then the journal on standard output.
class CReplayRunner : public QObject
{
    Q_OBJECT
public:
    CReplayRunner(const CScenario &scenario, const ReplayOptions &options, QObject *parent = nullptr);

    // The process exit code: 0 done, 1 the replay could not run.
    int Run();

protected:
    // Counts the events delivered on this thread, so settle() sees whether a round did anything.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool prepare(CHostServer *server, const QString &dataDir, QString *error);
    void feed(const ScenarioEvent &event, qint64 startMs);
    // Runs the event loop until nothing happened for quietMs and no request is in flight
    // (or until timeoutMs passed). False on timeout.
    bool waitQuiet(int quietMs, int timeoutMs);
    // Runs until the plug-in is at rest: its analyses finished, everything they posted
    // delivered, every request answered, and a round of all that delivered nothing new.
    // No fixed wait, so the journal's order follows from the events alone. False on timeout.
    bool settle(int timeoutMs);
    void runFor(int ms);
    void markActivity();
    void markAction();
    void printTimings() const;
    void printRecords(CHostServer *server);
    static void writeOut(const QByteArray &bytes);

    const CScenario m_scenario;
    const ReplayOptions m_options;
    CSimPlatform *m_platform = nullptr;
    const CPluginHost *m_host = nullptr;
    quint64 m_eventsDelivered = 0;
    QElapsedTimer m_sinceActivity;
    qint64 m_firstEventMs = 0;
    qint64 m_lastActionMs = 0;
};

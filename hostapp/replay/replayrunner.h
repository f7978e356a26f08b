#pragma once

#include "hostapp/core/scenario.h"
#include "hostapp/replay/replayoptions.h"

#include <QObject>

class CActivityMonitor;
class CHostServer;
class CPluginHost;
class CSimPlatform;

// Runs one scenario: world, server, plug-in, events, then the journal on standard output.
class CReplayRunner : public QObject
{
    Q_OBJECT
public:
    CReplayRunner(const CScenario &scenario, const ReplayOptions &options, QObject *parent = nullptr);

    // The process exit code: 0 done, 1 the replay could not run.
    int Run();

private:
    bool prepare(CHostServer *server, const QString &dataDir, QString *error);
    void playEvents(const CPluginHost &host);
    void feed(const ScenarioEvent &event, qint64 startMs);
    void runFor(int ms);
    void printTimings() const;
    void printRecords(CHostServer *server);
    void printStats(CHostServer *server);
    static void writeOut(const QByteArray &bytes);

    const CScenario m_scenario;
    const ReplayOptions m_options;
    CSimPlatform *m_platform = nullptr;
    CActivityMonitor *m_activity = nullptr;
    qint64 m_firstEventMs = 0;
    qint64 m_lastActionMs = 0;
    // With timings: when the plug-in came to rest after the last event, and the heap then.
    qint64 m_restMs = 0;
    qint64 m_lastFedMs = 0;
    qint64 m_heapKb = -1;
    // CPU time while the events were fed: of the feeding thread, and of the whole process (the
    // analysis and the pictures' threads too), which tells a slower feed from one that waited.
    double m_feedThreadCpuMs = 0;
    double m_feedProcessCpuMs = 0;
};

#pragma once

#include <QElapsedTimer>
#include <QObject>

class CActionJournal;
class CSimPlatform;

// Tells when the plug-in has come to rest: nothing journalled and no platform event for a
// while, and no request to the server in flight.
class CActivityMonitor : public QObject
{
    Q_OBJECT
public:
    CActivityMonitor(CSimPlatform *platform, CActionJournal *journal, QObject *parent = nullptr);

    void Mark();
    bool IsQuiet(int quietMs) const;
    // Runs the event loop until quiet for quietMs (true) or timeoutMs passed (false).
    bool WaitQuiet(int quietMs, int timeoutMs);

private:
    QElapsedTimer m_since;
    int m_lastPending = 0;
};

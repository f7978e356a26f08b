#pragma once

#include <QElapsedTimer>
#include <QObject>

class CActionJournal;
class CPluginHost;
class CSimPlatform;

// Tells when the plug-in has come to rest, the two ways a player waits for it: quiet (nothing
// journalled and no platform event for a while, and no request to the server in flight), or
// settled (at rest now, with no fixed wait).
class CActivityMonitor : public QObject
{
    Q_OBJECT
public:
    CActivityMonitor(CSimPlatform *platform, CActionJournal *journal, QObject *parent = nullptr);

    // Once set, quiet also needs the plug-in at rest (its analyses and the text read in pictures
    // done); not owned, cleared with null before it goes.
    void SetPluginHost(const CPluginHost *host) { m_host = host; }

    // Something happened: the quiet time starts again.
    void Mark();
    // When the last thing happened (ms since the epoch).
    qint64 LastMarkMs() const { return m_lastMarkMs; }
    bool IsQuiet(int quietMs) const;
    // Runs the event loop until quiet for quietMs (true) or timeoutMs passed (false). A picture
    // whose save is still to come keeps it from being quiet.
    bool WaitQuiet(int quietMs, int timeoutMs);
    // Runs until the plug-in is at rest: its analyses finished (host's WaitForIdle), everything
    // they posted delivered, every request answered, every scheduled picture saved, and a round
    // of all that delivered nothing new. The journal's order then follows from the events alone.
    // False on timeout.
    bool Settle(const CPluginHost &host, int timeoutMs);

protected:
    // Counts the events delivered on this thread while settling.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Work still to come or under way that no signal announces.
    bool busy() const;

    CSimPlatform *m_platform;
    const CPluginHost *m_host = nullptr;
    QElapsedTimer m_since;
    qint64 m_lastMarkMs = 0;
    int m_lastPending = 0;
    quint64 m_eventsDelivered = 0;
};

#pragma once

#include <QtGlobal>

#include <atomic>

// The server's idea of now, in seconds since the epoch: every stored time comes from here.
class CServerClock
{
public:
    static qint64 Now();

private:
    friend class CServerClockProbe;
    // Seconds a test fixed the clock at; 0: the system clock.
    static std::atomic<qint64> s_fixed;
};

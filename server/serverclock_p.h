#pragma once

// Not part of the server's interface: lets tests store records at chosen times.
#include "server/serverclock.h"

class CServerClockProbe
{
public:
    // Fixes now at these seconds since the epoch (0: back to the system clock).
    static void Set(qint64 seconds) { CServerClock::s_fixed = seconds; }
};

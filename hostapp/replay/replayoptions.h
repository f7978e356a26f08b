#pragma once

#include "hostapp/core/hostoptions.h"

// How one replay runs (the command line of "qka-host replay").
struct ReplayOptions : HostOptions
{
    QString scenarioPath;
    int quietMs = 1000;
    // After each event the replay waits until the plug-in is at rest; then, if this is above 0,
    // also until nothing happened for this long.
    int settleMs = 0;
    // Feed the events back to back without waiting for rest: faster, but analyses of different
    // events overlap, so the journal's order may vary between runs.
    bool pipeline = false;
    bool records = false;
    // After the records, the server's figures for all plans and all time.
    bool stats = false;
    // Print when the events began and the plug-in last acted (for the replay benchmark).
    bool timings = false;
};

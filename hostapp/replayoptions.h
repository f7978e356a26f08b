#pragma once

#include <QString>

// How one replay runs (the command line of "qka-host replay").
struct ReplayOptions
{
    QString scenarioPath;
    QString pluginPath;
    // Empty: the embedded server.
    QString serverUrl;
    QString token;
    QString key;
    int quietMs = 1000;
    // After each event, the replay lets the plug-in settle until nothing happened for this long.
    int settleMs = 30;
    bool records = false;
    bool verbose = false;
    // Print when the events began and the plug-in last acted (for the replay benchmark).
    bool timings = false;
};

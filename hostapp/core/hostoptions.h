#pragma once

#include <QString>

// What the command line tells the host however it runs (replay or window).
struct HostOptions
{
    QString pluginPath;
    // Empty: the embedded server.
    QString serverUrl;
    QString token;
    QString key;
    // Show the embedded server's log.
    bool verbose = false;
};

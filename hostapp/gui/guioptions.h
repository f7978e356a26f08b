#pragma once

#include <QString>

// How "qka-host gui" runs (its command line).
struct GuiOptions
{
    // Empty: resume the data folder's session, or start with an empty account.
    QString scenarioPath;
    QString pluginPath;
    // Empty: the default data folder (a temporary one for screenshots).
    QString dataDir;
    bool fresh = false;
    // Empty: the embedded server.
    QString serverUrl;
    QString token;
    QString key;
    // Non-empty: render the pictures into this folder and exit.
    QString screenshotsDir;
    bool verbose = false;
    // Between two scenario events the plug-in settles until nothing happened for this long.
    int settleMs = 30;
};

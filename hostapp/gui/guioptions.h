#pragma once

#include "hostapp/core/hostoptions.h"

// How "qka-host gui" runs (its command line).
struct GuiOptions : HostOptions
{
    // Empty: resume the data folder's session, or start with an empty account.
    QString scenarioPath;
    // Empty: the default data folder (a temporary one for screenshots).
    QString dataDir;
    bool fresh = false;
    // Non-empty: render the pictures into this folder and exit.
    QString screenshotsDir;
    // Between two scenario events the plug-in settles until nothing happened for this long.
    int settleMs = 30;
};

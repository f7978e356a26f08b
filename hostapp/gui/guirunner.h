#pragma once

#include "hostapp/gui/guioptions.h"

class QCommandLineParser;

// "qka-host gui": the window until it is closed, or the pictures of --screenshots.
class CGuiRunner
{
public:
    // The options only the window knows.
    static void AddOptions(QCommandLineParser *parser);
    // Reads the window's options (positional: "gui" [SCENARIO.json]); false with *error.
    static bool ReadOptions(const QCommandLineParser &parser, GuiOptions *options, QString *error);
    // Whether the command line asks for the window on screen (no screenshots).
    static bool WantsScreen(int argc, char *argv[]);

    // The process exit code: 0 done, 1 the window could not start or no picture was written.
    static int Run(GuiOptions options);
};

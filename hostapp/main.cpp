// qka-host: the stand-in desktop host. "qka-host replay SCENARIO.json" loads the plug-in,
// plays the scenario against the simulated platform and prints the journal; "qka-host gui"
// opens it as a window.
#include "hostapp/gui/guirunner.h"
#include "hostapp/core/pluginhost.h"
#include "hostapp/replay/replayoptions.h"
#include "hostapp/replay/replayrunner.h"
#include "hostapp/core/scenario.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {
constexpr int kExitUsage = 2;

int usageError(const QString &text)
{
    std::fprintf(stderr, "qka-host: %s\nTry 'qka-host --help'.\n", qUtf8Printable(text));
    return kExitUsage;
}

bool readMs(const QCommandLineParser &parser, const QString &name, int *out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0)
        return false;
    *out = value;
    return true;
}
}

int main(int argc, char *argv[])
{
    // The page is never shown by a replay or for pictures: no display is needed unless one is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !CGuiRunner::WantsScreen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qka-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in desktop host of the automatic-removal plug-in.\n"
        "  replay SCENARIO.json   play a scenario and print the journal of the plug-in's actions\n"
        "  gui [SCENARIO.json]    open the host as a window (--data DIR, --fresh, --screenshots DIR)"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("replay or gui"));
    parser.addPositionalArgument(QStringLiteral("scenario"), QStringLiteral("The scenario file (JSON)."));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Use this server instead of the embedded one."),
                                    QStringLiteral("URL"));
    const QCommandLineOption token(QStringLiteral("token"), QStringLiteral("The account's access token (with --server)."),
                                   QStringLiteral("TOKEN"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The account's reply key (with --server)."),
                                 QStringLiteral("KEY"));
    const QCommandLineOption quiet(QStringLiteral("quiet-ms"),
                                   QStringLiteral("Stop after nothing happened for this long (default 1000)."),
                                   QStringLiteral("N"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"),
                                    QStringLiteral("After each event, once the plug-in is at rest, also wait until "
                                                   "nothing happened for this long (default 0)."),
                                    QStringLiteral("N"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Print the violations stored on the server after the journal."));
    const QCommandLineOption plugin(QStringLiteral("plugin"), QStringLiteral("The plug-in library to load."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Show the embedded server's log."));
    const QCommandLineOption timings(QStringLiteral("timings"),
                                     QStringLiteral("Print on stderr when the first event was fed and when the plug-in "
                                                    "last acted (ms since the epoch)."));
    const QCommandLineOption pipeline(QStringLiteral("pipeline"),
                                      QStringLiteral("Feed the events back to back, without waiting for the plug-in "
                                                     "to come to rest (the journal's order may vary)."));
    parser.addOptions({server, token, key, quiet, settle, pipeline, records, plugin, verbose, timings});
    CGuiRunner::AddOptions(&parser);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (!args.isEmpty() && args.constFirst() == QLatin1String("gui")) {
        GuiOptions gui;
        QString error;
        if (!CGuiRunner::ReadOptions(parser, &gui, &error))
            return usageError(error);
        if (!readMs(parser, settle.names().constFirst(), &gui.settleMs))
            return usageError(QStringLiteral("--settle-ms needs a whole number of at least 0"));
        if (parser.isSet(server) || parser.isSet(token) || parser.isSet(key)) {
            if (!parser.isSet(server) || !parser.isSet(token) || !parser.isSet(key))
                return usageError(QStringLiteral("--server, --token and --key go together"));
            gui.serverUrl = parser.value(server);
            gui.token = parser.value(token);
            gui.key = parser.value(key);
        }
        gui.pluginPath = parser.isSet(plugin) ? parser.value(plugin) : CPluginHost::DefaultPluginPath();
        gui.verbose = parser.isSet(verbose);
        return CGuiRunner::Run(gui);
    }
    if (args.isEmpty() || args.constFirst() != QLatin1String("replay"))
        return usageError(QStringLiteral("unknown or missing command (\"replay\" or \"gui\")"));
    for (const QString &windowOnly : {QStringLiteral("data"), QStringLiteral("fresh"), QStringLiteral("screenshots")}) {
        if (parser.isSet(windowOnly))
            return usageError(QStringLiteral("--%1 belongs to gui, not to replay").arg(windowOnly));
    }
    if (args.size() != 2)
        return usageError(QStringLiteral("replay needs exactly one scenario file"));

    ReplayOptions options;
    options.scenarioPath = args.at(1);
    options.pluginPath = parser.isSet(plugin) ? parser.value(plugin) : CPluginHost::DefaultPluginPath();
    options.records = parser.isSet(records);
    options.verbose = parser.isSet(verbose);
    options.timings = parser.isSet(timings);
    options.pipeline = parser.isSet(pipeline);
    if (!readMs(parser, quiet.names().constFirst(), &options.quietMs))
        return usageError(QStringLiteral("--quiet-ms needs a whole number of at least 0"));
    if (!readMs(parser, settle.names().constFirst(), &options.settleMs))
        return usageError(QStringLiteral("--settle-ms needs a whole number of at least 0"));
    if (parser.isSet(server) || parser.isSet(token) || parser.isSet(key)) {
        if (!parser.isSet(server) || !parser.isSet(token) || !parser.isSet(key))
            return usageError(QStringLiteral("--server, --token and --key go together"));
        options.serverUrl = parser.value(server);
        options.token = parser.value(token);
        options.key = parser.value(key);
    }

    CScenario scenario;
    QString error;
    if (!scenario.Load(options.scenarioPath, &error)) {
        std::fprintf(stderr, "qka-host: %s\n", qUtf8Printable(error));
        return kExitUsage;
    }
    CReplayRunner runner(scenario, options);
    return runner.Run();
}

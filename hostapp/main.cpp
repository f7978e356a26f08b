// qka-host: the stand-in desktop host. "qka-host replay SCENARIO.json" loads the plug-in,
// plays the scenario against the simulated platform and prints the journal; "qka-host gui"
// opens it as a window.
#include "hostapp/core/pluginhost.h"
#include "hostapp/core/scenario.h"
#include "hostapp/gui/guirunner.h"
#include "hostapp/replay/replayoptions.h"
#include "hostapp/replay/replayrunner.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {
// Exit code for a bad command line, and for a scenario file that fails to load.
constexpr int kExitUsage = 2;

const QString kServer = QStringLiteral("server");
const QString kToken = QStringLiteral("token");
const QString kKey = QStringLiteral("key");
const QString kQuiet = QStringLiteral("quiet-ms");
const QString kSettle = QStringLiteral("settle-ms");
const QString kRecords = QStringLiteral("records");
const QString kStats = QStringLiteral("stats");
const QString kPlugin = QStringLiteral("plugin");
const QString kVerbose = QStringLiteral("verbose");
const QString kTimings = QStringLiteral("timings");
const QString kPipeline = QStringLiteral("pipeline");

int usageError(const QString &text)
{
    // The usage error goes to stderr with a pointer to the help text.
    std::fprintf(stderr, "qka-host: %s\nTry 'qka-host --help'.\n", qUtf8Printable(text));
    return kExitUsage;
}

void addOptions(QCommandLineParser *parser)
{
    parser->addOptions({
        {kServer, QStringLiteral("Use this server instead of the embedded one."), QStringLiteral("URL")},
        {kToken, QStringLiteral("The account's access token (with --server)."), QStringLiteral("TOKEN")},
        {kKey, QStringLiteral("The account's reply key (with --server)."), QStringLiteral("KEY")},
        {kQuiet, QStringLiteral("Stop after nothing happened for this long (default 1000)."), QStringLiteral("N")},
        {kSettle,
         QStringLiteral("After each event, once the plug-in is at rest, also wait until nothing happened for this "
                        "long (default 0)."),
         QStringLiteral("N")},
        {kPipeline,
         QStringLiteral("Feed the events back to back, without waiting for the plug-in to come to rest "
                        "(the journal's order may vary).")},
        {kRecords, QStringLiteral("Print the violations stored on the server after the journal.")},
        {kStats, QStringLiteral("Print the server's figures for all plans and all time after the journal and records.")},
        {kPlugin, QStringLiteral("The plug-in library to load."), QStringLiteral("PATH")},
        {kVerbose, QStringLiteral("Show the embedded server's log.")},
        {kTimings,
         QStringLiteral("Print on stderr when the first event was fed and when the plug-in last acted (ms "
                        "since the epoch).")},
    });
}

// An option that is not given leaves the caller's default in place. A value that is not a whole
// number, such as "1.5", or one below 0 fails with a message naming the option.
bool readMs(const QCommandLineParser &parser, const QString &name, int *out, QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        *error = QStringLiteral("--%1 needs a whole number of at least 0").arg(name);
        return false;
    }
    *out = value;
    return true;
}

// What replay and the window read alike: the plug-in, the server, the server's log.
bool readHostOptions(const QCommandLineParser &parser, HostOptions *options, QString *error)
{
    // An outside server needs all three of URL, token and key. Giving any one of them without the
    // others is refused, and giving none keeps the embedded server.
    if (parser.isSet(kServer) || parser.isSet(kToken) || parser.isSet(kKey)) {
        if (!parser.isSet(kServer) || !parser.isSet(kToken) || !parser.isSet(kKey)) {
            *error = QStringLiteral("--server, --token and --key go together");
            return false;
        }
        options->serverUrl = parser.value(kServer);
        options->token = parser.value(kToken);
        options->key = parser.value(kKey);
    }
    // Without --plugin the host's default library path is used.
    options->pluginPath = parser.isSet(kPlugin) ? parser.value(kPlugin) : CPluginHost::DefaultPluginPath();
    options->verbose = parser.isSet(kVerbose);
    return true;
}

int runGui(const QCommandLineParser &parser)
{
    GuiOptions options;
    QString error;
    // The window's own options are read first, then the settle time and the shared host options.
    // The first failure stops the chain, and its message becomes the usage error.
    if (!CGuiRunner::ReadOptions(parser, &options, &error) || !readMs(parser, kSettle, &options.settleMs, &error)
        || !readHostOptions(parser, &options, &error))
        return usageError(error);
    return CGuiRunner::Run(options);
}

int runReplay(const QCommandLineParser &parser)
{
    // The window's options are registered for every command, so a replay has to refuse them
    // itself.
    for (const QString &windowOnly : {QStringLiteral("data"), QStringLiteral("fresh"), QStringLiteral("screenshots")}) {
        if (parser.isSet(windowOnly))
            return usageError(QStringLiteral("--%1 belongs to gui, not to replay").arg(windowOnly));
    }
    const QStringList args = parser.positionalArguments();
    // The command word is the first positional argument, so exactly two positional arguments means
    // one scenario file.
    if (args.size() != 2)
        return usageError(QStringLiteral("replay needs exactly one scenario file"));

    ReplayOptions options;
    QString error;
    options.scenarioPath = args.at(1);
    options.records = parser.isSet(kRecords);
    options.stats = parser.isSet(kStats);
    options.timings = parser.isSet(kTimings);
    options.pipeline = parser.isSet(kPipeline);
    if (!readMs(parser, kQuiet, &options.quietMs, &error) || !readMs(parser, kSettle, &options.settleMs, &error)
        || !readHostOptions(parser, &options, &error))
        return usageError(error);

    // The scenario is loaded before any world, server or plug-in is set up, so a bad file costs
    // nothing but the message.
    CScenario scenario;
    if (!scenario.Load(options.scenarioPath, &error)) {
        std::fprintf(stderr, "qka-host: %s\n", qUtf8Printable(error));
        return kExitUsage;
    }
    CReplayRunner runner(scenario, options);
    return runner.Run();
}
} // namespace

int main(int argc, char *argv[])
{
    // The page is never shown by a replay or for pictures: no display is needed unless one is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !CGuiRunner::WantsScreen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plug-in is chosen when QApplication is built, so the environment variable must
    // be set before this line.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qka-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in desktop host of the automatic-removal plug-in.\n"
                       "  replay SCENARIO.json   play a scenario and print the journal of the plug-in's actions\n"
                       "  gui [SCENARIO.json]    open the host as a window (--data DIR, --fresh, --screenshots DIR)"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("replay or gui"));
    parser.addPositionalArgument(QStringLiteral("scenario"), QStringLiteral("The scenario file (JSON)."));
    addOptions(&parser);
    CGuiRunner::AddOptions(&parser);
    // Options belonging to both commands are registered before processing. Each command then
    // checks which of them apply to it.
    parser.process(app);

    // A missing command gives an empty string and falls through to the usage error.
    const QString command = parser.positionalArguments().value(0);
    if (command == QLatin1String("gui"))
        return runGui(parser);
    if (command == QLatin1String("replay"))
        return runReplay(parser);
    return usageError(QStringLiteral("unknown or missing command (\"replay\" or \"gui\")"));
}

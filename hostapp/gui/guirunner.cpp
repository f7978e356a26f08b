/*
 * Runs the gui command: reads its options, starts a CGuiSession and shows the main window. It then
 * either runs the application loop until quit or, for --screenshots, plays the scenario, waits for
 * quiet and writes the pictures. SIGINT and SIGTERM become an ordinary quit through a socket pair
 * that the event loop reads. The window lives in an inner scope, so it is destroyed before the
 * session stops.
 */
#include "hostapp/gui/guirunner.h"

#include "hostapp/gui/guichatlog.h"
#include "hostapp/gui/guichatpane.h"
#include "hostapp/gui/guimainwindow.h"
#include "hostapp/gui/guiscreenshots.h"
#include "hostapp/gui/guisession.h"
#include "hostapp/core/pluginhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "host/sim/simplatform.h"

namespace {
// At most ten minutes for the scenario events; after that the pictures are taken anyway.
constexpr int kPlayTimeoutMs = 600000;
constexpr int kQuietMs = 500;
// Waits for 500 ms with no activity, and gives up after 60 s.
constexpr int kQuietTimeoutMs = 60000;

const QString kData = QStringLiteral("data");
const QString kFresh = QStringLiteral("fresh");
const QString kScreenshots = QStringLiteral("screenshots");

void note(const QString &text)
{
    std::fprintf(stderr, "qka-host: %s\n", qUtf8Printable(text));
}

int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte to the socket pair; the quit happens later on
// the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl+C or a TERM closes the window the ordinary way, so the session is saved and the
// plug-in stopped before the process ends.
void quitOnSignals(QObject *context)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    // Reads the byte back so the notifier does not fire again for it, then leaves the application
    // loop.
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
}

void CGuiRunner::AddOptions(QCommandLineParser *parser)
{
    parser->addOption({kData, QStringLiteral("gui: the folder that keeps the window's state between runs."),
                       QStringLiteral("DIR")});
    parser->addOption({kFresh, QStringLiteral("gui: empty the data folder first.")});
    parser->addOption({kScreenshots, QStringLiteral("gui: render the window and the pages into DIR/NAME.png and exit."),
                       QStringLiteral("DIR")});
}

bool CGuiRunner::ReadOptions(const QCommandLineParser &parser, GuiOptions *options, QString *error)
{
    const QStringList args = parser.positionalArguments();
    // The positional arguments include "gui" itself, so three or more means more than one
    // scenario; value(1) is empty when no scenario is given.
    if (args.size() > 2) {
        *error = QStringLiteral("gui takes at most one scenario file");
        return false;
    }
    options->scenarioPath = args.value(1);
    options->dataDir = parser.value(kData);
    options->fresh = parser.isSet(kFresh);
    options->screenshotsDir = parser.value(kScreenshots);
    // Covers the option being present but with an empty value.
    if (parser.isSet(kScreenshots) && options->screenshotsDir.isEmpty()) {
        *error = QStringLiteral("--screenshots needs a folder");
        return false;
    }
    return true;
}

bool CGuiRunner::WantsScreen(int argc, char *argv[])
{
    // Only the first argument is checked for "gui".
    if (argc < 2 || std::strcmp(argv[1], "gui") != 0)
        return false;
    for (int i = 2; i < argc; ++i) {
        // The 13-character prefix match also catches "--screenshots=DIR".
        if (std::strncmp(argv[i], "--screenshots", 13) == 0)
            return false;
    }
    return true;
}

int CGuiRunner::Run(GuiOptions options)
{
    const bool shots = !options.screenshotsDir.isEmpty();
    // Pictures come from a throw-away session unless a data folder is named.
    QTemporaryDir scratch;
    // scratch is declared before session, so the temporary folder is removed only after the
    // session has been destroyed.
    if (shots && options.dataDir.isEmpty()) {
        if (!scratch.isValid()) {
            note(QStringLiteral("no temporary folder"));
            return 1;
        }
        options.dataDir = scratch.path();
    }

    CGuiSession session(options);
    QObject::connect(&session, &CGuiSession::SgnNote, &note);
    QString error;
    if (!session.Start(&error)) {
        note(error);
        return 1;
    }
    int code = 0;
    {
        CGuiMainWindow window(&session);
        window.show();
        if (!shots) {
            // Only the on-screen run reacts to signals; the notifier is parented to the window and
            // goes away with it.
            quitOnSignals(&window);
            session.PlayEvents();
            code = QApplication::exec();
        } else {
            // Waits in a local loop until SgnEventsPlayed or the timeout, whichever comes first;
            // both are connected before PlayEvents starts.
            if (session.HasEventsToPlay()) {
                QEventLoop loop;
                QObject::connect(&session, &CGuiSession::SgnEventsPlayed, &loop, &QEventLoop::quit);
                QTimer::singleShot(kPlayTimeoutMs, &loop, &QEventLoop::quit);
                session.PlayEvents();
                loop.exec();
            }
            session.WaitQuiet(kQuietMs, kQuietTimeoutMs);
            // The busiest room makes the most telling picture of the chat pane.
            QString busiest;
            // Picks the room with the most chat entries. On a tie the earlier room stays, and with
            // no rooms an empty id is selected.
            for (const QString &roomId : session.Platform()->roomIds()) {
                if (busiest.isEmpty() || session.ChatLog()->Count(roomId) > session.ChatLog()->Count(busiest))
                    busiest = roomId;
            }
            window.ChatPane()->SelectRoom(busiest);
            CGuiScreenshots screenshots(&window, options.screenshotsDir);
            QStringList notes;
            const int written = screenshots.Run(&notes);
            for (const QString &text : qAsConst(notes))
                note(text);
            note(QStringLiteral("%1 pictures in %2").arg(written).arg(options.screenshotsDir));
            // Exit code 1 only when not a single picture was written.
            code = written > 0 ? 0 : 1;
        }
    }
    // Runs after the window is gone; the session destructor calls Stop again, and that second call
    // returns at once.
    session.Stop();
    return code;
}

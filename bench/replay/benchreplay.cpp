// Replay throughput: the real qka-host replays a long generated scenario against its embedded
// server. Prints messages per second from the first event to the last action, the fixed cost
// (start to first event, last action to exit beyond the quiet wait), the peak memory, and
// checks that every violation reached the server and every notice reached the journal.
//
//   qka-bench-replay [--messages N] [--quiet-ms N] [--write PATH] [-- extra qka-host options]
// --write only writes the scenario with violations to PATH, for replaying it by hand. Without
// host options both pacings run: --pipeline (events fed as they come, which the goals are
// about) and the default (the host waits for the plug-in to rest after every event).

#include "bench/replay/benchscenario.h"
#include "bench/replay/hostrun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char *const kUsage =
    "usage: qka-bench-replay [--messages N] [--quiet-ms N] [--write PATH] [-- qka-host options]\n";
constexpr double kGoalViolating = 10000;
constexpr double kGoalClean = 100000;
constexpr double kGoalFixedS = 0.5;
constexpr double kGoalPeakMb = 200;

struct Settings
{
    int messages = 20000;
    int quietMs = 1000;
    QString writePath;
    QStringList hostOptions;
};

struct Counts
{
    int violations = 0;
    int notices = 0;
};

Counts countOutput(const QByteArray &out)
{
    Counts counts;
    for (const QByteArray &line : out.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QStringLiteral("violation")))
            ++counts.violations;
        else if (entry.value(QStringLiteral("op")).toString() == QLatin1String("SendRoomMsg"))
            ++counts.notices;
    }
    return counts;
}

QJsonObject timings(const QByteArray &err)
{
    static const QByteArray mark("qka-host: timings ");
    for (const QByteArray &line : err.split('\n')) {
        if (line.startsWith(mark))
            return QJsonDocument::fromJson(line.mid(mark.size())).object();
    }
    return QJsonObject();
}

// One replay; false when it failed or left something out.
bool runOnce(const Settings &settings, int violationsPerMille)
{
    CBenchScenario::Shape shape;
    shape.messages = settings.messages;
    shape.violationsPerMille = violationsPerMille;
    const CBenchScenario scenario(shape);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.json"));
    QString error;
    if (!dir.isValid() || !scenario.Write(path, &error)) {
        std::fprintf(stderr, "cannot write the scenario: %s\n", qUtf8Printable(error));
        return false;
    }
    std::printf("-- %d messages, %.1f %% violations (%d violations, %d notices expected)\n", shape.messages,
                violationsPerMille / 10.0, scenario.Violations(), scenario.Notices());
    std::fflush(stdout);

    QStringList arguments{QStringLiteral("replay"), path, QStringLiteral("--records"), QStringLiteral("--timings"),
                          QStringLiteral("--quiet-ms"), QString::number(settings.quietMs)};
    arguments += settings.hostOptions;
    CHostRun run;
    if (!run.Run(QStringLiteral(QKA_HOST_PATH), arguments, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return false;
    }
    const QJsonObject t = timings(run.StandardError());
    if (run.ExitCode() != 0 || t.isEmpty()) {
        std::fprintf(stderr, "qka-host exited %d\n%s\n", run.ExitCode(), run.StandardError().right(2000).constData());
        return false;
    }
    const double firstEvent = t.value(QStringLiteral("first_event_ms")).toDouble();
    const double lastAction = t.value(QStringLiteral("last_action_ms")).toDouble();
    const double spanS = (lastAction - firstEvent) / 1000.0;
    const double rate = spanS > 0 ? shape.messages / spanS : 0;
    const double startS = (firstEvent - run.StartedMs()) / 1000.0;
    const double endS = (run.ExitedMs() - lastAction) / 1000.0;
    const double fixedS = startS + endS - settings.quietMs / 1000.0;
    const double peakMb = run.PeakKb() / 1024.0;
    const double goal = violationsPerMille > 0 ? kGoalViolating : kGoalClean;
    std::printf("   messages/s, first event to last action: %.0f  (%.3f s; goal >= %.0f)\n", rate, spanS, goal);
    std::printf("   fixed cost: start to first event %.3f s, last action to exit %.3f s, beyond --quiet-ms %d: "
                "%.3f s (goal <= %.1f)\n",
                startS, endS, settings.quietMs, fixedS, kGoalFixedS);
    std::printf("   whole run: %.3f s; peak memory %.1f MB (goal <= %.0f)\n",
                (run.ExitedMs() - run.StartedMs()) / 1000.0, peakMb, kGoalPeakMb);

    const Counts counts = countOutput(run.StandardOutput());
    const bool complete = counts.violations == scenario.Violations() && counts.notices == scenario.Notices();
    std::printf("   records on the server %d/%d, notices in the journal %d/%d: %s\n", counts.violations,
                scenario.Violations(), counts.notices, scenario.Notices(), complete ? "ok" : "MISSING");
    std::fflush(stdout);
    return complete;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Settings settings;
    QStringList args = QCoreApplication::arguments().mid(1);
    const int split = args.indexOf(QStringLiteral("--"));
    if (split >= 0) {
        settings.hostOptions = args.mid(split + 1);
        args = args.mid(0, split);
    }
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--write")) {
            settings.writePath = args.at(i + 1);
            continue;
        }
        bool ok = false;
        const int value = args.at(i + 1).toInt(&ok);
        if (ok && value >= 0 && args.at(i) == QLatin1String("--messages"))
            settings.messages = value;
        else if (ok && value >= 0 && args.at(i) == QLatin1String("--quiet-ms"))
            settings.quietMs = value;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (args.size() % 2 != 0) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (!settings.writePath.isEmpty()) {
        CBenchScenario::Shape shape;
        shape.messages = settings.messages;
        QString error;
        if (!CBenchScenario(shape).Write(settings.writePath, &error)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
            return 1;
        }
        return 0;
    }
    const QList<QStringList> pacings = settings.hostOptions.isEmpty()
        ? QList<QStringList>{{QStringLiteral("--pipeline")}, {}}
        : QList<QStringList>{settings.hostOptions};
    bool ok = true;
    for (const QStringList &options : pacings) {
        settings.hostOptions = options;
        std::printf("== qka-host replay %s\n",
                    options.isEmpty() ? "(default pacing)" : qUtf8Printable(options.join(QLatin1Char(' '))));
        ok = runOnce(settings, 0) && ok;
        ok = runOnce(settings, 50) && ok;
    }
    return ok ? 0 : 1;
}

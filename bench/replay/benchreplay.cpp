// Replay throughput: the real qka-host replays a long generated scenario against its embedded
// server. Prints messages per second from the first event to the last action, the fixed cost
// (start to first event, last action to exit beyond the quiet wait), the peak memory, and
// checks that every violation reached the server and every notice reached the journal.
//
//   qka-bench-replay [--messages N] [--quiet-ms N] [--write PATH] [--cross-room] [-- extra qka-host options]
// --write only writes the scenario with violations to PATH, for replaying it by hand (with
// --pictures, its posters beside it and the plan reading them). Without
// host options both pacings run: --pipeline (events fed as they come, which the goals are
// about) and the default (the host waits for the plug-in to rest after every event).
// --cross-room instead replays 1,000,000 clean messages of 10,000 members in 200 rooms (each
// member in 4) with the option on the same content across rooms off, then on (3 rooms within
// 600 s; the messages are 1 ms apart, so the window holds 600,000 of them), --pipeline, and
// compares the heap the host holds once at rest and the rate until then.
// --pictures N instead replays the clean messages (--pipeline) without pictures and with N
// posters mixed in evenly (half ads, half benign) that the plan checks for QR codes, reads for
// text, or both, --rounds times (3) each in turn, and compares the clean-text rate
// from the first to the last event fed (the reading of the pictures goes on after that, and the
// final quiet waits for it) and the CPU time spent meanwhile.

#include "bench/replay/benchscenario.h"
#include "bench/replay/hostrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#ifdef QKA_BENCH_POSTERS
#include "testposters.h"
#include <QGuiApplication>
#endif
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char *const kUsage = "usage: qka-bench-replay [--messages N] [--quiet-ms N] [--write PATH] [--cross-room] "
                           "[--pictures N [--rounds N]] [-- qka-host options]\n";
constexpr double kGoalViolating = 10000;
constexpr double kGoalClean = 100000;
constexpr double kGoalFixedS = 0.5;
constexpr double kGoalPeakMb = 200;
constexpr double kGoalCrossRoomExtraMb = 100;
constexpr double kGoalCrossRoomSlowdown = 0.10;
constexpr int kCrossRoomMessages = 1000000;
constexpr double kGoalPictureSlowdown = 0.10;

struct Settings
{
    int messages = 20000;
    int quietMs = 1000;
    QString writePath;
    QStringList hostOptions;
    bool crossRoom = false;
    bool messagesGiven = false;
    int pictures = 0;
    int rounds = 3;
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

// Runs qka-host with the arguments; its timings, or false with the reason printed.
bool runHost(CHostRun *run, const QStringList &arguments, QJsonObject *t)
{
    QString error;
    if (!run->Run(QStringLiteral(QKA_HOST_PATH), arguments, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return false;
    }
    *t = timings(run->StandardError());
    if (run->ExitCode() != 0 || t->isEmpty()) {
        std::fprintf(stderr, "qka-host exited %d\n%s\n", run->ExitCode(), run->StandardError().right(2000).constData());
        return false;
    }
    return true;
}

// Writes the scenario into the folder and replays it with records and timings; false with the
// reason printed.
bool replay(const CBenchScenario &scenario, const QString &dir, const Settings &settings,
            const QStringList &hostOptions, CHostRun *run, QJsonObject *t)
{
    const QString path = QDir(dir).filePath(QStringLiteral("scenario.json"));
    QString error;
    if (dir.isEmpty() || !scenario.Write(path, &error)) {
        std::fprintf(stderr, "cannot write the scenario: %s\n", qUtf8Printable(error));
        return false;
    }
    const QStringList arguments = QStringList{QStringLiteral("replay"),     path,
                                              QStringLiteral("--records"),  QStringLiteral("--timings"),
                                              QStringLiteral("--quiet-ms"), QString::number(settings.quietMs)}
        + hostOptions;
    return runHost(run, arguments, t);
}

// One replay; false when it failed or left something out.
bool runOnce(const Settings &settings, int violationsPerMille)
{
    CBenchScenario::Shape shape;
    shape.messages = settings.messages;
    shape.violationsPerMille = violationsPerMille;
    const CBenchScenario scenario(shape);
    std::printf("-- %d messages, %.1f %% violations (%d violations, %d notices expected)\n", shape.messages,
                violationsPerMille / 10.0, scenario.Violations(), scenario.Notices());
    std::fflush(stdout);

    QTemporaryDir dir;
    CHostRun run;
    QJsonObject t;
    if (!replay(scenario, dir.isValid() ? dir.path() : QString(), settings, settings.hostOptions, &run, &t))
        return false;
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

struct CrossRoomRun
{
    double rate = 0;   // messages per second, first event until the plug-in was at rest
    double heapMb = 0; // the host's heap at rest
    double peakMb = 0;
};

bool runCrossRoom(const Settings &settings, bool on, CrossRoomRun *result)
{
    CBenchScenario::Shape shape;
    shape.messages = settings.messagesGiven ? settings.messages : kCrossRoomMessages;
    shape.rooms = 200;
    shape.members = 10000;
    shape.roomsPerMember = 4;
    shape.violationsPerMille = 0;
    if (on) {
        shape.crossRoomCount = 3;
        shape.crossRoomS = 600;
    }
    QTemporaryDir dir;
    CHostRun run;
    QJsonObject t;
    if (!replay(CBenchScenario(shape), dir.isValid() ? dir.path() : QString(), settings, {QStringLiteral("--pipeline")},
                &run, &t))
        return false;
    const double spanS = (t.value(QStringLiteral("rest_ms")).toDouble() - t.value(QStringLiteral("first_event_ms")).toDouble()) / 1000.0;
    result->rate = spanS > 0 ? shape.messages / spanS : 0;
    result->heapMb = t.value(QStringLiteral("heap_kb")).toDouble() / 1024.0;
    result->peakMb = run.PeakKb() / 1024.0;
    const Counts counts = countOutput(run.StandardOutput());
    std::printf("   option %s: %d messages, %.0f messages/s until at rest (%.2f s), heap at rest %.1f MB, "
                "peak resident %.1f MB, %d records\n",
                on ? "on " : "off", shape.messages, result->rate, spanS, result->heapMb, result->peakMb,
                counts.violations);
    std::fflush(stdout);
    return counts.violations == 0;
}

// Clean messages only: the option may cost memory and time, and must punish nobody. Off, on, on,
// off: a run's place in the order (a warm page cache, others' load) must not pass for the option's cost.
bool crossRoomBenchmark(const Settings &settings)
{
    std::printf("== same content across rooms: 10,000 members in 200 rooms, qka-host replay --pipeline\n");
    CrossRoomRun off;
    CrossRoomRun on;
    for (const bool option : {false, true, true, false}) {
        CrossRoomRun run;
        if (!runCrossRoom(settings, option, &run))
            return false;
        CrossRoomRun &sum = option ? on : off;
        sum.rate += run.rate / 2;
        sum.heapMb += run.heapMb / 2;
        sum.peakMb += run.peakMb / 2;
    }
    const double extraMb = on.heapMb - off.heapMb;
    const double slowdown = off.rate > 0 ? 1.0 - on.rate / off.rate : 0;
    std::printf("   means: off %.0f messages/s, on %.0f messages/s: %+.1f %% (goal >= -%.0f %%); extra heap %.1f MB "
                "(goal <= %.0f), extra peak resident %.1f MB\n",
                off.rate, on.rate, -slowdown * 100, kGoalCrossRoomSlowdown * 100, extraMb, kGoalCrossRoomExtraMb,
                on.peakMb - off.peakMb);
    return true;
}

#ifdef QKA_BENCH_POSTERS
bool writePosters(const QDir &dir)
{
    const QImage ad = TestPosters::Poster({CBenchScenario::AdKeyword() + QStringLiteral(" abc888"),
                                           QStringLiteral("兼职日结 日赚三百")});
    const QImage benign = TestPosters::Poster({QStringLiteral("周末读书会"), QStringLiteral("本周六下午三点")});
    return ad.save(dir.filePath(QLatin1String(CBenchScenario::AdPosterFile())), "PNG")
        && benign.save(dir.filePath(QLatin1String(CBenchScenario::BenignPosterFile())), "PNG");
}
#else
bool writePosters(const QDir &)
{
    std::fprintf(stderr, "--pictures needs a build with the tests (the poster generator)\n");
    return false;
}
#endif

// What the plan does with the pictures mixed in.
enum class PictureUse { None, QrCodes, Text, QrCodesAndText };

const char *useName(PictureUse use)
{
    switch (use) {
    case PictureUse::None:
        return "no pictures";
    case PictureUse::QrCodes:
        return "pictures, QR check";
    case PictureUse::Text:
        return "pictures, text";
    case PictureUse::QrCodesAndText:
        return "pictures, QR + text";
    }
    return "";
}

struct PictureRun
{
    double fedRate = 0; // messages per second, first to last event fed
    double feedThreadMs = 0; // CPU time of the feeding thread meanwhile
    double feedProcessMs = 0; // of the whole host meanwhile
    double userMs = 0; // of the whole run, all threads
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool runPictures(const Settings &settings, const QDir &posters, PictureUse use, PictureRun *result)
{
    CBenchScenario::Shape shape;
    shape.messages = settings.messages;
    shape.violationsPerMille = 0;
    shape.pictures = use == PictureUse::None ? 0 : settings.pictures;
    shape.qrCodes = use == PictureUse::QrCodes || use == PictureUse::QrCodesAndText;
    shape.pictureText = use == PictureUse::Text || use == PictureUse::QrCodesAndText;
    CHostRun run;
    QJsonObject t;
    if (!replay(CBenchScenario(shape), posters.path(), settings, {QStringLiteral("--pipeline")}, &run, &t))
        return false;
    const double first = t.value(QStringLiteral("first_event_ms")).toDouble();
    const double fedS = (t.value(QStringLiteral("last_fed_ms")).toDouble() - first) / 1000.0;
    const double actionS = (t.value(QStringLiteral("last_action_ms")).toDouble() - first) / 1000.0;
    result->fedRate = fedS > 0 ? shape.messages / fedS : 0;
    result->feedThreadMs = t.value(QStringLiteral("feed_thread_cpu_ms")).toDouble();
    result->feedProcessMs = t.value(QStringLiteral("feed_process_cpu_ms")).toDouble();
    result->userMs = run.UserCpuMs();
    const int records = countOutput(run.StandardOutput()).violations;
    std::printf(
        "   %-20s %6.0f clean messages/s to the last event fed (%.3f s; CPU meanwhile: feeding thread %.0f ms, "
        "host %.0f ms); last action at %.1f s; whole run CPU user %.1f s, system %.1f s; %d records, peak %.1f MB\n",
        useName(use), result->fedRate, fedS, result->feedThreadMs, result->feedProcessMs, actionS,
        run.UserCpuMs() / 1000, run.SystemCpuMs() / 1000, records, run.PeakKb() / 1024.0);
    std::fflush(stdout);
    // Only ad posters may leave a record (when their text is read); clean text never does.
    return shape.pictureText ? records <= (settings.pictures + 1) / 2 : records == 0;
}

// The uses in turn, so the machine's drifting load falls on each alike; each round starts with
// the next one, since a run's place in the round biased it.
bool pictureBenchmark(const Settings &settings)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !writePosters(QDir(dir.path())))
        return false;
    std::printf("== clean text while pictures are read: %d messages in 50 rooms, %d pictures, qka-host replay "
                "--pipeline, %d rounds\n",
                settings.messages, settings.pictures, settings.rounds);
    const QList<PictureUse> uses{PictureUse::None, PictureUse::QrCodes, PictureUse::Text, PictureUse::QrCodesAndText};
    QMap<PictureUse, QList<PictureRun>> runs;
    for (int round = 0; round < settings.rounds; ++round) {
        for (int i = 0; i < uses.size(); ++i) {
            const PictureUse use = uses.at((round + i) % uses.size());
            PictureRun run;
            if (!runPictures(settings, QDir(dir.path()), use, &run))
                return false;
            runs[use] << run;
        }
    }
    auto medianOf = [&](PictureUse use, double PictureRun::*field) {
        QList<double> values;
        for (const PictureRun &run : runs.value(use))
            values << run.*field;
        return median(values);
    };
    const double plain = medianOf(PictureUse::None, &PictureRun::fedRate);
    std::printf("   medians:\n");
    for (const PictureUse use : uses) {
        const double rate = medianOf(use, &PictureRun::fedRate);
        std::printf("   %-20s %6.0f clean messages/s (%+.1f %%; goal >= -%.0f %%), CPU while fed: feeding thread "
                    "%.0f ms, host %.0f ms; whole run user CPU %.1f s\n",
                    useName(use), rate, plain > 0 ? (rate / plain - 1) * 100 : 0.0, kGoalPictureSlowdown * 100,
                    medianOf(use, &PictureRun::feedThreadMs), medianOf(use, &PictureRun::feedProcessMs),
                    medianOf(use, &PictureRun::userMs) / 1000);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef QKA_BENCH_POSTERS
    // The posters are drawn with fonts, which need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    Settings settings;
    QStringList args = QCoreApplication::arguments().mid(1);
    const int split = args.indexOf(QStringLiteral("--"));
    if (split >= 0) {
        settings.hostOptions = args.mid(split + 1);
        args = args.mid(0, split);
    }
    settings.crossRoom = args.removeAll(QStringLiteral("--cross-room")) > 0;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--write")) {
            settings.writePath = args.at(i + 1);
            continue;
        }
        bool ok = false;
        const int value = args.at(i + 1).toInt(&ok);
        if (ok && value >= 0 && args.at(i) == QLatin1String("--messages")) {
            settings.messages = value;
            settings.messagesGiven = true;
        } else if (ok && value >= 0 && args.at(i) == QLatin1String("--quiet-ms"))
            settings.quietMs = value;
        else if (ok && value > 0 && args.at(i) == QLatin1String("--pictures"))
            settings.pictures = value;
        else if (ok && value > 0 && args.at(i) == QLatin1String("--rounds"))
            settings.rounds = value;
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
        shape.pictures = settings.pictures;
        shape.qrCodes = settings.pictures > 0;
        if (shape.pictures > 0 && !writePosters(QFileInfo(settings.writePath).absoluteDir()))
            return 1;
        QString error;
        if (!CBenchScenario(shape).Write(settings.writePath, &error)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
            return 1;
        }
        return 0;
    }
    if (settings.crossRoom)
        return crossRoomBenchmark(settings) ? 0 : 1;
    if (settings.pictures > 0)
        return pictureBenchmark(settings) ? 0 : 1;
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

/*
 * Plays one scenario against the plug-in without a window. Run points host storage at a temporary
 * folder, loads the scenario's world, starts and seeds the server, and loads and starts the
 * plug-in. Through playEvents and feed it then hands each event to the platform, waiting for rest
 * between events unless pipelining. It waits for quiet and stops the plug-in, then writes the
 * journal, and optionally the records and figures, to stdout as JSON lines. The activity monitor
 * lives on Run's stack, and m_activity points at it only while Run is active, so playEvents and
 * feed are valid only inside Run.
 */
#include "hostapp/replay/replayrunner.h"

#include "hostapp/core/activitymonitor.h"
#include "hostapp/core/eventkinds.h"
#include "hostapp/core/hostserver.h"
#include "hostapp/core/pluginhost.h"
#include "host/hoststorage.h"
#include "host/imainpageinterfacepro.h"
#include "host/qkabasic.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "host/sim/simplatform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// In pipeline mode, one event-loop pass follows every 16 events.
constexpr int kPipelineBatch = 16;
constexpr int kStartTimeoutMs = 60000;
constexpr int kEndTimeoutMs = 600000;

void warn(const QString &text)
{
    std::fprintf(stderr, "qka-host: %s\n", qUtf8Printable(text));
}

// The last value of a size="N" attribute on a line starting with the marker.
qint64 lastSize(const QByteArray &xml, const QByteArray &marker)
{
    // The last occurrence of the marker is used, because the overall totals follow the per-arena
    // blocks. A missing marker or size gives 0.
    const int at = xml.lastIndexOf(marker);
    if (at < 0)
        return 0;
    const QByteArray key("size=\"");
    const int value = xml.indexOf(key, at);
    if (value < 0)
        return 0;
    const int start = value + key.size();
    // The text between the opening quote and the next quote is the number. For size="4096", start
    // points at the 4 and the length is 4.
    return xml.mid(start, xml.indexOf('"', start) - start).toLongLong();
}

// Bytes the program holds on the heap now, over all arenas (the analysis threads have their
// own): unlike the resident size, it does not hide what reuses memory freed earlier. -1 where
// the C library does not say.
qint64 heapInUseKb()
{
#ifdef __GLIBC__
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    // Closing the stream fixes the buffer and size that open_memstream reports. The buffer is
    // copied and then freed.
    std::fclose(stream);
    const QByteArray xml(buffer, int(size));
    std::free(buffer);
    // The totals over all arenas come last: the arenas' memory less their free chunks, plus
    // the chunks mapped on their own.
    const qint64 arenas = lastSize(xml, "<system type=\"current\"");
    const qint64 free = lastSize(xml, "<total type=\"fast\"") + lastSize(xml, "<total type=\"rest\"");
    const qint64 mapped = lastSize(xml, "<total type=\"mmap\"");
    // For example, 8388608 bytes in the arenas, less 1048576 free, plus 0 mapped, gives 7168 KB.
    return (arenas - free + mapped) / 1024;
#else
    return -1;
#endif
}

// User and system CPU time of the calling thread (RUSAGE_THREAD) or of the whole process.
double cpuMs(int who)
{
    rusage usage{};
    if (getrusage(who, &usage) != 0)
        return 0;
    // Seconds and microseconds of user and system time are summed in ms. For example, 1 s of user
    // time plus 250000 µs of system time gives 1250. A failed call gives 0.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
} // namespace

CReplayRunner::CReplayRunner(const CScenario &scenario, const ReplayOptions &options, QObject *parent)
    : QObject(parent)
    , m_scenario(scenario)
    , m_options(options)
{
}

int CReplayRunner::Run()
{
    // Every replay starts from empty host files: stores, logs and the rule database.
    QTemporaryDir dataDir;
    if (!dataDir.isValid()) {
        warn(QStringLiteral("no temporary folder"));
        return 1;
    }
    CHostStorage::setDataRoot(QDir(dataDir.path()).filePath(QStringLiteral("host")));

    m_platform = CSimAccess::Platform();
    CActionJournal *journal = CSimAccess::Journal();
    CActivityMonitor activity(m_platform, journal);
    m_activity = &activity;

    int exitCode = 0;
    {
        CHostServer server;
        CPluginHost host;
        QString error;
        if (!prepare(&server, dataDir.path(), &error) || (server.IsEmbedded() && !server.Seed(m_scenario, &error))
            || !host.Load(m_options.pluginPath, &error)) {
            warn(error);
            exitCode = 1;
        } else {
            // Anything journaled while the plug-in was loading is dropped, so the output holds
            // only what follows StartWork.
            journal->clear();
            IMainPageInterfacePro *plugin = host.Plugin();
            // The plug-in's page is created before work starts, even though no window shows it.
            plugin->mainPage();
            plugin->StartWork();
            // The final quiet also waits for the text read in pictures, however long it takes.
            activity.SetPluginHost(&host);
            if (!activity.Settle(host, kStartTimeoutMs))
                warn(QStringLiteral("the plug-in did not finish loading its plans in time"));
            playEvents(host);
            // With timings, the time and heap are taken at rest after the last event, before the
            // final quiet period adds its own wait.
            if (m_options.timings) {
                activity.Settle(host, kEndTimeoutMs);
                m_restMs = QDateTime::currentMSecsSinceEpoch();
                m_heapKb = heapInUseKb();
            }
            if (!activity.WaitQuiet(m_options.quietMs, kEndTimeoutMs))
                warn(QStringLiteral("the plug-in did not come to rest in time"));
            activity.SetPluginHost(nullptr);
            plugin->StopWork();
            // Deferred work posted while stopping is delivered before the journal is read.
            QCoreApplication::sendPostedEvents();
            writeOut(journal->toJsonLines());
            host.Unload();
            if (m_options.records)
                printRecords(&server);
            if (m_options.stats)
                printStats(&server);
        }
    }
    QCoreApplication::sendPostedEvents();
    // The last action is never reported earlier than the first event, even if nothing was marked
    // after it.
    m_lastActionMs = std::max(m_firstEventMs, activity.LastMarkMs());
    m_activity = nullptr;
    QKaBasic::Release();
    // The storage root is cleared before the temporary folder is removed as Run returns.
    CHostStorage::setDataRoot(QString());
    // Timings are printed only for a replay that ran.
    if (m_options.timings && exitCode == 0)
        printTimings();
    return exitCode;
}

bool CReplayRunner::prepare(CHostServer *server, const QString &dataDir, QString *error)
{
    if (!m_platform->loadWorld(m_scenario.World(), error))
        return false;
    return server->Start(m_options, dataDir, m_scenario.AccountId(), error);
}

void CReplayRunner::playEvents(const CPluginHost &host)
{
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    m_firstEventMs = startMs;
    // CPU times are taken as deltas around the feeding. The thread figure covers only this loop,
    // and the process figure also covers the work of other threads.
    const double feedThreadCpuMs = cpuMs(RUSAGE_THREAD);
    const double processCpuMs = cpuMs(RUSAGE_SELF);
    const QList<ScenarioEvent> events = m_scenario.Events();
    int fed = 0;
    for (const ScenarioEvent &event : events) {
        feed(event, startMs);
        m_lastFedMs = QDateTime::currentMSecsSinceEpoch();
        if (m_options.pipeline) {
            // The plug-in's own queued work runs between small batches: one event-loop
            // pass per event cost more than feeding the event itself.
            if (++fed % kPipelineBatch == 0)
                QCoreApplication::processEvents();
            continue;
        }
        // Without pipelining, each event waits for the plug-in to come to rest. A timeout is
        // reported with the event's index, and the replay goes on.
        if (!m_activity->Settle(host, kEndTimeoutMs))
            warn(QStringLiteral("events[%1]: the plug-in did not come to rest in time").arg(event.index));
        // The extra settle time is waited out after rest, and only when it is above 0.
        if (m_options.settleMs > 0)
            m_activity->WaitQuiet(m_options.settleMs, kEndTimeoutMs);
    }
    m_feedThreadCpuMs = cpuMs(RUSAGE_THREAD) - feedThreadCpuMs;
    m_feedProcessCpuMs = cpuMs(RUSAGE_SELF) - processCpuMs;
}

void CReplayRunner::feed(const ScenarioEvent &event, qint64 startMs)
{
    // The mark is set before the event is played, so the monitor counts activity from the moment
    // of feeding.
    m_activity->Mark();
    int pauseMs = 0;
    QString error;
    // The plug-in may have removed a sender that a later event still names: report and go on.
    if (!EventKinds::Play(m_platform, m_scenario, event, startMs, &pauseMs, &error))
        warn(error);
    // An event may ask for a pause. The event loop keeps running during it, so the plug-in's
    // timers and queued work still happen.
    if (pauseMs > 0)
        runFor(pauseMs);
}

void CReplayRunner::runFor(int ms)
{
    QEventLoop loop;
    // The timer is parented to the loop, so it ends only this nested loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void CReplayRunner::printTimings() const
{
    const QJsonObject times{{QStringLiteral("first_event_ms"), double(m_firstEventMs)},
                            {QStringLiteral("last_action_ms"), double(m_lastActionMs)},
                            {QStringLiteral("rest_ms"), double(m_restMs)},
                            {QStringLiteral("last_fed_ms"), double(m_lastFedMs)},
                            {QStringLiteral("heap_kb"), double(m_heapKb)},
                            {QStringLiteral("feed_thread_cpu_ms"), m_feedThreadCpuMs},
                            {QStringLiteral("feed_process_cpu_ms"), m_feedProcessCpuMs},
                            {QStringLiteral("exit_ms"), double(QDateTime::currentMSecsSinceEpoch())}};
    std::fprintf(stderr, "qka-host: timings %s\n", QJsonDocument(times).toJson(QJsonDocument::Compact).constData());
}

void CReplayRunner::printRecords(CHostServer *server)
{
    QJsonArray records;
    QString error;
    if (!server->Records(&records, &error)) {
        warn(QStringLiteral("reading the violation records failed: %1").arg(error));
        return;
    }
    QByteArray out;
    for (const QJsonValue &record : qAsConst(records)) {
        // Each record becomes one compact line wrapped as {"violation": ...}.
        out += QJsonDocument(QJsonObject{{QStringLiteral("violation"), record}}).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    writeOut(out);
}

void CReplayRunner::printStats(CHostServer *server)
{
    QJsonObject figures;
    QString error;
    // Local days of the host's own time zone.
    const int tzMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    if (!server->Stats(tzMinutes, &figures, &error)) {
        warn(QStringLiteral("reading the statistics failed: %1").arg(error));
        return;
    }
    QJsonObject stats;
    for (const QString &key : {QStringLiteral("total"), QStringLiteral("removed"), QStringLiteral("warned"),
                               QStringLiteral("recorded"), QStringLiteral("failed"), QStringLiteral("trial"),
                               QStringLiteral("mistaken"), QStringLiteral("by_reason"), QStringLiteral("by_room"),
                               QStringLiteral("by_day"), QStringLiteral("top_members")})
        stats.insert(key, figures.value(key));
    writeOut(QJsonDocument(QJsonObject{{QStringLiteral("stats"), stats}}).toJson(QJsonDocument::Compact) + '\n');
}

void CReplayRunner::writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed at once, so each block reaches stdout before whatever the program writes next.
    std::fflush(stdout);
}

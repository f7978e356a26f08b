#include "hostapp/replay/replayrunner.h"

#include "host/sim/actionjournal.h"
#include "host/hoststorage.h"
#include "host/httpmgr.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "hostapp/core/pluginhost.h"
#include "hostapp/core/hostserver.h"
#include "host/imainpageinterfacepro.h"
#include "host/sim/simaccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int kPipelineBatch = 16;
constexpr int kPollMs = 10;
constexpr int kStartTimeoutMs = 60000;
constexpr int kEndTimeoutMs = 600000;

QStringList idList(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue &v : value.toArray())
        ids.append(v.toString());
    return ids;
}

void warn(const QString &text)
{
    std::fprintf(stderr, "qka-host: %s\n", qUtf8Printable(text));
}
}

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
    connect(journal, &CActionJournal::entryRecorded, this, &CReplayRunner::markAction, Qt::QueuedConnection);

    int exitCode = 0;
    qApp->installEventFilter(this);
    {
        CHostServer server;
        CPluginHost host;
        QString error;
        const bool embedded = m_options.serverUrl.isEmpty();
        if (!prepare(&server, dataDir.path(), &error) || (embedded && !server.Seed(m_scenario, &error))
            || !host.Load(m_options.pluginPath, &error)) {
            warn(error);
            exitCode = 1;
        } else {
            journal->clear();
            m_host = &host;
            IMainPageInterfacePro *plugin = host.Plugin();
            plugin->mainPage();
            plugin->StartWork();
            if (!settle(kStartTimeoutMs))
                warn(QStringLiteral("the plug-in did not finish loading its plans in time"));

            const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
            m_firstEventMs = startMs;
            m_lastActionMs = startMs;
            const QList<ScenarioEvent> events = m_scenario.Events();
            int fed = 0;
            for (const ScenarioEvent &event : events) {
                feed(event, startMs);
                if (m_options.pipeline) {
                    // The plug-in's own queued work runs between small batches: one event-loop
                    // pass per event cost more than feeding the event itself.
                    if (++fed % kPipelineBatch == 0)
                        QCoreApplication::processEvents();
                    continue;
                }
                if (!settle(kEndTimeoutMs))
                    warn(QStringLiteral("events[%1]: the plug-in did not come to rest in time").arg(event.index));
                if (m_options.settleMs > 0)
                    waitQuiet(m_options.settleMs, kEndTimeoutMs);
            }
            if (!waitQuiet(m_options.quietMs, kEndTimeoutMs))
                warn(QStringLiteral("the plug-in did not come to rest in time"));
            plugin->StopWork();
            QCoreApplication::sendPostedEvents();
            writeOut(journal->toJsonLines());
            m_host = nullptr;
            host.Unload();
            if (m_options.records)
                printRecords(&server);
        }
    }
    QCoreApplication::sendPostedEvents();
    QKaBasic::Release();
    CHostStorage::setDataRoot(QString());
    if (m_options.timings && exitCode == 0)
        printTimings();
    return exitCode;
}

bool CReplayRunner::prepare(CHostServer *server, const QString &dataDir, QString *error)
{
    if (!m_platform->loadWorld(m_scenario.World(), error))
        return false;
    if (m_options.serverUrl.isEmpty())
        return server->StartEmbedded(dataDir, m_scenario.AccountId(), m_options.verbose, error);
    return server->UseExternal(m_options.serverUrl, m_options.token, m_options.key, error);
}

void CReplayRunner::feed(const ScenarioEvent &event, qint64 startMs)
{
    const QJsonObject &f = event.fields;
    const qint64 stamp = startMs + event.at;
    const QString room = f.value(QStringLiteral("room")).toString();
    const QString from = f.value(QStringLiteral("from")).toString();
    const QString text = f.value(QStringLiteral("text")).toString();
    const QString &kind = event.kind;
    QString error;
    bool ok = true;
    markAction();
    if (kind == QLatin1String("text")) {
        ok = m_platform->receiveText(room, from, text, idList(f.value(QStringLiteral("at_list"))), stamp, &error);
    } else if (kind == QLatin1String("raw")) {
        ok = m_platform->receiveRaw(room, from, f.value(QStringLiteral("type")).toInt(),
                                    f.value(QStringLiteral("content")).toString(), stamp, &error);
    } else if (kind == QLatin1String("image")) {
        const QString file = m_scenario.ResolveFile(f.value(QStringLiteral("file")).toString());
        const int after = f.value(QStringLiteral("saved_after_ms")).toInt();
        ok = !m_platform->receiveImage(room, from, file, after, stamp, &error).isEmpty();
    } else if (kind == QLatin1String("private")) {
        ok = m_platform->receivePrivate(from, text, stamp, &error);
    } else if (kind == QLatin1String("system")) {
        ok = m_platform->receiveSystem(room, text, stamp, &error);
    } else if (kind == QLatin1String("join")) {
        QList<QKaRoomMemInfo> members;
        for (const QJsonValue &v : f.value(QStringLiteral("members")).toArray())
            members.append(QKaRoomMemInfo::fromJson(v.toObject()));
        ok = m_platform->join(room, members, &error);
    } else if (kind == QLatin1String("leave")) {
        ok = m_platform->leave(room, idList(f.value(QStringLiteral("members"))), &error);
    } else if (kind == QLatin1String("member_info")) {
        ok = m_platform->memberInfo(room, idList(f.value(QStringLiteral("members"))), &error);
    } else if (kind == QLatin1String("rename")) {
        const QString nick = f.contains(QStringLiteral("nickname")) ? f.value(QStringLiteral("nickname")).toString()
                                                                     : QString();
        const QString display = f.contains(QStringLiteral("display")) ? f.value(QStringLiteral("display")).toString()
                                                                       : QString();
        ok = m_platform->rename(room, f.value(QStringLiteral("member")).toString(), nick, display, &error);
    } else if (kind == QLatin1String("new_room")) {
        ok = m_platform->addRoom(QKaChatRoomInfo::fromJson(f.value(QStringLiteral("room")).toObject()), &error);
    } else if (kind == QLatin1String("wait")) {
        runFor(f.value(QStringLiteral("ms")).toInt());
    }
    // The plug-in may have removed a sender that a later event still names: report and go on.
    if (!ok)
        warn(QStringLiteral("%1: events[%2] (%3) skipped: %4").arg(m_scenario.FilePath()).arg(event.index).arg(kind, error));
}

bool CReplayRunner::waitQuiet(int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    markActivity();
    int lastPending = CHttpMgr::PendingTaskCountAll();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    bool quiet = false;
    connect(&poll, &QTimer::timeout, &loop, [&]() {
        const int pending = CHttpMgr::PendingTaskCountAll();
        if (pending != lastPending || pending > 0) {
            lastPending = pending;
            markAction();
        }
        if (m_sinceActivity.elapsed() >= quietMs) {
            quiet = true;
            loop.quit();
        } else if (total.elapsed() >= timeoutMs) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return quiet;
}

bool CReplayRunner::settle(int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    // Ends a blocking wait for a reply at the deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    for (;;) {
        const int left = timeoutMs - int(total.elapsed());
        if (left <= 0 || (m_host && !m_host->WaitForIdle(left)))
            return false;
        const quint64 before = m_eventsDelivered;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Outside an event loop nothing else frees finished requests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (CHttpMgr::PendingTaskCountAll() > 0) {
            markAction();
            deadline.start(left);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        if (m_eventsDelivered == before && (!m_host || m_host->WaitForIdle(0)))
            return true;
    }
}

bool CReplayRunner::eventFilter(QObject *watched, QEvent *event)
{
    ++m_eventsDelivered;
    return QObject::eventFilter(watched, event);
}

void CReplayRunner::runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void CReplayRunner::markActivity()
{
    m_sinceActivity.start();
}

void CReplayRunner::markAction()
{
    markActivity();
    m_lastActionMs = QDateTime::currentMSecsSinceEpoch();
}

void CReplayRunner::printTimings() const
{
    const QJsonObject times{{QStringLiteral("first_event_ms"), double(m_firstEventMs)},
                            {QStringLiteral("last_action_ms"), double(m_lastActionMs)},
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
        out += QJsonDocument(QJsonObject{{QStringLiteral("violation"), record}}).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    writeOut(out);
}

void CReplayRunner::writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

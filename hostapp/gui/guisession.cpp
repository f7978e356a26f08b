/*
 * Sets up and tears down one GUI session. Start prepares the data folder and loads a saved or
 * scenario world into the simulated platform. It then starts the server, loads the plug-in, and
 * attaches the chat log, journal model and activity monitor. Once m_started is set, any failure is
 * undone through Stop. Platform changes restart a 300 ms single-shot timer, so a burst of them is
 * saved once. Stop saves the world and the chat, then releases everything in order, and returns at
 * once when called again.
 */
#include "hostapp/gui/guisession.h"

#include "host/hoststorage.h"
#include "host/imainpageinterfacepro.h"
#include "host/qkabasic.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "host/sim/simplatform.h"
#include "hostapp/core/activitymonitor.h"
#include "hostapp/gui/guichatlog.h"
#include "hostapp/gui/guieventplayer.h"
#include "hostapp/gui/guijournalmodel.h"
#include "hostapp/core/pluginhost.h"
#include "hostapp/core/hostserver.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace {
// Loading the plans is two requests in a row; a short calm after them means they are in.
constexpr int kStartSettleMs = 150;
constexpr int kStartTimeoutMs = 60000;
// A save follows the last change by 300 ms; each new change restarts the wait.
constexpr int kSaveDelayMs = 300;

// The account a session starts with when neither a scenario nor a saved session names one.
QJsonObject emptyWorld()
{
    return {{QStringLiteral("account"),
             QJsonObject{{QStringLiteral("wxid"), QStringLiteral("wxid_admin")}, {QStringLiteral("nickname"), QStringLiteral("管理员")}}},
            {QStringLiteral("rooms"), QJsonArray()}};
}
}

// An empty dataDir means the default folder.
CGuiSession::CGuiSession(const GuiOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_folder(options.dataDir.isEmpty() ? CGuiDataFolder::DefaultPath() : options.dataDir)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CGuiSession::saveState);
}

CGuiSession::~CGuiSession()
{
    Stop();
}

bool CGuiSession::Start(QString *error)
{
    if (!m_options.scenarioPath.isEmpty()) {
        if (!m_scenario.Load(m_options.scenarioPath, error))
            return false;
        m_hasScenario = true;
    }
    // Runs after the scenario is loaded, so with --fresh a broken scenario file never gets as far
    // as emptying the folder.
    if (!m_folder.Prepare(m_options.fresh, error))
        return false;
    // A folder without a saved session makes this a new session; only then is the scenario world
    // used, the marker written and the embedded server seeded.
    m_newSession = !m_folder.HasSession();
    // The data root is set before the platform and the journal are taken from CSimAccess.
    CHostStorage::setDataRoot(m_folder.HostRoot());
    m_platform = CSimAccess::Platform();
    m_journal = CSimAccess::Journal();
    // Set here so every later failure can go through Stop for cleanup.
    m_started = true;

    if (!prepareWorld(error)
        || (m_newSession && !m_folder.WriteMarker(m_platform->loginUserId(), m_options.scenarioPath, error))
        || !startServer(error)) {
        Stop();
        return false;
    }
    m_host = std::make_unique<CPluginHost>();
    if (!m_host->Load(m_options.pluginPath, error)) {
        Stop();
        return false;
    }

    m_activity = new CActivityMonitor(m_platform, m_journal, this);
    m_chatLog = new CGuiChatLog(m_platform, m_journal, m_folder.ChatFile(), this);
    QString chatError;
    // A transcript that cannot be read is only reported, and the start goes on.
    if (!m_chatLog->Load(&chatError))
        emit SgnNote(QStringLiteral("the chat transcript could not be read and was set aside: %1").arg(chatError));
    // The journal is emptied before the model is built, so the model starts from its own file.
    m_journal->clear();
    m_journalModel = new CGuiJournalModel(m_journal, m_folder.JournalFile(), this);
    m_journalModel->Load();

    // Each member change, new room or received message restarts the single-shot save timer.
    for (auto signal : {&CSimPlatform::sgnRoomMemIncrease, &CSimPlatform::sgnRoomMemDecrease})
        connect(m_platform, signal, &m_saveTimer, QOverload<>::of(&QTimer::start));
    connect(m_platform, &CSimPlatform::sgnNewRoom, &m_saveTimer, QOverload<>::of(&QTimer::start));
    connect(m_platform, &CSimPlatform::sgnRecvMsg, &m_saveTimer, QOverload<>::of(&QTimer::start));

    m_plugin = m_host->Plugin();
    // Called only for its effect; the page is fetched again by PluginPage.
    m_plugin->mainPage();
    // The host's default look: the plug-in reads its "style" sheet.
    m_plugin->SetStyleSheet(QString());
    m_plugin->StartWork();
    // Waits until the plug-in has been quiet for 150 ms, at most 60 s, then writes the world once.
    m_activity->WaitQuiet(kStartSettleMs, kStartTimeoutMs);
    saveState();
    return true;
}

bool CGuiSession::prepareWorld(QString *error)
{
    QJsonObject world;
    if (!m_newSession) {
        // A resumed session needs a non-empty world. When LoadWorld succeeds but the world is
        // empty, or fails without a message, the error says no rooms were saved.
        if (!m_folder.LoadWorld(&world, error) || world.isEmpty()) {
            *error = QStringLiteral("%1 holds an unfinished session (%2); start it again with --fresh")
                         .arg(m_folder.Path(), error->isEmpty() ? QStringLiteral("no rooms saved") : *error);
            return false;
        }
        // On resume the scenario is only reported, never applied.
        if (m_hasScenario)
            emit SgnNote(QStringLiteral("%1 already holds a session: the scenario is not applied again (--fresh starts over)")
                             .arg(m_folder.Path()));
    } else {
        world = m_hasScenario ? m_scenario.World() : emptyWorld();
    }
    if (!m_platform->loadWorld(world, error)) {
        *error = QStringLiteral("the world could not be loaded: %1").arg(*error);
        return false;
    }
    return true;
}

bool CGuiSession::startServer(QString *error)
{
    m_server = std::make_unique<CHostServer>();
    if (!m_server->Start(m_options, m_folder.Path(), m_platform->loginUserId(), error))
        return false;
    // An external server is described by its URL and is never seeded.
    if (!m_server->IsEmbedded()) {
        m_serverDescription = m_options.serverUrl;
        return true;
    }
    m_serverDescription = QStringLiteral("内置服务器");
    // The embedded server is seeded only for a new session with a scenario, the same case in which
    // the scenario world is used.
    if (m_newSession && m_hasScenario)
        return m_server->Seed(m_scenario, error);
    return true;
}

void CGuiSession::Stop()
{
    // Only the first call after Start proceeds; later calls, including the destructor's, return
    // here.
    if (!m_started)
        return;
    m_started = false;
    // The event player goes first, so no more events reach the platform while the rest closes.
    if (m_player)
        delete m_player;
    m_player = nullptr;
    if (m_plugin) {
        // Events posted during StopWork are delivered while the plug-in is still loaded.
        m_plugin->StopWork();
        QCoreApplication::sendPostedEvents();
    }
    // Saves now instead of waiting for the timer; once m_platform is cleared below, a late timer
    // finds nothing to save.
    if (m_platform->isLoggedIn())
        saveState();
    if (m_chatLog)
        m_chatLog->Save();
    delete m_chatLog;
    m_chatLog = nullptr;
    delete m_journalModel;
    m_journalModel = nullptr;
    delete m_activity;
    m_activity = nullptr;
    m_plugin = nullptr;
    // The plug-in is unloaded before the server is stopped.
    m_host.reset();
    m_server.reset();
    // Delivers the events posted by the teardown before QKaBasic is released.
    QCoreApplication::sendPostedEvents();
    m_platform = nullptr;
    m_journal = nullptr;
    // The release and the cleared storage root come last, after everything that used them.
    QKaBasic::Release();
    CHostStorage::setDataRoot(QString());
}

bool CGuiSession::HasEventsToPlay() const
{
    // Events play at most once, and only for a new session whose scenario has events.
    return m_newSession && m_hasScenario && !m_eventsPlayed && !m_scenario.Events().isEmpty();
}

void CGuiSession::PlayEvents()
{
    // A second call while a player exists does nothing.
    if (!HasEventsToPlay() || m_player)
        return;
    m_player = new CGuiEventPlayer(m_scenario, m_platform, m_activity, m_options.settleMs, this);
    connect(m_player, &CGuiEventPlayer::SgnSkipped, this, &CGuiSession::SgnNote);
    // On finish the session saves and announces it; m_eventsPlayed keeps HasEventsToPlay false
    // from then on.
    connect(m_player, &CGuiEventPlayer::SgnFinished, this, [this] {
        m_eventsPlayed = true;
        saveState();
        emit SgnEventsPlayed();
    });
    m_player->Start();
}

bool CGuiSession::IsPlaying() const
{
    return m_player && m_player->IsRunning();
}

QWidget *CGuiSession::PluginPage() const
{
    return m_plugin ? m_plugin->mainPage() : nullptr;
}

bool CGuiSession::Records(QJsonArray *records, QString *error)
{
    // Before Start or after Stop there is no server, and the call fails with "no server".
    if (!m_server) {
        *error = QStringLiteral("no server");
        return false;
    }
    return m_server->Records(records, error);
}

bool CGuiSession::Plans(QJsonArray *plans, QString *error)
{
    if (!m_server) {
        *error = QStringLiteral("no server");
        return false;
    }
    return m_server->Plans(plans, error);
}

bool CGuiSession::WaitQuiet(int quietMs, int timeoutMs)
{
    // False without an activity monitor, that is, before Start or after Stop.
    return m_activity && m_activity->WaitQuiet(quietMs, timeoutMs);
}

void CGuiSession::saveState()
{
    // Skipped without a platform or a logged-in account; a failed save only emits a note.
    if (!m_platform || !m_platform->isLoggedIn())
        return;
    QString error;
    if (!m_folder.SaveWorld(*m_platform, &error))
        emit SgnNote(QStringLiteral("saving the rooms failed: %1").arg(error));
}

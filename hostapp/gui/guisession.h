#pragma once

#include "hostapp/gui/guidatafolder.h"
#include "hostapp/gui/guioptions.h"
#include "hostapp/core/scenario.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>

#include <memory>

class CActionJournal;
class CActivityMonitor;
class CGuiChatLog;
class CGuiEventPlayer;
class CGuiJournalModel;
class CPluginHost;
class CHostServer;
class CSimPlatform;
class IMainPageInterfacePro;
class QWidget;

// One run of the window: the data folder, the simulated platform with its world, the
// server (embedded and seeded from the scenario on a new session, or the one given), the
// plug-in loaded and working, the chat log and the journal. Stop (or the destructor) ends
// work, saves the state and unloads the plug-in.
class CGuiSession : public QObject
{
    Q_OBJECT
public:
    explicit CGuiSession(const GuiOptions &options, QObject *parent = nullptr);
    ~CGuiSession() override;

    // False with a message for the operator; nothing is left running then.
    bool Start(QString *error);
    void Stop();

    // A new session with a scenario plays its events once, after Start.
    bool HasEventsToPlay() const;
    void PlayEvents();
    bool IsPlaying() const;

    QWidget *PluginPage() const;
    CSimPlatform *Platform() const { return m_platform; }
    CActionJournal *Journal() const { return m_journal; }
    CGuiChatLog *ChatLog() const { return m_chatLog; }
    CGuiJournalModel *JournalModel() const { return m_journalModel; }
    CActivityMonitor *Activity() const { return m_activity; }
    bool IsNewSession() const { return m_newSession; }
    QString DataPath() const { return m_folder.Path(); }
    QString ServerDescription() const { return m_serverDescription; }

    // Every violation the server holds for the account, oldest first.
    bool Records(QJsonArray *records, QString *error);
    // The account's plans on the server.
    bool Plans(QJsonArray *plans, QString *error);
    // Runs the event loop until the plug-in has come to rest.
    bool WaitQuiet(int quietMs, int timeoutMs);

signals:
    void SgnEventsPlayed();
    void SgnNote(const QString &text);

private:
    bool prepareWorld(QString *error);
    bool startServer(QString *error);
    void saveState();

    const GuiOptions m_options;
    CGuiDataFolder m_folder;
    CScenario m_scenario;
    bool m_hasScenario = false;
    bool m_newSession = false;
    bool m_started = false;
    bool m_eventsPlayed = false;
    std::unique_ptr<CHostServer> m_server;
    std::unique_ptr<CPluginHost> m_host;
    IMainPageInterfacePro *m_plugin = nullptr;
    CSimPlatform *m_platform = nullptr;
    CActionJournal *m_journal = nullptr;
    CGuiChatLog *m_chatLog = nullptr;
    CGuiJournalModel *m_journalModel = nullptr;
    CActivityMonitor *m_activity = nullptr;
    CGuiEventPlayer *m_player = nullptr;
    QTimer m_saveTimer;
    QString m_serverDescription;
};

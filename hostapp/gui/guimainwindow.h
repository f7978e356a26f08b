#pragma once

#include <QMainWindow>

class CGuiChatPane;
class CGuiSession;
class QLabel;

namespace Ui {
class CGuiMainWindow;
}

// The stand-in desktop host as a window: the plug-in's page as the host embeds it, beside
// the chat pane of the simulated platform and the journal of what the plug-in did.
class CGuiMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit CGuiMainWindow(CGuiSession *session, QWidget *parent = nullptr);
    // Hands the plug-in's page back before the window goes: the plug-in deletes it itself.
    ~CGuiMainWindow() override;

    CGuiChatPane *ChatPane() const { return m_chatPane; }
    QWidget *PluginPage() const { return m_pluginPage; }
    QWidget *JournalPane() const;

    void ShowNote(const QString &text);

private:
    void refreshJournalCount();

    Ui::CGuiMainWindow *m_ui;
    CGuiSession *m_session;
    CGuiChatPane *m_chatPane = nullptr;
    QWidget *m_pluginPage = nullptr;
    QLabel *m_statusAccount = nullptr;
    QLabel *m_statusServer = nullptr;
    QLabel *m_statusData = nullptr;
};

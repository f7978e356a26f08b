#pragma once

#include "hostapp/gui/guichatentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

class CActionJournal;
class CSimPlatform;
class QKaRecvMsg;

// What the chat pane shows of each room, kept as the platform reports it: every received
// message, what the account sent, joins and removals. Written to a file of the data folder
// so the transcript survives a restart.
class CGuiChatLog : public QObject
{
    Q_OBJECT
public:
    CGuiChatLog(CSimPlatform *platform, CActionJournal *journal, const QString &file, QObject *parent = nullptr);
    ~CGuiChatLog() override;

    // Reads the file; false (and the file moved aside) when it is damaged.
    bool Load(QString *error);
    bool Save(QString *error = nullptr) const;

    QList<GuiChatEntry> Entries(const QString &roomId) const { return m_entries.value(roomId); }
    int Count(const QString &roomId) const { return m_entries.value(roomId).size(); }
    // Adds a line the host itself writes (e.g. a refused post) and saves soon.
    void Append(const GuiChatEntry &entry);

signals:
    void SgnEntryAdded(const QString &roomId);
    // Rooms or their members changed (join, leave, removal, new room).
    void SgnRoomsChanged(const QString &roomId);

private:
    void onMessage(const QKaRecvMsg &msg);
    void onJournal(const QString &op);
    void onIncrease(const QString &roomId, const QSet<QString> &ids);
    void onDecrease(const QString &roomId, const QSet<QString> &ids);
    void onNewRoom(const QString &roomId);
    void rememberNames(const QString &roomId);
    bool removedByAccount(const QString &roomId, const QString &memberId) const;
    void saveSoon();

    CSimPlatform *m_platform;
    CActionJournal *m_journal;
    const QString m_file;
    QHash<QString, QList<GuiChatEntry>> m_entries;
    // Per room, how many of the account's sent messages are already in the log.
    QHash<QString, int> m_sentSeen;
    // Names of members as last seen, so a removed member keeps a name in the notice.
    QHash<QString, QHash<QString, QString>> m_names;
    QTimer m_saveTimer;
};

#pragma once

#include "hostapp/gui/guichatentry.h"

#include <QAbstractListModel>
#include <QList>

class CGuiChatLog;

// The transcript of the room chosen in the chat pane, following the chat log as it grows.
class CGuiTranscriptModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, SenderIdRole, SenderNameRole, DetailRole, FileRole, OwnRole, TimeRole };

    explicit CGuiTranscriptModel(CGuiChatLog *log, QObject *parent = nullptr);

    void SetRoom(const QString &roomId);
    QString RoomId() const { return m_roomId; }
    GuiChatEntry Entry(int row) const { return m_entries.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void onEntryAdded(const QString &roomId);

    CGuiChatLog *m_log;
    QString m_roomId;
    QList<GuiChatEntry> m_entries;
};

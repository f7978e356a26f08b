/*
 * Presents one room's chat entries as a list model: SetRoom takes a fresh copy of that room's
 * entries from the chat log under a model reset, and each entry-added signal for the same room
 * appends the new tail as inserted rows.
 */
#include "hostapp/gui/guitranscriptmodel.h"

#include "hostapp/gui/guichatlog.h"

#include <QDateTime>

CGuiTranscriptModel::CGuiTranscriptModel(CGuiChatLog *log, QObject *parent)
    : QAbstractListModel(parent)
    , m_log(log)
{
    connect(log, &CGuiChatLog::SgnEntryAdded, this, &CGuiTranscriptModel::onEntryAdded);
}

void CGuiTranscriptModel::SetRoom(const QString &roomId)
{
    beginResetModel();
    m_roomId = roomId;
    m_entries = m_log->Entries(roomId);
    endResetModel();
}

// Only rows past the current copy are reported. With 3 rows held and 5 in the log, rows 3 to 4 are
// inserted. A log no longer than the copy changes nothing.
void CGuiTranscriptModel::onEntryAdded(const QString &roomId)
{
    if (roomId != m_roomId)
        return;
    const QList<GuiChatEntry> all = m_log->Entries(roomId);
    if (all.size() <= m_entries.size())
        return;
    beginInsertRows(QModelIndex(), m_entries.size(), all.size() - 1);
    m_entries = all;
    endInsertRows();
}

int CGuiTranscriptModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant CGuiTranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const GuiChatEntry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.text;
    case Qt::ToolTipRole:
        // The tooltip pairs the entry's time, shown in the local time zone, with the sender id.
        return QStringLiteral("%1  %2").arg(QDateTime::fromMSecsSinceEpoch(e.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                             e.senderId);
    case KindRole:
        return static_cast<int>(e.kind);
    case SenderIdRole:
        return e.senderId;
    case SenderNameRole:
        return e.senderName;
    case DetailRole:
        return e.detail;
    case FileRole:
        return e.file;
    case OwnRole:
        return e.own;
    case TimeRole:
        return e.time;
    default:
        return QVariant();
    }
}

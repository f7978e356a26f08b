#pragma once

#include <QHash>
#include <QMultiMap>
#include <QString>

// Recent messages of a room for the consecutive-message rule: who sent what when. Every
// message is kept, however many share a millisecond. Not thread-safe: the room guards it.
class CConsecutiveMsgWindow
{
public:
    // Drops the entries more than windowMs before timeMs (exactly windowMs stays), adds the
    // message, and returns true when the sender now has at least msgCount entries (msgCount
    // of 1 or more); the sender's entries are then dropped, so counting starts again.
    bool Add(qint64 timeMs, const QString &sender, qint64 windowMs, int msgCount);

    int Size() const { return int(m_entries.size()); }
    int CountOf(const QString &sender) const { return m_counts.value(sender); }
    void Clear();

private:
    void removeSender(const QString &sender);

    QMultiMap<qint64, QString> m_entries; // time (ms) -> sender
    QHash<QString, int> m_counts;         // sender -> entries in the window
};

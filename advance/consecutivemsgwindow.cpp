/*
 * Keeps a sliding window of one room's message times, with a per-sender tally kept in step with
 * the entries, so that each Add only expires the front and looks up one count.
 */
#include "advance/consecutivemsgwindow.h"

bool CConsecutiveMsgWindow::Add(qint64 timeMs, const QString &sender, qint64 windowMs, int msgCount)
{
    const qint64 oldest = timeMs - windowMs;
    // Only keys strictly below oldest go, so an entry exactly windowMs old stays. Each dropped
    // entry lowers its sender's tally, which is erased at zero.
    while (!m_entries.isEmpty() && m_entries.firstKey() < oldest) {
        const auto first = m_entries.begin();
        auto count = m_counts.find(first.value());
        if (count != m_counts.end() && --count.value() <= 0)
            m_counts.erase(count);
        m_entries.erase(first);
    }
    m_entries.insert(timeMs, sender);
    const int count = ++m_counts[sender];
    // With msgCount 3, the third message from one sender in the window returns true. With msgCount
    // 0, the message is recorded but never triggers.
    if (msgCount < 1 || count < msgCount)
        return false;
    removeSender(sender);
    return true;
}

void CConsecutiveMsgWindow::Clear()
{
    m_entries.clear();
    m_counts.clear();
}

void CConsecutiveMsgWindow::removeSender(const QString &sender)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.value() == sender)
            it = m_entries.erase(it);
        else
            ++it;
    }
    m_counts.remove(sender);
}

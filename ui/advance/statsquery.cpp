/*
 * Holds the statistics page's current question: plan, local day range and time zone. While active,
 * it sends the question through the sender whenever a choice changes and keeps the serial the
 * sender returns. OnReply and OnFailed pass on only the answer carrying that serial, then reset it
 * to 0, so answers to superseded questions are dropped. Stored records trigger a new question
 * through a single-shot timer.
 */
#include "ui/advance/statsquery.h"

#include <QDateTime>
#include <QTimer>

CStatsQuery::CStatsQuery(QObject *parent)
    : QObject(parent)
    , m_storedTimer(new QTimer(this))
{
    m_storedTimer->setSingleShot(true);
    m_storedTimer->setInterval(StoredReloadMs);
    connect(m_storedTimer, &QTimer::timeout, this, &CStatsQuery::Reload);
}

QDate CStatsQuery::Today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void CStatsQuery::SetPlan(int planId)
{
    // A negative plan id becomes 0.
    m_planId = qMax(0, planId);
    ask();
}

void CStatsQuery::SetRange(Range range)
{
    m_range = range;
    // Switching to custom dates before any were set starts with the seven days ending today.
    if (range == CustomDates && !m_begin.isValid()) {
        m_end = Today();
        m_begin = m_end.addDays(-6);
    }
    ask();
}

void CStatsQuery::SetCustomDates(const QDate &begin, const QDate &end)
{
    m_range = CustomDates;
    m_begin = qMin(begin, end);
    m_end = qMax(begin, end);
    ask();
}

void CStatsQuery::SetActive(bool active)
{
    m_active = active;
    if (active)
        ask();
    else
        m_storedTimer->stop();
}

void CStatsQuery::Reload()
{
    ask();
}

void CStatsQuery::OnRecordStored()
{
    // The first of a burst waits its second too: the figures follow the burst, not each record.
    if (m_active && !m_storedTimer->isActive())
        m_storedTimer->start();
}

void CStatsQuery::Clear()
{
    m_storedTimer->stop();
    m_serial = 0;
    m_planId = 0;
}

QDate CStatsQuery::BeginDate() const
{
    // For Last7Days the begin date is today plus 1-7, six days back, so the range covers seven
    // days including today.
    return m_range == CustomDates ? m_begin : Today().addDays(1 - int(m_range));
}

QDate CStatsQuery::EndDate() const
{
    return m_range == CustomDates ? m_end : Today();
}

StatsQuery CStatsQuery::Question() const
{
    StatsQuery q;
    q.planId = m_planId;
    q.beginDate = BeginDate();
    q.endDate = EndDate();
    // offsetFromUtc is in seconds, so e.g. 28800 becomes 480 minutes.
    q.tzMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    return q;
}

void CStatsQuery::ask()
{
    if (!m_active || !m_sender)
        return;
    // A pending stored-record reload is dropped, because this question already covers those
    // records.
    m_storedTimer->stop();
    m_asked = Question();
    emit SgnRequest(m_asked);
    // The new serial replaces the old one, so an answer to an earlier question no longer matches.
    m_serial = m_sender(m_asked);
}

void CStatsQuery::OnReply(int serial, const StatsReport &report)
{
    // Serial 0 means nothing is waiting, so an answer carrying 0 is never taken.
    if (serial == 0 || serial != m_serial)
        return;
    m_serial = 0;
    emit SgnReportArrived(m_asked, report);
}

void CStatsQuery::OnFailed(int serial, const QString &message)
{
    if (serial == 0 || serial != m_serial)
        return;
    m_serial = 0;
    emit SgnFailed(message);
}

#pragma once

#include "model/statsreport.h"

#include <QDate>
#include <QObject>

#include <functional>

class QTimer;

// What the statistics page asks for: the plan (or all plans), the range of local days and the
// local time zone, and the serial that tells the answer to the latest question from older ones.
// Knows no widget and no manager: a question leaves through the sender, which returns the serial
// its answer will carry. GUI thread.
class CStatsQuery : public QObject
{
    Q_OBJECT
public:
    enum Range { Last7Days = 7, Last30Days = 30, Last90Days = 90, CustomDates = 0 };
    // Stored violations ask again at most this often.
    static constexpr int StoredReloadMs = 1000;

    using Sender = std::function<int(const StatsQuery &query)>;

    explicit CStatsQuery(QObject *parent = nullptr);

    void SetSender(Sender sender) { m_sender = std::move(sender); }
    // Today's date for the ranges; the local date unless set (tests fix it).
    void SetToday(const QDate &today) { m_today = today; }
    QDate Today() const;

    // Each choice asks at once when the query is active.
    void SetPlan(int planId);
    void SetRange(Range range);
    // Also switches to CustomDates; a begin after the end is swapped.
    void SetCustomDates(const QDate &begin, const QDate &end);
    // Questions go only while active (the page is shown); activating asks.
    void SetActive(bool active);
    // The same question again.
    void Reload();
    // A violation was stored: asked again, at most once per StoredReloadMs.
    void OnRecordStored();
    // Forget what was asked and drop answers on their way; the plan goes back to all plans.
    void Clear();

    // The manager's answers; only the one to the latest question is taken.
    void OnReply(int serial, const StatsReport &report);
    void OnFailed(int serial, const QString &message);

    int PlanId() const { return m_planId; }
    Range CurrentRange() const { return m_range; }
    QDate BeginDate() const;
    QDate EndDate() const;
    bool IsActive() const { return m_active; }
    bool IsWaiting() const { return m_serial != 0; }
    // The question as it would leave now.
    StatsQuery Question() const;

signals:
    void SgnRequest(const StatsQuery &query);
    // The answer to the latest question, with the question it answers.
    void SgnReportArrived(const StatsQuery &query, const StatsReport &report);
    void SgnFailed(const QString &message);

private:
    void ask();

    Sender m_sender;
    QDate m_today;
    int m_planId = 0;
    Range m_range = Last7Days;
    QDate m_begin;
    QDate m_end;
    bool m_active = false;
    int m_serial = 0; // of the question waiting for its answer; 0: none
    StatsQuery m_asked;
    QTimer *m_storedTimer;
};

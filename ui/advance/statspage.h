#pragma once

#include "model/statsreport.h"

#include <QMap>
#include <QString>
#include <QWidget>

class CBgTipLabel;
class CStatsPlot;
class CStatsQuery;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The statistics page of advanced mode: for one plan or all, over the last 7, 30 or 90 days or
// chosen dates, the summary figures, violations per day by reason, removals against warnings,
// violations by room, the members with most violations (a click opens their records) and a trial
// plan's would-have figures, with a CSV export of what it shows. A failed query keeps what was
// shown; a plan deleted meanwhile falls back to all plans. Data only through the manager. GUI
// thread.
class CStatsPage : public QWidget
{
    Q_OBJECT
public:
    explicit CStatsPage(QWidget *parent = nullptr);
    ~CStatsPage() override;

    // Wires the manager that is current (again after a release), once.
    void ConnectManager();
    // Shows the plan's figures (0: all plans) and asks for them.
    void Open(int planId);
    // Stops asking; what is shown stays until the next opening.
    void Close();
    // The account left: nothing shown, nothing asked, all plans.
    void Clear();
    // Writes the figures shown as CSV; false (and a tip) when the file cannot be written.
    bool ExportTo(const QString &path);

signals:
    void SgnBack();
    // A member of the top list was clicked: their records in that room (planId 0: all plans).
    void SgnOpenMemberRecords(int planId, const QString &roomId, const QString &memberId);

private:
    friend class CStatsPageProbe;

    void buildHeader();
    void buildSummary();
    void buildCharts();
    QFrame *card(const QString &name, const QString &title, QWidget *body);
    void fillPlans();
    void onPlanPicked();
    void onRangePicked();
    void onDatesEdited();
    void showDates();
    void onReport(const StatsQuery &query, const StatsReport &report);
    void showSummary(const StatsReport &report);
    void showCharts();
    void showMembers();
    void onMemberClicked(int row);
    void exportShown();
    QString roomName(const QString &roomId) const;
    QString memberName(const StatsReport::Member &member) const;
    QString planName(int planId) const;

    CStatsQuery *m_query;
    StatsQuery m_shownQuery;
    StatsReport m_report;
    bool m_hasReport = false;

    QPushButton *m_back;
    QComboBox *m_plan;
    QComboBox *m_range;
    QDateEdit *m_begin;
    QLabel *m_dateTo;
    QDateEdit *m_end;
    QPushButton *m_export;
    QMap<int, QLabel *> m_figures; // StatsTexts::Figure -> value label
    QStackedWidget *m_body;
    QWidget *m_charts;
    QWidget *m_empty;
    CBgTipLabel *m_emptyTip;
    CStatsPlot *m_days;
    CStatsPlot *m_outcomes;
    CStatsPlot *m_rooms;
    CStatsPlot *m_trialDays;
    CStatsPlot *m_trialReasons;
    QFrame *m_trialCard = nullptr;
    QTableWidget *m_members;
};

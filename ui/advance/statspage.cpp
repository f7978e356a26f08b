/*
 * Builds and drives the statistics page: a header of plan, range and date pickers, a row of
 * summary figures, and a stacked body that shows either a grid of chart cards or an empty tip. The
 * pickers feed a CStatsQuery, which sends its queries through the chat-room manager and emits
 * SgnReportArrived. onReport stores that query and report as what is shown, and the summary,
 * charts, member table, member clicks and CSV export all read those stored copies rather than the
 * pickers. ConnectManager is needed for manager replies to reach the query, Open and Close switch
 * the query on and off, and the plan list is rebuilt from the manager whenever plans change.
 */
#include "ui/advance/statspage.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/filtercombolook.h"
#include "ui/advance/statscsv.h"
#include "ui/advance/statsplot.h"
#include "ui/advance/statsquery.h"
#include "ui/advance/statstexts.h"
#include "ui/advance/uiresources.h"

#include "host/qkabasic.h"
#include "host/widgets/bgtiplabel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using StatsTexts::Figure;

// Rooms past the ten with most violations are summed into one extra bar in showCharts.
const int kRoomsShown = 10;
const int kChartHeight = 260;
const int kTrialChartHeight = 170;
// Also sets the member table's fixed height in buildCharts, together with the 36px header height
// from the stylesheet.
const int kMemberRowHeight = 32;

// Used only inside object names; figureName indexes this array by the Figure's integer value, so
// its order has to follow the enum's order.
const char *const kFigureNames[] = {"Total", "Removed", "Warned", "Recorded", "Failed", "Trial", "Mistaken"};

QString figureName(Figure figure)
{
    return QString::fromLatin1(kFigureNames[int(figure)]);
}

// Most selectors match object names or the dynamic properties (statsCard, statsValue,
// statsCaption, statsCardTitle, statsCardHint) set below, so renaming an object or property in
// code silently drops its style.
const QString kLook = QStringLiteral(
    "CStatsPage { background: #F7F8FA; }"
    "#widgetStatsTitle { background: #FFFFFF; border-bottom: 1px solid #E5E5E5; }"
    "#labelStatsTitle { font-size: 16px; font-weight: bold; color: #1A1A1A; }"
    "#labelStatsDateTo { color: #666666; }"
    "#widgetStatsSummary, QFrame[statsCard=\"true\"] { background: #FFFFFF; border: 1px solid #EBEDF0;"
    " border-radius: 4px; }"
    "QLabel[statsValue=\"true\"] { font-size: 22px; font-weight: bold; color: #1A1A1A; border: none; }"
    "QLabel[statsCaption=\"true\"] { font-size: 12px; color: #999999; border: none; }"
    "QLabel[statsCardTitle=\"true\"] { font-size: 14px; font-weight: bold; color: #1A1A1A; border: none; }"
    "QLabel[statsCardHint=\"true\"] { font-size: 12px; color: #999999; border: none; }"
    "#scrollStatsCharts, #widgetStatsCharts { background: #F7F8FA; border: none; }"
    "QDateEdit { border: 1px solid #E5E5E5; border-radius: 2px; padding: 4px 8px; background: #FFFFFF; }"
    "QDateEdit::drop-down { border: none; width: 24px; }"
    "QDateEdit::down-arrow { image: url(:/DODadoVuriduDuruve/Res/Imgs/drop_down.png); }"
    "#tableStatsMembers { border: none; gridline-color: #FFFFFF; }"
    "#tableStatsMembers QHeaderView::section { background: #F7F8FA; border: none; color: #666666;"
    " padding-left: 8px; height: 36px; }"
    "#pbtnStatsExport { background: #0A5AE2; border: none; color: #FFFFFF; }"
    "#pbtnStatsExport:hover { background: #2B72EC; }"
    "#pbtnStatsExport:disabled { background: #9DBDF3; }");

} // namespace

CStatsPage::CStatsPage(QWidget *parent)
    : QWidget(parent)
    , m_query(new CStatsQuery(this))
{
    InitUiAdvanceResources();
    setObjectName(QStringLiteral("statsPage"));
    // Without this attribute a plain QWidget subclass does not paint the stylesheet's background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kLook);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each build step appends to the vertical layout made just above, so this order is the
    // top-to-bottom order on screen, and the layout must exist before any of them runs.
    buildHeader();
    buildSummary();
    buildCharts();

    // The query only knows this callback, so it can be used without the manager; the manager
    // singleton is looked up on each send.
    m_query->SetSender([](const StatsQuery &query) { return CAdvanceChatRoomMgr::Instance()->QueryStats(query); });
    connect(m_query, &CStatsQuery::SgnReportArrived, this, &CStatsPage::onReport);
    // Syncs the date edits with the query's starting range and hides them unless that range is
    // custom.
    showDates();
}

CStatsPage::~CStatsPage() = default;

void CStatsPage::buildHeader()
{
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("widgetStatsTitle"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setFixedHeight(56);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);

    m_back = new QPushButton(QStringLiteral("返回"), title);
    m_back->setObjectName(QStringLiteral("pbtnStatsBack"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFixedHeight(32);
    auto *name = new QLabel(QStringLiteral("数据统计"), title);
    name->setObjectName(QStringLiteral("labelStatsTitle"));

    m_plan = new QComboBox(title);
    m_plan->setObjectName(QStringLiteral("comboStatsPlan"));
    m_plan->setFixedHeight(32);
    m_plan->setMinimumWidth(150);
    m_range = new QComboBox(title);
    m_range->setObjectName(QStringLiteral("comboStatsRange"));
    m_range->setFixedHeight(32);
    m_range->setMinimumWidth(110);
    // Each item's data is the CStatsQuery::Range as an int; onRangePicked converts it back.
    m_range->addItem(QStringLiteral("近7天"), int(CStatsQuery::Last7Days));
    m_range->addItem(QStringLiteral("近30天"), int(CStatsQuery::Last30Days));
    m_range->addItem(QStringLiteral("近90天"), int(CStatsQuery::Last90Days));
    m_range->addItem(QStringLiteral("自定义"), int(CStatsQuery::CustomDates));
    FilterComboLook::Apply(m_plan, 260);
    FilterComboLook::Apply(m_range, 200);

    auto makeDate = [title](const QString &objectName) {
        auto *edit = new QDateEdit(title);
        edit->setObjectName(objectName);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setFixedSize(130, 32);
        return edit;
    };
    m_begin = makeDate(QStringLiteral("dateStatsBegin"));
    m_dateTo = new QLabel(QStringLiteral("至"), title);
    m_dateTo->setObjectName(QStringLiteral("labelStatsDateTo"));
    m_end = makeDate(QStringLiteral("dateStatsEnd"));

    m_export = new QPushButton(QStringLiteral("导出"), title);
    m_export->setObjectName(QStringLiteral("pbtnStatsExport"));
    m_export->setCursor(Qt::PointingHandCursor);
    m_export->setFixedHeight(32);
    m_export->setMinimumWidth(72);
    // Stays disabled until onReport receives a first report; Clear disables it again.
    m_export->setEnabled(false);

    row->addWidget(m_back);
    row->addSpacing(4);
    row->addWidget(name);
    row->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(m_plan), static_cast<QWidget *>(m_range), static_cast<QWidget *>(m_begin),
                       static_cast<QWidget *>(m_dateTo), static_cast<QWidget *>(m_end)})
        row->addWidget(w);
    row->addSpacing(8);
    row->addWidget(m_export);
    // layout() is the QVBoxLayout made in the constructor, which is why this cast holds.
    static_cast<QVBoxLayout *>(layout())->addWidget(title);

    // Close runs before SgnBack so the query stops asking before the page is left.
    connect(m_back, &QPushButton::clicked, this, [this] {
        Close();
        emit SgnBack();
    });
    // QOverload picks the int overload of currentIndexChanged, which Qt 5 overloads with a QString
    // one.
    connect(m_plan, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsPage::onPlanPicked);
    connect(m_range, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsPage::onRangePicked);
    // showDates blocks both edits while it writes them, so only user edits reach onDatesEdited and
    // there is no loop back into the query.
    connect(m_begin, &QDateEdit::dateChanged, this, &CStatsPage::onDatesEdited);
    connect(m_end, &QDateEdit::dateChanged, this, &CStatsPage::onDatesEdited);
    connect(m_export, &QPushButton::clicked, this, &CStatsPage::exportShown);
}

void CStatsPage::buildSummary()
{
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("widgetStatsSummaryHolder"));
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(16, 12, 16, 0);
    auto *summary = new QWidget(holder);
    summary->setObjectName(QStringLiteral("widgetStatsSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(summary);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    // One cell per figure in StatsTexts::Figures order; each value label is stored in m_figures
    // under int(figure), which showSummary later looks up.
    const QList<Figure> figures = StatsTexts::Figures();
    for (int i = 0; i < figures.size(); ++i) {
        const Figure figure = figures.at(i);
        auto *cell = new QWidget(summary);
        cell->setObjectName(QStringLiteral("widgetStats%1").arg(figureName(figure)));
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *value = new QLabel(QStringLiteral("0"), cell);
        value->setObjectName(QStringLiteral("labelStatsValue%1").arg(figureName(figure)));
        value->setProperty("statsValue", true);
        value->setAlignment(Qt::AlignCenter);
        // Total keeps the stylesheet's dark colour; every other figure is coloured like its series
        // in the charts.
        if (figure != StatsTexts::Total)
            value->setStyleSheet(QStringLiteral("color: %1;").arg(StatsTexts::FigureColor(figure).name()));
        auto *caption = new QLabel(StatsTexts::FigureText(figure), cell);
        caption->setObjectName(QStringLiteral("labelStatsCaption%1").arg(figureName(figure)));
        caption->setProperty("statsCaption", true);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        column->addWidget(caption);
        row->addWidget(cell, 1);
        m_figures.insert(int(figure), value);
    }
    outer->addWidget(summary);
    static_cast<QVBoxLayout *>(layout())->addWidget(holder);
}

// The frame is created without a parent and is reparented when the grid adds it; the trailing
// stretch keeps title and body at the top of a taller card.
QFrame *CStatsPage::card(const QString &name, const QString &title, QWidget *body)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("statsCard", true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *label = new QLabel(title, frame);
    label->setObjectName(name + QStringLiteral("Title"));
    label->setProperty("statsCardTitle", true);
    column->addWidget(label);
    column->addWidget(body);
    column->addStretch(1);
    return frame;
}

void CStatsPage::buildCharts()
{
    // The scroll area is added first and so is index 0, which onReport relies on; the empty page
    // is index 1.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("stackStatsBody"));
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);

    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("scrollStatsCharts"));
    // Resizable with the horizontal bar off, so the grid always follows the viewport's width and
    // only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No parent here; setWidget below takes ownership.
    m_charts = new QWidget;
    m_charts->setObjectName(QStringLiteral("widgetStatsCharts"));
    auto *grid = new QGridLayout(m_charts);
    grid->setContentsMargins(16, 12, 16, 16);
    grid->setSpacing(12);

    auto plot = [](const QString &name, Qt::Orientation orientation, int height) {
        auto *p = new CStatsPlot(orientation);
        p->setObjectName(name);
        p->setFixedHeight(height);
        return p;
    };
    m_days = plot(QStringLiteral("plotStatsDays"), Qt::Vertical, kChartHeight);
    m_outcomes = plot(QStringLiteral("plotStatsOutcomes"), Qt::Vertical, kChartHeight);
    m_rooms = plot(QStringLiteral("plotStatsRooms"), Qt::Horizontal, kChartHeight);
    m_trialDays = plot(QStringLiteral("plotStatsTrialDays"), Qt::Vertical, kTrialChartHeight);
    m_trialReasons = plot(QStringLiteral("plotStatsTrialReasons"), Qt::Horizontal, kTrialChartHeight);

    // Four columns: rank, member, room and violation count.
    m_members = new QTableWidget(0, 4);
    m_members->setObjectName(QStringLiteral("tableStatsMembers"));
    m_members->setHorizontalHeaderLabels(
        {QStringLiteral("排名"), QStringLiteral("成员"), QStringLiteral("所在群"), QStringLiteral("违规次数")});
    m_members->verticalHeader()->hide();
    m_members->verticalHeader()->setDefaultSectionSize(kMemberRowHeight);
    m_members->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // All columns stretch, then the rank and count columns are fixed at 56 and 80 px, so only
    // member and room share spare width.
    m_members->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_members->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_members->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    m_members->setColumnWidth(0, 56);
    m_members->setColumnWidth(3, 80);
    m_members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_members->setSelectionMode(QAbstractItemView::NoSelection);
    m_members->setFocusPolicy(Qt::NoFocus);
    m_members->setShowGrid(false);
    // The pointer cursor and tracking mark every cell as clickable, since a click on any column of
    // a row opens that member's records.
    m_members->setMouseTracking(true);
    m_members->viewport()->setCursor(Qt::PointingHandCursor);
    m_members->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_members->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header plus ten rows plus a frame: 36 + 10 × 32 + 2 = 358 px, so up to ten members fit with
    // both scroll bars off.
    m_members->setFixedHeight(36 + 10 * kMemberRowHeight + 2);
    // The column is ignored; the row alone picks the member.
    connect(m_members, &QTableWidget::cellClicked, this, [this](int row, int) { onMemberClicked(row); });

    auto *trialBody = new QWidget;
    trialBody->setObjectName(QStringLiteral("widgetStatsTrial"));
    auto *trialColumn = new QVBoxLayout(trialBody);
    trialColumn->setContentsMargins(0, 0, 0, 0);
    trialColumn->setSpacing(8);
    auto *hint = new QLabel(QStringLiteral("试运行方案只记录违规、不处罚，以下为其若正式运行将处理的次数"), trialBody);
    hint->setObjectName(QStringLiteral("labelStatsTrialHint"));
    hint->setProperty("statsCardHint", true);
    hint->setWordWrap(true);
    trialColumn->addWidget(hint);
    trialColumn->addWidget(m_trialDays);
    trialColumn->addWidget(m_trialReasons);
    trialColumn->addStretch(1);

    // The daily chart spans both columns of row 0; outcomes and rooms share row 1, members and the
    // trial card row 2, and row 3's stretch takes any spare height.
    grid->addWidget(card(QStringLiteral("frameStatsDays"), QStringLiteral("每日违规（按原因）"), m_days), 0, 0, 1, 2);
    grid->addWidget(card(QStringLiteral("frameStatsOutcomes"), QStringLiteral("踢出与警告"), m_outcomes), 1, 0);
    grid->addWidget(card(QStringLiteral("frameStatsRooms"), QStringLiteral("各群违规"), m_rooms), 1, 1);
    grid->addWidget(card(QStringLiteral("frameStatsMembers"), QStringLiteral("违规最多的成员"), m_members), 2, 0);
    // Kept as a member so showCharts can hide the whole card when the report has no trial
    // outcomes.
    m_trialCard = card(QStringLiteral("frameStatsTrial"), QStringLiteral("试运行方案（未执行处罚）"), trialBody);
    grid->addWidget(m_trialCard, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    scroll->setWidget(m_charts);
    m_body->addWidget(scroll);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("pageStatsEmpty"));
    m_emptyTip = new CBgTipLabel(m_empty);
    m_emptyTip->setObjectName(QStringLiteral("labelStatsEmpty"));
    m_emptyTip->SetTip(UiAdvance::kImageFolder + QStringLiteral("empty.png"), QStringLiteral("暂无统计数据"));
    m_body->addWidget(m_empty);
    // The page starts on the empty tip until a non-empty report arrives.
    m_body->setCurrentWidget(m_empty);
}

// Qt::UniqueConnection makes repeated calls against the same manager instance add no duplicate
// connections, so this may be called whenever the manager may have changed.
void CStatsPage::ConnectManager()
{
    CAdvanceChatRoomMgr *m = CAdvanceChatRoomMgr::Instance();
    const auto unique = Qt::UniqueConnection;
    // Replies and failures go to the query, which alone decides when to emit SgnReportArrived.
    connect(m, &CAdvanceChatRoomMgr::SgnStatsReply, m_query, &CStatsQuery::OnReply, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnStatsFailed, m_query, &CStatsQuery::OnFailed, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnViolationRecordStored, m_query, &CStatsQuery::OnRecordStored, unique);
    // Plans come, go and are renamed: the choice follows, a plan gone falls back to all plans.
    connect(m, &CAdvanceChatRoomMgr::SgnGetPlansFinished, this, &CStatsPage::fillPlans, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnAddPlanSucceed, this, &CStatsPage::fillPlans, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnDeletePlanSucceed, this, &CStatsPage::fillPlans, unique);
    connect(m, &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed, this, &CStatsPage::fillPlans, unique);
}

void CStatsPage::Open(int planId)
{
    // The plan list is rebuilt first so that planId can be found in it; an id not in the list
    // gives findData -1 and qMax turns that into index 0, all plans.
    fillPlans();
    {
        // Blocked so onPlanPicked does not fire here; the query gets the plan once, just below,
        // before it is activated.
        const QSignalBlocker block(m_plan);
        m_plan->setCurrentIndex(qMax(0, m_plan->findData(planId)));
    }
    m_query->SetPlan(m_plan->currentData().toInt());
    m_query->SetActive(true);
}

void CStatsPage::Close()
{
    m_query->SetActive(false);
}

void CStatsPage::Clear()
{
    m_query->SetActive(false);
    m_query->Clear();
    m_hasReport = false;
    // Resetting to a default report makes the summary show that empty report's figures.
    m_report = StatsReport();
    m_shownQuery = StatsQuery();
    showSummary(m_report);
    for (CStatsPlot *plot : {m_days, m_outcomes, m_rooms, m_trialDays, m_trialReasons})
        plot->ClearChart();
    m_members->setRowCount(0);
    m_body->setCurrentWidget(m_empty);
    m_export->setEnabled(false);
    // The blocker lasts to the end of the function, so clearing the combo does not reach
    // onPlanPicked with no current item.
    const QSignalBlocker block(m_plan);
    m_plan->clear();
}

void CStatsPage::fillPlans()
{
    // The choice is read from the query, not the combo, because the combo is cleared and refilled
    // below.
    const int chosen = m_query->PlanId();
    QList<CPlanViolationCfg> plans = CAdvanceChatRoomMgr::Instance()->GetAllPlans().values();
    // Sorted by plan id so the combo's order does not depend on the order the manager's container
    // returns its plans in.
    std::sort(plans.begin(), plans.end(), [](const CPlanViolationCfg &a, const CPlanViolationCfg &b) {
        return a.GetPlanId() < b.GetPlanId();
    });
    {
        const QSignalBlocker block(m_plan);
        m_plan->clear();
        // Data 0 stands for all plans, the same value planName and the query use.
        m_plan->addItem(QStringLiteral("全部方案"), 0);
        for (const CPlanViolationCfg &plan : qAsConst(plans))
            m_plan->addItem(plan.GetPlanName(), plan.GetPlanId());
        m_plan->setCurrentIndex(qMax(0, m_plan->findData(chosen)));
    }
    // When the chosen plan is gone, for example plan 5 deleted, findData gives -1, index 0 holds
    // data 0, 0 differs from 5, so the query falls back to all plans.
    if (m_plan->currentData().toInt() != chosen)
        m_query->SetPlan(0);
}

void CStatsPage::onPlanPicked()
{
    m_query->SetPlan(m_plan->currentData().toInt());
}

void CStatsPage::onRangePicked()
{
    const auto range = CStatsQuery::Range(m_range->currentData().toInt());
    // Switching to custom starts from the dates the query already holds, so the span shown does
    // not jump; other ranges are computed by the query.
    if (range == CStatsQuery::CustomDates)
        m_query->SetCustomDates(m_query->BeginDate(), m_query->EndDate());
    else
        m_query->SetRange(range);
    // Shows or hides the date edits for the new range and writes the query's dates into them.
    showDates();
}

void CStatsPage::onDatesEdited()
{
    // Both edits are read together so the query always gets a full span.
    m_query->SetCustomDates(m_begin->date(), m_end->date());
    showDates();
}

void CStatsPage::showDates()
{
    const bool custom = m_query->CurrentRange() == CStatsQuery::CustomDates;
    // Blocked so writing the dates here does not re-enter onDatesEdited.
    const QSignalBlocker blockBegin(m_begin);
    const QSignalBlocker blockEnd(m_end);
    // Capped at the query's today so no future date can be picked.
    m_begin->setMaximumDate(m_query->Today());
    m_end->setMaximumDate(m_query->Today());
    m_begin->setDate(m_query->BeginDate());
    m_end->setDate(m_query->EndDate());
    for (QWidget *w : {static_cast<QWidget *>(m_begin), static_cast<QWidget *>(m_dateTo),
                       static_cast<QWidget *>(m_end)})
        w->setVisible(custom);
}

void CStatsPage::onReport(const StatsQuery &query, const StatsReport &report)
{
    // The query is stored with its report because charts, member clicks and export must describe
    // this report even after the pickers change.
    m_shownQuery = query;
    m_report = report;
    m_hasReport = true;
    // Export is enabled even for an empty report, which still has a query and zero figures.
    m_export->setEnabled(true);
    showSummary(report);
    // On an empty report the charts and member table are left as they were, hidden behind the
    // empty page.
    if (report.IsEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    // Index 0 is the chart scroll area added first in buildCharts.
    m_body->setCurrentIndex(0);
    showCharts();
    showMembers();
}

void CStatsPage::showSummary(const StatsReport &report)
{
    // Every figure from StatsTexts::Figures must have a label in m_figures, which buildSummary
    // guarantees by using the same list.
    for (Figure figure : StatsTexts::Figures())
        m_figures.value(int(figure))->setText(QString::number(StatsTexts::FigureValue(report, figure)));
}

void CStatsPage::showCharts()
{
    // One label per date of the shown span, formatted as month-day.
    const QList<QDate> dates = StatsTexts::RangeDays(m_shownQuery.beginDate, m_shownQuery.endDate, m_report);
    QStringList dayLabels;
    for (const QDate &date : dates)
        dayLabels << date.toString(QStringLiteral("MM-dd"));
    QList<StatsReport::Day> days;
    QList<int> codes;
    for (const QDate &date : dates) {
        // Reasons are folded per day, and every day's codes are gathered (repeats included) so
        // ReasonOrder sees all reasons of the span.
        days << StatsTexts::DayOf(m_report, date);
        days.last().byReason = StatsTexts::FoldReasons(days.last().byReason);
        codes += days.last().byReason.keys();
    }

    QList<CStatsPlot::Series> reasons;
    // One stacked series per reason with one value per day; a day without that reason gets 0 from
    // QMap::value.
    for (int code : StatsTexts::ReasonOrder(codes)) {
        CStatsPlot::Series series{StatsTexts::ReasonText(code), StatsTexts::ReasonColor(code), {}};
        for (const StatsReport::Day &day : qAsConst(days))
            series.values << day.byReason.value(code);
        reasons << series;
    }
    m_days->ShowStacks(dayLabels, reasons);

    QList<CStatsPlot::Series> outcomes;
    // These four outcomes are drawn as lines, in this order.
    for (Figure figure : {StatsTexts::Removed, StatsTexts::Warned, StatsTexts::Failed, StatsTexts::Recorded}) {
        CStatsPlot::Series series{StatsTexts::FigureText(figure), StatsTexts::FigureColor(figure), {}};
        for (const StatsReport::Day &day : qAsConst(days))
            series.values << StatsTexts::DayValue(day, figure);
        outcomes << series;
    }
    m_outcomes->ShowLines(dayLabels, outcomes);

    QList<QPair<QString, int>> rooms;
    for (auto it = m_report.byRoom.cbegin(); it != m_report.byRoom.cend(); ++it)
        rooms << qMakePair(it.key(), it.value());
    // Sorted by count, highest first; stable_sort keeps the rooms' existing order among equal
    // counts.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return a.second > b.second; });
    QStringList roomLabels;
    QVector<double> roomValues;
    int others = 0;
    // For example, with 13 rooms the first 10 get their own bars and the counts of the last 3 are
    // summed into one extra bar labelled with that number of rooms.
    for (int i = 0; i < rooms.size(); ++i) {
        if (i < kRoomsShown) {
            roomLabels << roomName(rooms.at(i).first);
            roomValues << rooms.at(i).second;
        } else {
            others += rooms.at(i).second;
        }
    }
    if (rooms.size() > kRoomsShown) {
        roomLabels << QStringLiteral("其他%1个群").arg(rooms.size() - kRoomsShown);
        roomValues << others;
    }
    m_rooms->ShowBars(roomLabels, roomValues, StatsTexts::FigureColor(StatsTexts::Removed),
                      QStringLiteral("违规次数"));

    // The trial card appears only when the report has trial outcomes; otherwise both trial plots
    // are cleared so older values do not linger.
    const bool trial = m_report.outcomes.trial > 0;
    m_trialCard->setVisible(trial);
    if (trial) {
        QVector<double> perDay;
        for (const StatsReport::Day &day : qAsConst(days))
            perDay << day.outcomes.trial;
        m_trialDays->ShowBars(dayLabels, perDay, StatsTexts::FigureColor(StatsTexts::Trial),
                              QStringLiteral("试运行"));
        // Trial reasons are folded and ordered like the daily reason chart.
        const QMap<int, int> byReason = StatsTexts::FoldReasons(m_report.trialByReason);
        QStringList reasonLabels;
        QVector<double> reasonValues;
        for (int code : StatsTexts::ReasonOrder(byReason.keys())) {
            reasonLabels << StatsTexts::ReasonText(code);
            reasonValues << byReason.value(code);
        }
        m_trialReasons->ShowBars(reasonLabels, reasonValues, StatsTexts::FigureColor(StatsTexts::Trial),
                                 QStringLiteral("试运行"));
    } else {
        m_trialDays->ClearChart();
        m_trialReasons->ClearChart();
    }
}

void CStatsPage::showMembers()
{
    // Resetting to 0 first drops every old item before the rows are refilled.
    m_members->setRowCount(0);
    m_members->setRowCount(m_report.topMembers.size());
    const QColor link(QStringLiteral("#0A5AE2"));
    for (int row = 0; row < m_report.topMembers.size(); ++row) {
        const StatsReport::Member &member = m_report.topMembers.at(row);
        // The rank is the row plus one, so the report's member order is the ranking.
        auto *rank = new QTableWidgetItem(QString::number(row + 1));
        auto *name = new QTableWidgetItem(memberName(member));
        name->setForeground(link);
        name->setToolTip(QStringLiteral("查看%1的违规记录").arg(member.wxid));
        auto *room = new QTableWidgetItem(roomName(member.roomId));
        room->setToolTip(room->text());
        auto *count = new QTableWidgetItem(QString::number(member.count));
        for (QTableWidgetItem *item : {rank, name, room, count})
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_members->setItem(row, 0, rank);
        m_members->setItem(row, 1, name);
        m_members->setItem(row, 2, room);
        m_members->setItem(row, 3, count);
    }
}

void CStatsPage::onMemberClicked(int row)
{
    // Guards against rows outside the shown report, since the table and report may not match.
    if (row < 0 || row >= m_report.topMembers.size())
        return;
    // Copied before Close, then the stored query's plan is sent so the records match the report on
    // screen, not the current picker.
    const StatsReport::Member member = m_report.topMembers.at(row);
    Close();
    emit SgnOpenMemberRecords(m_shownQuery.planId, member.roomId, member.wxid);
}

QString CStatsPage::roomName(const QString &roomId) const
{
    // Falls back to the raw room id when no nickname is known.
    const QString name = QKaBasic::NickName(roomId);
    return name.isEmpty() ? roomId : name;
}

QString CStatsPage::memberName(const StatsReport::Member &member) const
{
    // Tries the member's name in that room, then their nickname, then the nickname in the report,
    // and finally the raw id.
    QString name = QKaBasic::UserRoomName(member.wxid, member.roomId);
    if (name.isEmpty())
        name = QKaBasic::NickName(member.wxid, member.roomId);
    if (name.isEmpty())
        name = member.nickname;
    return name.isEmpty() ? member.wxid : name;
}

QString CStatsPage::planName(int planId) const
{
    // Zero or negative means all plans; an id without a known name is shown as its number.
    if (planId <= 0)
        return QStringLiteral("全部方案");
    const QString name = CAdvanceChatRoomMgr::Instance()->GetPlanNameByPlanIdText(QString::number(planId));
    return name.isEmpty() ? QString::number(planId) : name;
}

void CStatsPage::exportShown()
{
    if (!m_hasReport)
        return;
    // The proposed file name carries the shown span's begin and end dates as yyyyMMdd.
    const QString proposed = QStringLiteral("数据统计_%1_%2.csv")
                                 .arg(m_shownQuery.beginDate.toString(QStringLiteral("yyyyMMdd")),
                                      m_shownQuery.endDate.toString(QStringLiteral("yyyyMMdd")));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(this, QStringLiteral("导出统计数据"), QDir(folder).filePath(proposed),
                       QStringLiteral("CSV文件 (*.csv)"));
    dialog.setObjectName(QStringLiteral("statsExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Makes the chosen file end in csv when the user types no suffix.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Trimmed, and a path that is empty after trimming writes nothing.
    const QString path = dialog.selectedFiles().first().trimmed();
    if (!path.isEmpty())
        ExportTo(path);
}

bool CStatsPage::ExportTo(const QString &path)
{
    StatsCsv::Names names;
    names.planName = planName(m_shownQuery.planId);
    // The lambdas capture this, so names are resolved while StatsCsv::Write runs, with the same
    // fallbacks as the table.
    names.room = [this](const QString &roomId) { return roomName(roomId); };
    names.member = [this](const StatsReport::Member &member) { return memberName(member); };
    QFile file(path);
    // The CSV is built before the file is opened; Truncate replaces any earlier contents.
    const QByteArray bytes = StatsCsv::Write(m_shownQuery, m_report, names);
    // A short write counts as a failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        // The log gets the file's error text; the tip shows only the file name.
        QKaBasic::LogError(QStringLiteral("CStatsPage::ExportTo:%1").arg(file.errorString()));
        QKaBasic::ShowTipMsg(QStringLiteral("导出失败，无法写入文件“%1”").arg(QFileInfo(path).fileName()), 1, this);
        return false;
    }
    QKaBasic::ShowTipMsg(QStringLiteral("统计数据已导出到“%1”").arg(QDir::toNativeSeparators(path)), 1, this);
    return true;
}

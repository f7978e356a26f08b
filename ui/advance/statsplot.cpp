/*
 * Draws the statistics page's charts on a Qwt plot. Each Show call first clears the items it made
 * before and sets the category axis. It then builds one bar chart, one stacked chart or one curve
 * per series, sets the count axis from the largest value and replots. Category i sits at position
 * i, or at count-1-i on a horizontal plot so the first category is at the top. positionOf is used
 * for both samples and ticks, so they always agree. setCategories picks which categories get a
 * tick from the plot's current size, and it runs again on each resize.
 */
#include "ui/advance/statsplot.h"

#include <qwt_column_symbol.h>
#include <qwt_legend.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>

#include <QPen>
#include <QResizeEvent>

#include <cmath>

namespace {

const QColor kGridColor(QStringLiteral("#EEEEEE"));
const QColor kAxisColor(QStringLiteral("#DDDDDD"));

// Category labels at whole positions; nothing between them.
class CCategoryDraw : public QwtScaleDraw
{
public:
    explicit CCategoryDraw(const QStringList &labels, bool reversed)
        : m_labels(labels)
        , m_reversed(reversed)
    {
        // The backbone stays on, and only major ticks get a length, since the scale divs built in
        // setCategories carry nothing but major ticks.
        enableComponent(QwtAbstractScaleDraw::Backbone, true);
        setTickLength(QwtScaleDiv::MinorTick, 0);
        setTickLength(QwtScaleDiv::MediumTick, 0);
        setTickLength(QwtScaleDiv::MajorTick, 4);
    }

    QwtText label(double value) const override
    {
        // Positions more than 1e-6 from a whole number get no text, e.g. 2.5 gives an empty label.
        const double rounded = std::round(value);
        if (std::abs(value - rounded) > 1e-6)
            return QwtText();
        int index = int(rounded);
        // Undoes positionOf's flip on a horizontal plot: with 5 labels, position 4 maps back to
        // index 0, the first category.
        if (m_reversed)
            index = m_labels.size() - 1 - index;
        // QStringList::value gives an empty string for an index outside the list, so a stray tick
        // shows nothing.
        QString text = m_labels.value(index);
        // With MaxLabelChars 10, a 12-character name keeps 9 characters plus the ellipsis, so the
        // label is 10 characters long.
        if (text.size() > CStatsPlot::MaxLabelChars)
            text = text.left(CStatsPlot::MaxLabelChars - 1) + QStringLiteral("…");
        return QwtText(text);
    }

private:
    QStringList m_labels;
    bool m_reversed;
};

// The count axis shows only its numbers, with no backbone or ticks; the grid lines give the
// reference.
class CCountDraw : public QwtScaleDraw
{
public:
    CCountDraw()
    {
        enableComponent(QwtAbstractScaleDraw::Backbone, false);
        enableComponent(QwtAbstractScaleDraw::Ticks, false);
    }
};

// Chooses a step of 1, 2, 5 or 10 times a power of ten so that about five steps cover max.
// Example: max 37 gives raw 7.4 and magnitude 1; factors 1, 2 and 5 fall short, so the step is 10.
// For max 120, raw is 24 and magnitude is 10, so the step is 50. Any max up to 5, zero included,
// uses step 1.
double niceStep(double max)
{
    if (max <= 5)
        return 1;
    const double raw = max / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * magnitude >= raw)
            return factor * magnitude;
    }
    return 10 * magnitude;
}

// Few categories get bars of a readable width, many share the axis.
void layOut(QwtPlotAbstractBarChart *chart, int categories)
{
    // Up to 14 categories get a fixed bar width in pixels: 28 up to 7 categories, 20 up to 14.
    // With more categories, each bar spans 0.7 of a category's unit on the axis.
    if (categories <= 14) {
        chart->setLayoutPolicy(QwtPlotAbstractBarChart::FixedSampleSize);
        chart->setLayoutHint(categories <= 7 ? 28 : 20);
    } else {
        chart->setLayoutPolicy(QwtPlotAbstractBarChart::ScaleSamplesToAxes);
        chart->setLayoutHint(0.7);
    }
    chart->setSpacing(0);
    chart->setMargin(0);
}

// A flat, frameless box in one colour. Each call makes a new symbol, which the chart it is given
// takes over.
QwtColumnSymbol *barSymbol(const QColor &color)
{
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::NoFrame);
    symbol->setLineWidth(0);
    symbol->setPalette(QPalette(color));
    return symbol;
}

} // namespace

CStatsPlot::CStatsPlot(Qt::Orientation orientation, QWidget *parent)
    : QwtPlot(parent)
    , m_orientation(orientation)
{
    // Auto-replot is off, so each Show call repaints once, through its own replot at the end.
    setAutoReplot(false);
    setCanvasBackground(QColor(Qt::white));
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(this->canvas())) {
        canvas->setFrameStyle(QFrame::NoFrame);
        canvas->setBorderRadius(0);
    }
    plotLayout()->setAlignCanvasToScales(true);
    enableAxis(QwtPlot::xTop, false);
    enableAxis(QwtPlot::yRight, false);
    auto *grid = new QwtPlotGrid;
    // Grid lines run only across the count axis: horizontal lines on a vertical plot, vertical
    // lines on a horizontal one.
    grid->enableX(orientation == Qt::Horizontal);
    grid->enableY(orientation == Qt::Vertical);
    grid->setMajorPen(QPen(kGridColor, 1));
    grid->attach(this);
    // The page's font and greys: a style sheet reaches the axes and legend, which are widgets.
    setStyleSheet(QStringLiteral("QwtScaleWidget { font-size: 12px; color: #666666; }"
                                 "QwtLegendLabel { font-size: 12px; color: #333333; }"
                                 "QwtPlot { background: #FFFFFF; }"));
    // Starts empty: the category axis spans -0.5 to 0.5 with no ticks, and the count axis spans 0
    // to 1.
    setCategories(QStringList());
    setValueRange(0);
}

// Example with 3 categories on a horizontal plot: index 0 goes to 2, the top of yLeft, and index 2
// goes to 0.
double CStatsPlot::positionOf(int index) const
{
    return m_orientation == Qt::Horizontal ? double(m_categories.size() - 1 - index) : double(index);
}

void CStatsPlot::setCategories(const QStringList &categories)
{
    m_categories = categories;
    const int axis = m_orientation == Qt::Vertical ? QwtPlot::xBottom : QwtPlot::yLeft;
    const int count = qMax(1, categories.size());
    // Counts how many labels fit, e.g. a 560-pixel-wide vertical plot has room for 560/56 = 10 day
    // labels; at least 2 are always allowed.
    const int room = m_orientation == Qt::Vertical ? width() / DayLabelWidth : height() / LabelHeight;
    const int labels = qMax(2, room);
    // Rounds up, so 30 categories with room for 10 take step 3. The loop starts at the last index,
    // so the last category always gets a tick: 29, 26, …, 2.
    const int step = qMax(1, (count + labels - 1) / labels);
    QList<double> ticks;
    for (int i = categories.size() - 1; i >= 0; i -= step)
        ticks << positionOf(i);
    // On a vertical plot the loop yields descending positions, so the ticks are sorted into
    // ascending order for the scale div.
    std::sort(ticks.begin(), ticks.end());
    // Each category gets a unit-wide slot centred on its position. The count is at least 1, so an
    // empty axis still spans -0.5 to 0.5.
    QwtScaleDiv div(-0.5, count - 0.5, QList<double>(), QList<double>(), ticks);
    setAxisScaleDraw(axis, new CCategoryDraw(categories, m_orientation == Qt::Horizontal));
    setAxisScaleDiv(axis, div);
}

// Which labels fit depends on the size, so the ticks are recomputed. Because auto-replot is off,
// the plot is redrawn explicitly.
void CStatsPlot::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    setCategories(m_categories);
    replot();
}

void CStatsPlot::setValueRange(double max)
{
    const int axis = m_orientation == Qt::Vertical ? QwtPlot::yLeft : QwtPlot::xBottom;
    const double step = niceStep(max);
    // Example: max 37 gives step 10 and top 40; 40-37 is 3, which is not under 2.5, so top stays
    // 40. For max 38 the gap is 2, so top becomes 50. For max 0, top is 1.
    double top = qMax(step, std::ceil(max / step) * step);
    if (max > 0 && top - max < step / 4)
        top += step; // the highest bar keeps some air above it
    setAxisScaleDraw(axis, new CCountDraw);
    setAxisScale(axis, 0, top, step);
}

void CStatsPlot::showLegend(bool shown)
{
    if (!shown) {
        // Passing nullptr removes the current legend.
        insertLegend(nullptr);
        return;
    }
    auto *legend = new QwtLegend;
    // The legend's object name is the plot's name with "Legend" added.
    legend->setObjectName(objectName() + QStringLiteral("Legend"));
    insertLegend(legend, QwtPlot::TopLegend);
}

// Returns the plot to its constructed, empty state. Each Show call starts here, so only one
// chart's items are attached at a time.
void CStatsPlot::ClearChart()
{
    qDeleteAll(m_items); // an item detaches itself when deleted
    m_items.clear();
    setCategories(QStringList());
    setValueRange(0);
    showLegend(false);
    replot();
}

// Each stack holds one value per series in series order, and a missing value reads as 0. Example:
// series A {3,2} and B {1} give stacks {3,1} (sum 4) and {2,0} (sum 2), so max is 4. Symbol i
// colours the part at position i of every stack. A legend is shown only when there is at least one
// series.
void CStatsPlot::ShowStacks(const QStringList &categories, const QList<Series> &series)
{
    ClearChart();
    setCategories(categories);
    auto *chart = new QwtPlotMultiBarChart;
    chart->setStyle(QwtPlotMultiBarChart::Stacked);
    chart->setOrientation(m_orientation);
    layOut(chart, categories.size());
    chart->setRenderHint(QwtPlotItem::RenderAntialiased, false);
    QList<QwtText> titles;
    QVector<QwtSetSample> samples;
    double max = 0;
    for (int c = 0; c < categories.size(); ++c) {
        QVector<double> set;
        double sum = 0;
        for (const Series &s : series) {
            set << s.values.value(c);
            sum += s.values.value(c);
        }
        max = qMax(max, sum);
        if (sum > 0) // an empty stack would still draw a hairline
            samples << QwtSetSample(positionOf(c), set);
    }
    for (int i = 0; i < series.size(); ++i) {
        titles << QwtText(series.at(i).title);
        chart->setSymbol(i, barSymbol(series.at(i).color));
    }
    chart->setBarTitles(titles);
    chart->setSamples(samples);
    chart->attach(this);
    m_items << chart;
    setValueRange(max);
    showLegend(series.size() > 0);
    replot();
}

// Draws no legend, because ClearChart hid it; the title only names the item. Only positive values
// get a bar, but max takes every value, so all-zero input leaves a 0 to 1 axis.
void CStatsPlot::ShowBars(const QStringList &categories, const QVector<double> &values, const QColor &color,
                          const QString &title)
{
    ClearChart();
    setCategories(categories);
    auto *chart = new QwtPlotBarChart(title);
    chart->setOrientation(m_orientation);
    layOut(chart, categories.size());
    chart->setSymbol(barSymbol(color));
    QVector<QPointF> samples;
    double max = 0;
    for (int c = 0; c < categories.size(); ++c) {
        if (values.value(c) > 0)
            samples << QPointF(positionOf(c), values.value(c));
        max = qMax(max, values.value(c));
    }
    chart->setSamples(samples);
    chart->attach(this);
    m_items << chart;
    setValueRange(max);
    replot();
}

// Unlike the bar charts, every category gets a point, zeros included, so each line runs across the
// whole axis.
void CStatsPlot::ShowLines(const QStringList &categories, const QList<Series> &series)
{
    ClearChart();
    setCategories(categories);
    double max = 0;
    for (const Series &s : series) {
        auto *curve = new QwtPlotCurve(s.title);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setPen(QPen(s.color, 2));
        // Dots shrink from 6 to 4 pixels past 14 categories. Their outline width is dot/3 in
        // integer division, so 2 or 1.
        const int dot = categories.size() > 14 ? 4 : 6;
        curve->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::white), QPen(s.color, dot / 3), QSize(dot, dot)));
        curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        QVector<QPointF> points;
        for (int c = 0; c < categories.size(); ++c) {
            points << QPointF(positionOf(c), s.values.value(c));
            max = qMax(max, s.values.value(c));
        }
        curve->setSamples(points);
        curve->attach(this);
        m_items << curve;
    }
    setValueRange(max);
    showLegend(series.size() > 0);
    replot();
}

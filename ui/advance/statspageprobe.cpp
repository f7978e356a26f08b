/*
 * Gives tests a read-out of the statistics page's charts: it finds a CStatsPlot child of the page
 * by object name and reads its categories, per-series values and legend titles back from the Qwt
 * items attached to it. Sample positions are turned into category indices, counting from the top
 * on horizontal charts. Query reaches the page's private CStatsQuery through the friend
 * declaration in the page's class.
 */
#include "ui/advance/statspage_p.h"

#include "ui/advance/statsplot.h"

#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_multi_barchart.h>

namespace {

CStatsPlot *plotOf(CStatsPage *page, const QString &name)
{
    // findChild searches all descendants and gives null when no plot has that name; each caller
    // then returns an empty result.
    return page->findChild<CStatsPlot *>(name);
}

// Samples are placed at category positions; the first category is at the top of a horizontal
// chart, so positions there run backwards.
int categoryOf(const CStatsPlot *plot, const QwtPlotSeriesItem *item, double position)
{
    const int count = plot->Categories().size();
    const int index = int(qRound(position));
    // For example, with 4 categories a horizontal sample at position 0 is the last category, index
    // 3.
    return item->orientation() == Qt::Horizontal ? count - 1 - index : index;
}

} // namespace

CStatsQuery *CStatsPageProbe::Query() const
{
    return m_page->m_query;
}

QStringList CStatsPageProbe::Categories(const QString &plot) const
{
    CStatsPlot *p = plotOf(m_page, plot);
    return p ? p->Categories() : QStringList();
}

QMap<QString, QVector<double>> CStatsPageProbe::Series(const QString &plot) const
{
    QMap<QString, QVector<double>> series;
    CStatsPlot *p = plotOf(m_page, plot);
    if (!p)
        return series;
    // Each series gets one slot per category, left at 0 where no sample falls.
    const int count = p->Categories().size();
    const QwtPlotItemList items = p->itemList();
    for (QwtPlotItem *item : items) {
        // A stacked chart yields one series per bar title; each sample holds one category's values
        // in title order.
        if (auto *stacks = dynamic_cast<QwtPlotMultiBarChart *>(item)) {
            const QList<QwtText> titles = stacks->barTitles();
            for (int s = 0; s < titles.size(); ++s)
                series[titles.at(s).text()] = QVector<double>(count, 0);
            for (size_t i = 0; i < stacks->dataSize(); ++i) {
                const QwtSetSample sample = stacks->sample(int(i));
                const int c = categoryOf(p, stacks, sample.value);
                // Stops at the shorter of titles and values, so a sample with fewer values than
                // titles leaves the rest at 0.
                for (int s = 0; s < titles.size() && s < sample.set.size(); ++s)
                    series[titles.at(s).text()][c] = sample.set.at(s);
            }
        } else if (auto *bars = dynamic_cast<QwtPlotBarChart *>(item)) {
            QVector<double> values(count, 0);
            for (size_t i = 0; i < bars->dataSize(); ++i) {
                const QPointF sample = bars->sample(int(i));
                values[categoryOf(p, bars, sample.x())] = sample.y();
            }
            // A plain bar chart is one series, keyed by its title.
            series[bars->title().text()] = values;
        } else if (auto *curve = dynamic_cast<QwtPlotCurve *>(item)) {
            QVector<double> values(count, 0);
            for (size_t i = 0; i < curve->dataSize(); ++i) {
                const QPointF sample = curve->sample(int(i));
                // Curve positions are used directly as indices, without the horizontal reversal.
                values[int(qRound(sample.x()))] = sample.y();
            }
            series[curve->title().text()] = values;
        }
    }
    return series;
}

QStringList CStatsPageProbe::LegendTitles(const QString &plot) const
{
    QStringList titles;
    CStatsPlot *p = plotOf(m_page, plot);
    // A chart with no legend gives an empty list.
    if (!p || !p->legend())
        return titles;
    const QwtPlotItemList items = p->itemList();
    for (QwtPlotItem *item : items) {
        // Items not shown in the legend are skipped.
        if (!item->testItemAttribute(QwtPlotItem::Legend))
            continue;
        const QList<QwtLegendData> data = item->legendData();
        for (const QwtLegendData &entry : data)
            titles << entry.title().text();
    }
    return titles;
}

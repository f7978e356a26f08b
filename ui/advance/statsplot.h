#pragma once

#include <qwt_plot.h>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class QwtPlotItem;

// One chart of the statistics page: a Qwt plot in the page's colours and font, categories (days,
// rooms, reasons) on one axis and whole counts on the other. The fill calls replace whatever the
// chart showed. GUI thread.
class CStatsPlot : public QwtPlot
{
    Q_OBJECT
public:
    // Vertical: categories along the bottom, bars upwards; Horizontal: categories down the left
    // side, the first one at the top.
    explicit CStatsPlot(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Stacked bars: one stack per category, one part per series (title, colour, values).
    struct Series
    {
        QString title;
        QColor color;
        QVector<double> values; // one per category
    };
    void ShowStacks(const QStringList &categories, const QList<Series> &series);
    // One bar per category.
    void ShowBars(const QStringList &categories, const QVector<double> &values, const QColor &color,
                  const QString &title);
    // One line with dots per series.
    void ShowLines(const QStringList &categories, const QList<Series> &series);
    void ClearChart();

    QStringList Categories() const { return m_categories; }
    // Room for one category label along its axis; labels that would crowd each other are left
    // out (the last category, today on a day axis, always keeps its label).
    static constexpr int DayLabelWidth = 56;
    static constexpr int LabelHeight = 20;
    // Room names and reasons longer than this are cut with an ellipsis.
    static constexpr int MaxLabelChars = 10;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setCategories(const QStringList &categories);
    void setValueRange(double max);
    void showLegend(bool shown);
    // The position of the category's bar on its axis.
    double positionOf(int index) const;

    const Qt::Orientation m_orientation;
    QStringList m_categories;
    QList<QwtPlotItem *> m_items;
};

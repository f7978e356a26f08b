#pragma once

// Not part of the page's interface: the tests' view of the statistics page, read from its
// charts' items.
#include "ui/advance/statspage.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class CStatsQuery;

class CStatsPageProbe
{
public:
    explicit CStatsPageProbe(CStatsPage *page)
        : m_page(page)
    {
    }

    CStatsQuery *Query() const;
    // The categories of a chart (object name), in their order (the first room at the top).
    QStringList Categories(const QString &plot) const;
    // Each series of a chart by its title: values per category. A bar chart's one series is
    // named by its title too.
    QMap<QString, QVector<double>> Series(const QString &plot) const;
    // The legend's entries of a chart, in order.
    QStringList LegendTitles(const QString &plot) const;

private:
    CStatsPage *m_page;
};

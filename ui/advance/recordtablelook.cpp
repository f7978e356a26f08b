/*
 * Gives a table view the records table's look: 62 px rows, no row header, grid or horizontal
 * scroll bar, alternating colours, single whole-row selection and mouse tracking.
 */
#include "ui/advance/recordtablelook.h"

#include <QHeaderView>
#include <QTableView>

void RecordTableLook::Apply(QTableView *table)
{
    table->verticalHeader()->setDefaultSectionSize(62);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setMouseTracking(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

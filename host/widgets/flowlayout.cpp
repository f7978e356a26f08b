/*
 * A layout that owns its items in a list and places them in rows. doLayout walks the visible
 * items, starts a new row when the next item would overflow the width, and returns the height
 * used. setGeometry runs it for real, and heightForWidth runs it without moving anything. Parents
 * thus get a height that depends on the offered width.
 */
#include "host/widgets/flowlayout.h"

#include <QWidget>

CFlowLayout::CFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
}

CFlowLayout::~CFlowLayout()
{
    // Deletes the layout items. The widgets stay, owned by their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

void CFlowLayout::insertWidget(int index, QWidget *widget)
{
    // addChildWidget reparents the widget to the layout's widget, so it shows inside it.
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    invalidate();
}

int CFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *CFlowLayout::itemAt(int index) const
{
    // value() gives nullptr for an index out of range, which ends Qt's walks over the items.
    return m_items.value(index);
}

QLayoutItem *CFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations CFlowLayout::expandingDirections() const
{
    return {};
}

bool CFlowLayout::hasHeightForWidth() const
{
    return true;
}

int CFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

QSize CFlowLayout::minimumSize() const
{
    // The minimum is the largest single item plus the margins, since the rows can wrap down to one
    // item each.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize CFlowLayout::sizeHint() const
{
    return minimumSize();
}

void CFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int CFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Hidden widgets take no space and don't start a row.
        if (item->widget() && item->widget()->isHidden())
            continue;
        // The width is capped at the area's width, so an over-wide item gets a row of its own, cut
        // to fit.
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The lineHeight > 0 check stops a wrap before the first item of a row. Example: area
        // width 100 and spacing 8; after a 60-wide item x is 68, and a 50-wide item would end at
        // 118, so it wraps.
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // The height is measured from the rect's top, top margin included, plus the bottom margin.
    // Example: margins of 8, two rows 24 tall, spacing 8: the second row's y is 40, so the result
    // is 40 + 24 + 8 = 72.
    return y + lineHeight - rect.y() + margins.bottom();
}

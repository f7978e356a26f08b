/*
 * Wraps a single-selection QListWidget in a padded frame. Each item stores its int value under
 * Qt::UserRole, and the selection getters, SetSelectedValue and the click signal all read the
 * value back from there. A click on an item emits that item's value and text; selection calls emit
 * nothing.
 */
#include "singleselectframe.h"

#include <QListWidget>
#include <QVBoxLayout>

CSingleSelectFrame::CSingleSelectFrame(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("CSingleSelectFrame"));
    // Needed so the frame paints the background from its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#CSingleSelectFrame { background: #FFFFFF; }"
        "QListWidget { border: none; background: #FFFFFF; outline: none; font-size: 14px; color: #333333; }"
        "QListWidget::item { padding-left: 8px; border-radius: 2px; }"
        "QListWidget::item:hover { background: #F5F5F5; }"
        "QListWidget::item:selected { background: #E7F3FF; color: #0A5AE2; }"));
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_list->setObjectName(QStringLiteral("listWidgetItems"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, &CSingleSelectFrame::onItemClicked);
}

void CSingleSelectFrame::AddItem(const QString &name, int value)
{
    auto *item = new QListWidgetItem(name, m_list);
    item->setData(Qt::UserRole, value);
    // Only the height of the hint matters here; it comes from m_itemHeight, which is 32 unless
    // SetItemHeight changed it.
    item->setSizeHint(QSize(0, m_itemHeight));
}

void CSingleSelectFrame::ClearItems()
{
    m_list->clear();
}

int CSingleSelectFrame::Count() const
{
    return m_list->count();
}

void CSingleSelectFrame::SetMargins(int margins)
{
    m_layout->setContentsMargins(margins, margins, margins, margins);
}

void CSingleSelectFrame::SetItemHeight(int height)
{
    m_itemHeight = height;
    // Items already present are resized here, and items added later get the new height through
    // AddItem.
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setSizeHint(QSize(0, height));
}

void CSingleSelectFrame::SetSelectedValue(int value)
{
    // Clearing first means a value that is not listed leaves nothing selected; with duplicate
    // values the first matching row wins.
    m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toInt() == value) {
            m_list->setCurrentRow(row);
            return;
        }
    }
}

void CSingleSelectFrame::ClearSelection()
{
    m_list->clearSelection();
    // Also drops the current item, so no row keeps the current-item mark after a clear.
    m_list->setCurrentItem(nullptr);
}

int CSingleSelectFrame::SelectedValue() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    // Single selection leaves at most one item selected, so the first selected item is the chosen
    // one.
    return items.isEmpty() ? -1 : items.first()->data(Qt::UserRole).toInt();
}

QString CSingleSelectFrame::SelectedName() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void CSingleSelectFrame::onItemClicked(QListWidgetItem *item)
{
    // Guards against a null item before reading its data.
    if (item)
        emit sgnItemClicked(item->data(Qt::UserRole).toInt(), item->text());
}

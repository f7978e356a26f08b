/*
 * Shows the plan names of a source model through a case-insensitive QSortFilterProxyModel and
 * draws them with CUserPlanItemDelegate. An event filter on the list's viewport feeds pointer
 * moves and leaves to the delegate and repaints the list. The delegate's signals are passed on as
 * this widget's signals or used for selection, tooltips and clearing the hover. A search field,
 * shown and hidden by a button, filters the list with an escaped pattern, while the count label
 * follows the source model's row count. SetModel must be called before the list shows anything;
 * slots accept indices from either the source model or the proxy.
 */
#include "ui/advance/userplanlistview.h"
#include "ui_userplanlistview.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/uiresources.h"
#include "ui/advance/userplanitemdelegate.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

CUserPlanListView::CUserPlanListView(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::CUserPlanListView)
    , m_proxy(new QSortFilterProxyModel(this))
    , m_delegate(new CUserPlanItemDelegate(this))
{
    // Registers the images before setupUi, so the resource paths resolve when the widgets are
    // built.
    InitUiAdvanceResources();
    m_ui->setupUi(this);
    m_ui->lineEditSearchPlan->hide();
    m_proxy->setFilterRole(Qt::DisplayRole);
    m_proxy->setFilterKeyColumn(0);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortLocaleAware(true);
    m_ui->planListView->setItemDelegate(m_delegate);
    // Mouse events reach the viewport rather than the list, so the filter and mouse tracking go
    // there; tracking delivers moves without a pressed button.
    m_ui->planListView->viewport()->installEventFilter(this);
    m_ui->planListView->viewport()->setMouseTracking(true);

    connect(m_delegate, &CUserPlanItemDelegate::SgnDelPlan, this, &CUserPlanListView::SgnDelPlanItem);
    connect(m_delegate, &CUserPlanItemDelegate::SgnEditPlanName, this, &CUserPlanListView::SgnEditItemPlanName);
    connect(m_delegate, &CUserPlanItemDelegate::SgnSelectedIndex, this, &CUserPlanListView::OnItemClicked);
    connect(m_delegate, &CUserPlanItemDelegate::SgnMouseIndelet, this, &CUserPlanListView::MouseIndelet);
    connect(m_delegate, &CUserPlanItemDelegate::SgnUpdateToolTip, this, &CUserPlanListView::OnChangeToolTip);
    // The press on the delete mark sets this flag; the clicked handler below then skips selecting
    // the row and resets the flag. eventFilter clears it on every press, before the view handles
    // the press.
    connect(m_delegate, &CUserPlanItemDelegate::SgnDelPlan, this, [this] { m_pressOnMark = true; });
    connect(m_ui->planListView, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!m_pressOnMark)
            OnItemClicked(index);
        m_pressOnMark = false;
    });
    connect(m_ui->pbQuery, &QPushButton::clicked, this, &CUserPlanListView::OnSearchPlanBtnClicked);
    connect(m_ui->lineEditSearchPlan, &QLineEdit::textEdited, this, &CUserPlanListView::OnSearchPlanTextEdited);
    // The clear mark of the field changes the text without an edit.
    connect(m_ui->lineEditSearchPlan, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            SearchUser(text);
    });
    // Rooms, modes and the auto-add plan change the marks.
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnUpdataplanList, this, &CUserPlanListView::Refresh);
}

CUserPlanListView::~CUserPlanListView()
{
    delete m_ui;
}

// Disconnects everything the old source had connected to this widget, so an old model no longer
// updates the count. A null model leaves an empty list and a count of 0. Without sort, m_sortOrder
// keeps its previous value.
void CUserPlanListView::SetModel(QAbstractItemModel *model, bool sort)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    m_proxy->setSourceModel(model);
    m_ui->planListView->setModel(m_proxy);
    if (model) {
        // rowsInserted and rowsRemoved have the same signature, so one loop connects both.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &CUserPlanListView::updateCount);
        connect(model, &QAbstractItemModel::modelReset, this, &CUserPlanListView::updateCount);
    }
    if (sort) {
        m_sortOrder = 1;
        // Dynamic sorting keeps rows inserted later in order.
        m_proxy->setDynamicSortFilter(true);
        Sort();
    }
    updateCount();
}

QAbstractItemModel *CUserPlanListView::SourceModel() const
{
    return m_source;
}

QSortFilterProxyModel *CUserPlanListView::ProxyModel() const
{
    return m_proxy;
}

QListView *CUserPlanListView::ListView() const
{
    return m_ui->planListView;
}

CUserPlanItemDelegate *CUserPlanListView::ItemDelegate() const
{
    return m_delegate;
}

void CUserPlanListView::SetSortOrder(int order)
{
    m_sortOrder = order;
}

int CUserPlanListView::SortOrder() const
{
    return m_sortOrder;
}

void CUserPlanListView::SetSortRole(int role)
{
    m_sortRole = role;
}

int CUserPlanListView::SortRole() const
{
    return m_sortRole;
}

QString CUserPlanListView::CurrentPlanName() const
{
    return m_ui->planListView->currentIndex().data(Qt::DisplayRole).toString();
}

void CUserPlanListView::Refresh()
{
    m_ui->planListView->viewport()->update();
}

// Example: "a.b  c" becomes "a\.b  c", and the run of spaces becomes ".*", giving "a\.b.*c", which
// matches "A.b-xc". The pattern is not anchored, so it matches anywhere in the name. An empty text
// gives an empty pattern that matches every row.
void CUserPlanListView::SearchUser(const QString &strSearchText)
{
    // Typed characters match themselves; each run of white space matches anything.
    QString pattern = strSearchText;
    // Backslashes are doubled first; doing it after the loop would also double the escapes the
    // loop adds.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    for (const QChar c : QStringLiteral(".*+[](){}|?$^"))
        pattern.replace(c, QLatin1Char('\\') + QString(c));
    pattern.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(".*"));
    m_proxy->setFilterRegularExpression(
        QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption));
}

void CUserPlanListView::Sort()
{
    // -1 leaves the list unsorted; 1 sorts ascending and any other non-negative value sorts
    // descending, by m_sortRole.
    if (m_sortOrder < 0)
        return;
    m_proxy->setSortRole(m_sortRole);
    m_proxy->sort(0, m_sortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Handles the delegate's leave signal: clearing the hover and repainting removes the hover
// background and the delete mark.
void CUserPlanListView::MouseIndelet()
{
    m_delegate->ClearHover();
    Refresh();
}

// The delegate's indices come from indexAt, so they belong to the proxy. The proxy passes setData
// on to the source, and whether the tooltip is stored depends on the source model.
void CUserPlanListView::OnChangeToolTip(const QModelIndex &index, const QString &strToolTip)
{
    if (index.isValid() && index.model() == m_proxy)
        m_proxy->setData(index, strToolTip, Qt::ToolTipRole);
    else if (index.isValid() && m_source && index.model() == m_source)
        m_source->setData(index, strToolTip, Qt::ToolTipRole);
}

void CUserPlanListView::OnSearchPlanBtnClicked()
{
    // The search field opens when it is hidden; the title and count are hidden while it is shown,
    // and closing it empties the filter.
    const bool open = m_ui->lineEditSearchPlan->isHidden();
    m_ui->lineEditSearchPlan->setVisible(open);
    m_ui->labelPlanTitle->setVisible(!open);
    m_ui->labelPlanCount->setVisible(!open);
    if (open) {
        m_ui->lineEditSearchPlan->setFocus();
        m_ui->pbQuery->setToolTip(QStringLiteral("收起查询区域"));
    } else {
        m_ui->lineEditSearchPlan->clear();
        SearchUser(QString());
        m_ui->pbQuery->setToolTip(QStringLiteral("展开查询区域"));
    }
}

void CUserPlanListView::OnSearchPlanTextEdited(const QString &strText)
{
    SearchUser(strText);
}

void CUserPlanListView::OnSetSelectedIndexSlot(const QModelIndex &index)
{
    // Accepts an index from either model; a row filtered out of the proxy maps to an invalid index
    // and is ignored.
    const QModelIndex row = toProxy(index);
    if (!row.isValid())
        return;
    m_ui->planListView->setCurrentIndex(row);
    m_ui->planListView->scrollTo(row);
}

// Reached from the clicked handler and from the delegate's right press; the current index is set
// only when it changes.
void CUserPlanListView::OnItemClicked(const QModelIndex &index)
{
    const QModelIndex row = toProxy(index);
    if (!row.isValid())
        return;
    if (m_ui->planListView->currentIndex() != row)
        m_ui->planListView->setCurrentIndex(row);
    emit SgnItemPlanClicked(row.data(Qt::DisplayRole).toString());
}

bool CUserPlanListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->planListView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressOnMark = false;
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
            // Over empty space indexAt is invalid, and the delegate treats that as leaving the
            // list. The whole viewport is repainted on each move.
            const QModelIndex index = m_ui->planListView->indexAt(pos);
            m_delegate->OnMouseMove(index, m_ui->planListView->visualRect(index), pos, m_ui->planListView->font());
            Refresh();
        } else if (event->type() == QEvent::Leave) {
            m_delegate->OnMouseLeave();
        }
    }
    // Events are never consumed here, so the list still gets every press and move.
    return QWidget::eventFilter(watched, event);
}

void CUserPlanListView::updateCount()
{
    // Counts the source model's rows, so filtering does not change the count; only the source's
    // signals call this.
    const int rows = m_source ? m_source->rowCount() : 0;
    m_ui->labelPlanCount->setText(QStringLiteral("(%1)").arg(rows));
    emit sgnRowsChanged();
}

QModelIndex CUserPlanListView::toProxy(const QModelIndex &index) const
{
    // An index of any third model, like an invalid one, gives an invalid result.
    if (!index.isValid())
        return QModelIndex();
    if (index.model() == m_proxy)
        return index;
    if (m_source && index.model() == m_source)
        return m_proxy->mapFromSource(index);
    return QModelIndex();
}

/*
 * Runs the violation record table: it builds the table, filter combos and search field, forwards
 * their choices to CRecordQuery, and rebuilds the rows from each SgnRecordsArrived. A reload of
 * the same list keeps ticks, scroll position and opened rows, while another plan, room set,
 * filter, search type or page starts at the top. Opened rows ask the chat room manager for their
 * relation records, each request numbered per row so that only the latest reply is inserted. Rows
 * marked fresh expire through one single-shot timer rescheduled to the model's next deadline.
 */
#include "ui/advance/recordspane.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "model/violationreason.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/filtercombolook.h"
#include "ui/advance/recordtablelook.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/uiresources.h"

#include "host/widgets/bgtiplabel.h"
#include "host/widgets/pagewidget.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/singleselectframe.h"
#include "host/widgets/userlistwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <limits>

namespace {

// Any type other than SearchById and SearchByName, SearchAll included, gets the default hint.
QString textPlaceholder(int type)
{
    switch (type) {
    case CRecordsPane::SearchById:
        return QStringLiteral("搜群成员的微信号");
    case CRecordsPane::SearchByName:
        return QStringLiteral("搜群成员的昵称/备注");
    default:
        return QStringLiteral("搜群成员的微信号/昵称/备注");
    }
}

// Shows the item whose data is `value` without reporting it.
void showChoice(QComboBox *box, int value)
{
    const QSignalBlocker block(box);
    // findData gives -1 for a value with no item, and then the first item is shown; blocked, so
    // showing the query's filters does not set them again.
    box->setCurrentIndex(qMax(0, box->findData(value)));
}

} // namespace

CRecordsPane::CRecordsPane(Ui::CAdvanceModeWidget *ui, CRecordQuery *query, QWidget *page)
    : QObject(page)
    , m_ui(ui)
    , m_query(query)
    , m_model(new CRemoveDailyModel(this))
    , m_freshTimer(new QTimer(this))
{
    m_freshTimer->setSingleShot(true);
    connect(m_freshTimer, &QTimer::timeout, this, &CRecordsPane::expireFresh);
    // Order matters: setupTable creates the delegate connectParts connects to, and the combos are
    // filled before currentIndexChanged is connected, so filling them asks no question.
    setupTable();
    setupFilters();
    connectParts();
}

void CRecordsPane::setupTable()
{
    QTableView *table = m_ui->removeMemberRecordTable;
    // The member search is the server's (it pages what it found): no filter in between.
    table->setModel(m_model);
    m_header = new CheckHeadView(table);
    table->setHorizontalHeader(m_header);
    m_header->setStretchLastSection(true);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    RecordTableLook::Apply(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    m_delegate = new CRemoveDailyDelegate(table);
    table->setItemDelegate(m_delegate);
    // Pixel widths of the first four columns; the last section stretches.
    const int widths[] = {170, 120, 60, 70};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
    // Shown only while all rooms are listed, by showRecords and SgnRoomColumnChanged.
    table->setColumnHidden(CRemoveDailyModel::ColRoom, true);
    // Resizes reach eventFilter, which refits the columns.
    table->installEventFilter(this);

    m_emptyLabel = new CBgTipLabel(table);
    m_emptyLabel->setObjectName(QStringLiteral("labelEmptyRecords"));
    m_emptyLabel->SetTip(UiAdvance::kImageFolder + QStringLiteral("empty.png"), QStringLiteral("无违规记录"));
    m_emptyLabel->hide();
    m_ui->widget_page_nav->hide();
}

void CRecordsPane::setupFilters()
{
    // Each choice carries the code the server filters by.
    m_ui->cBInGroup->addItem(QStringLiteral("全部状态"), int(ViolationRecord::StateAny));
    m_ui->cBInGroup->addItem(QStringLiteral("在群"), int(ViolationRecord::StateKept));
    m_ui->cBInGroup->addItem(QStringLiteral("退群"), int(ViolationRecord::StateRemoved));
    m_ui->cBInGroup->addItem(QStringLiteral("误判"), int(ViolationRecord::StateMistaken));
    m_ui->comboBoxReason->addItem(QStringLiteral("全部违规原因"), 0);
    const QList<int> reasons = ViolationReason::ServerCodes();
    for (int code : reasons)
        m_ui->comboBoxReason->addItem(ViolationReason::TextFromCode(code), code);
    FilterComboLook::Apply(m_ui->cBInGroup, 260);
    FilterComboLook::Apply(m_ui->comboBoxReason, 260);

    CSearchUserWidget *search = m_ui->widgetSearchUser;
    search->SetTypeFieldWidth(130);
    search->SetTextFieldWidth(220);
    search->SetTextFieldRadius(1);
    search->SetTypePlaceholder(QStringLiteral("搜索类型"));
    search->SetTextPlaceholder(textPlaceholder(SearchAll));
    search->AddType(QStringLiteral("全部"), SearchAll);
    search->AddType(QStringLiteral("搜微信号"), SearchById);
    search->AddType(QStringLiteral("搜昵称/备注"), SearchByName);
    search->SetTypeListFloat(8, 1);
    search->TypeList()->setFixedHeight(120);
    search->TypeList()->SetMargins(12);
    search->setFixedSize(350, 32);
}

void CRecordsPane::connectParts()
{
    // The item's data, not its index, goes to the query; a state or reason clears the keyword and
    // asks from page 1.
    connect(m_ui->cBInGroup, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_query->SetState(m_ui->cBInGroup->currentData().toInt()); });
    connect(m_ui->comboBoxReason, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_query->SetReason(m_ui->comboBoxReason->currentData().toInt()); });
    // One question per pause in typing, not per keystroke.
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnSearchTextChanged, m_query, &CRecordQuery::TypeKeyword);
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnTypeClicked, this, &CRecordsPane::chooseSearchType);
    // With the type cleared, the text already typed searches all keys again.
    connect(m_ui->widgetSearchUser, &CSearchUserWidget::sgnTypeCleared, this, [this] {
        m_ui->widgetSearchUser->ClearType();
        chooseSearchType(SearchAll, QString());
    });
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToPreviousPage, m_query, &CRecordQuery::PreviousPage);
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToNextPage, m_query, &CRecordQuery::NextPage);
    connect(m_ui->widget_page_nav, &CPageWidget::sgnToPage, m_query, &CRecordQuery::JumpTo);

    connect(m_delegate, &CRemoveDailyDelegate::SgnDropClicked, this, &CRecordsPane::onDrop);
    // Expanded only while the model still holds that row.
    connect(m_model, &CRemoveDailyModel::SgnDropItemByID, this, [this](const QString &wxid, const QString &roomId) {
        if (m_model->RowOf(wxid, roomId) >= 0)
            expand(wxid, roomId);
    });
    connect(m_model, &CRemoveDailyModel::SgnRoomColumnChanged, this,
            [this](bool shown) {
                m_ui->removeMemberRecordTable->setColumnHidden(CRemoveDailyModel::ColRoom, !shown);
                m_delegate->FitColumns();
            });

    connect(m_query, &CRecordQuery::SgnFiltersChanged, this, &CRecordsPane::showFilters);
    connect(m_query, &CRecordQuery::SgnRecordsArrived, this, &CRecordsPane::showRecords);
    // Taken before every question, the re-ask for a shrunken list included, so showRecords can
    // reopen the rows that were open.
    connect(m_query, &CRecordQuery::SgnRequest, this, [this] { m_expandedBeforeReload = m_model->ExpandedRows(); });
}

void CRecordsPane::showFilters()
{
    showChoice(m_ui->cBInGroup, m_query->State());
    showChoice(m_ui->comboBoxReason, m_query->Reason());
    CSearchUserWidget *search = m_ui->widgetSearchUser;
    // Set only when it differs, and blocked, so the text does not come back through TypeKeyword.
    if (search->Text() != m_query->Keyword()) {
        const QSignalBlocker block(search);
        search->SetText(m_query->Keyword());
    }
}

void CRecordsPane::chooseSearchType(int type, const QString &name)
{
    // An empty name, as the cleared type sends, leaves the type text as it is.
    if (!name.isEmpty())
        m_ui->widgetSearchUser->SetTypeText(name);
    m_ui->widgetSearchUser->SetTextPlaceholder(textPlaceholder(type));
    m_query->SetSearchType(type);
    // Asked at once with the new type, which resets state and reason and starts at page 1.
    m_query->SetKeyword(m_ui->widgetSearchUser->Text());
}

void CRecordsPane::ClearRows(bool showEmpty)
{
    m_model->Clear();
    m_rowsPlanId.clear();
    m_shownList.clear();
    // With these serials forgotten, OnRelationReply has none to match for the cleared rows.
    m_relationSerials.clear();
    emit SgnRowsCleared();
    if (showEmpty)
        ShowEmptyLabel(true);
}

void CRecordsPane::markFresh(const QList<RowKey> &keys)
{
    if (keys.isEmpty())
        return;
    // Each key expires kFreshMs from now; the timer starts only if idle, since expireFresh
    // reschedules itself to the earliest deadline left.
    m_model->MarkFresh(keys, QDateTime::currentMSecsSinceEpoch() + kFreshMs);
    if (!m_freshTimer->isActive())
        m_freshTimer->start(kFreshMs);
}

void CRecordsPane::expireFresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 next = m_model->ExpireFresh(now);
    // A negative deadline means none left; otherwise it sleeps until the next, at least 1 ms: now
    // 1000 and next 1800 give 800.
    if (next >= 0)
        m_freshTimer->start(int(qMax<qint64>(1, next - now)));
}

void CRecordsPane::ForgetFresh()
{
    m_freshTimer->stop();
    // A time past every deadline expires them all at once.
    m_model->ExpireFresh(std::numeric_limits<qint64>::max());
}

void CRecordsPane::ShowEmptyLabel(bool show)
{
    m_emptyLabel->setVisible(show);
    // Raised above the table's other children, its viewport among them.
    if (show)
        m_emptyLabel->raise();
}

void CRecordsPane::FitColumns()
{
    m_delegate->SetTableWidth(m_ui->removeMemberRecordTable->width());
}

void CRecordsPane::showRecords(const QString &planId, const QList<ViolationRecord> &records, bool listed)
{
    // Plan, rooms, filters, search type and page: a different key means another list, not a
    // reload.
    const QString list = listKey(planId);
    const bool otherList = list != m_shownList;
    QTableView *table = m_ui->removeMemberRecordTable;
    // A reload for stored violations keeps the operator's ticks and the row at the top of the
    // view; at the very top the view stays there, so the new rows show.
    const bool live = m_query->LastAnswerLive() && !otherList;
    // Read before ClearRows drops them, and only for a live reload of the same list.
    const QMap<QString, QStringList> ticks = live ? m_delegate->CheckedMembers() : QMap<QString, QStringList>();
    const int scrolled = table->verticalScrollBar()->value();
    // The row at the viewport's top-left, remembered by member and room because its row number may
    // change with the new records.
    const QModelIndex top = table->indexAt(QPoint(1, 1));
    const RowKey topKey(top.data(CRemoveDailyModel::MemberIdRole).toString(),
                        top.data(CRemoveDailyModel::RoomIdRole).toString());
    const bool topIsChild = top.data(CRemoveDailyModel::ChildRole).toBool();
    const int topRow = top.row();
    const int topOffset = top.isValid() ? table->rowViewportPosition(topRow) : 0; // <= 0: partly hidden
    ClearRows();
    m_rowsPlanId = planId;
    m_shownList = list;
    m_model->SetRecords(records, m_query->AllRooms());
    table->setColumnHidden(CRemoveDailyModel::ColRoom, !m_query->AllRooms());
    m_delegate->FitColumns();
    // StoredInAnswer is valid here because this slot runs within the query's emit of
    // SgnRecordsArrived.
    markFresh(m_query->StoredInAnswer());
    // Another page, filter or scope starts at its top; the same list reloaded stays where it was.
    if (otherList) {
        table->scrollToTop();
    } else if (scrolled > table->verticalScrollBar()->minimum()) {
        // Lays the new rows out now, so the scroll range and row positions match them before the
        // position is set.
        table->doItemsLayout();
        // Child rows are reinserted only later, so for them, for a top row gone, or one keeping
        // its number, the raw scroll value is restored.
        const int row = topIsChild ? -1 : m_model->RowOf(topKey.first, topKey.second);
        if (row < 0 || row == topRow) {
            table->verticalScrollBar()->setValue(scrolled);
        } else {
            table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
            // The hidden part of the old top row stays hidden: an offset of -12 moves the bar 12
            // pixels further down.
            if (table->verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
                table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() - topOffset);
        }
    }
    if (live && !ticks.isEmpty()) {
        m_delegate->RestoreChecked(ticks);
        // Listeners of the delegate's selection learn the restored ticks.
        emit m_delegate->sgnSelectedChanged();
    }
    emit SgnRowsShown(listed);
    ShowEmptyLabel(m_model->rowCount() == 0);
    showNavigator();

    // Rows the operator had opened stay open, unless the list is of relation rows or searched.
    if (m_query->Reason() != ViolationReason::RelationPunish && m_query->Keyword().isEmpty()) {
        for (const RowKey &key : qAsConst(m_expandedBeforeReload)) {
            if (m_model->RowOf(key.first, key.second) >= 0)
                expand(key.first, key.second);
        }
    }
    m_expandedBeforeReload.clear();
}

QString CRecordsPane::listKey(const QString &planId) const
{
    // Rooms keep their order, so the same rooms in another order count as another list.
    return QStringList{planId,
                       m_query->Rooms().join(QLatin1Char(',')),
                       QString::number(m_query->State()),
                       QString::number(m_query->Reason()),
                       m_query->Keyword(),
                       QString::number(m_query->SearchType()),
                       QString::number(m_query->Page())}
        .join(QLatin1Char('\n'));
}

void CRecordsPane::showNavigator()
{
    CPageWidget *nav = m_ui->widget_page_nav;
    const int pages = m_query->TotalPages();
    // With no records, page 1 is shown as 0.
    const int page = m_query->TotalRecords() >= 1 ? m_query->Page() : m_query->Page() - 1;
    nav->SetPageInfo(page, pages);
    nav->SetItemCount(m_query->TotalRecords());
    nav->setVisible(pages >= 2);
}

void CRecordsPane::expand(const QString &wxid, const QString &roomId)
{
    m_model->SetExpanded(wxid, roomId, true);
    // A new serial replaces the row's earlier one, so a reply to an earlier request for the row is
    // dropped.
    const int serial = ++m_relationCounter;
    m_relationSerials.insert(RowKey(wxid, roomId), serial);
    CAdvanceChatRoomMgr::Instance()->GetRelationPunishList(wxid, m_rowsPlanId, roomId, QString(), 1, 0, QString(), 0, 0,
                                                           serial);
}

void CRecordsPane::onDrop(bool expanded, const QModelIndex &index)
{
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    if (expanded) {
        expand(wxid, roomId);
        return;
    }
    // Forgetting the serial keeps a reply still on its way from inserting children into the
    // collapsed row.
    m_relationSerials.remove(RowKey(wxid, roomId));
    m_model->RemoveChildren(wxid, roomId);
    m_model->SetExpanded(wxid, roomId, false);
}

void CRecordsPane::OnRelationReply(int serial, const QList<ViolationRecord> &records, const QString &wxid,
                                   const QString &roomId)
{
    const RowKey key(wxid, roomId);
    if (m_relationSerials.value(key) != serial)
        return; // collapsed, reloaded or asked again since
    // Removed once taken, so the row awaits nothing more.
    m_relationSerials.remove(key);
    m_model->InsertChildren(wxid, roomId, records);
}

bool CRecordsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->removeMemberRecordTable && event->type() == QEvent::Resize)
        FitColumns();
    // Not consumed: the table still handles its resize.
    return QObject::eventFilter(watched, event);
}

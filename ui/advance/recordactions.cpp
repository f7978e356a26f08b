/*
 * Routes what the operator does in the record table to the chat-room manager and keeps the tick
 * display in step. The constructor hides the batch bar, and connectParts ties the select-all box,
 * the header box, the delegate's row links and the query's reload requests to the private slots.
 * Ticks live in the pane's delegate. tickedMembers filters them against the rows the model shows
 * and the white list, batchMembers adds the tips for empty results, and kickMembers drops rooms
 * without rights before blacklisting and kicking. Most changes end in m_query->Reload(), whose
 * non-live request clears the ticks. The page calls OnRemovalDone and OnUndoDone with the
 * manager's answers.
 */
#include "ui/advance/recordactions.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/dlginviterelation.h"
#include "ui/advance/recordquery.h"
#include "ui/advance/recordspane.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/tipmsgdlg.h"

#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/widgets/messagebox.h"

namespace {

// Every ticked member is on the white list (or gone from the table): nothing to do.
const QString kAllWhiteListedTip = QStringLiteral("所选成员均在白名单中，未做处理");
// "Select all" takes the rows of the page shown, never those of other pages.
const QString kSelectPageTip = QStringLiteral("选中本页的全部成员");
// %1 takes the delegate's checked count; tickAll shows this tip only when the query has more than
// one page.
const QString kPageSelectedTip = QStringLiteral("已选中本页%1人，其他页的成员未选中");

// The style sheets swap on the batch button as batch mode starts and ends; fitToText runs after
// each swap so the size follows the new border and font.
const char kBatchOnStyle[] = " background: #FFFFFF;border-radius: 2px;border: 1px solid #0A5AE2;color: #666666;";
const char kBatchOffStyle[]
    = " background-color: #FFFFFF;border-radius: 2px;border: 1px solid #E5E5E5;font-size: 14px;color: #666666;";

// fitToText adds this twice: a text advance of 80 asks for 80 + 28 = 108 pixels.
constexpr int kBatchButtonPadding = 14; // each side, border included

// The member's name in the room, for tips.
QString memberName(const QString &wxid, const QString &roomId)
{
    // Falls back to the bare wxid when no nickname is known, so a tip never shows an empty name.
    const QString name = QKaBasic::NickName(wxid, roomId);
    return name.isEmpty() ? wxid : name;
}

// At least `width`, wider when the text and the style's padding need it (the style is set first).
void fitToText(QPushButton *button, int width)
{
    // Undoes the fixed size of an earlier call, and ensurePolished applies the style sheet first,
    // so the metrics and sizeHint below reflect the style just set. Example: width 100, text
    // advance 80 and sizeHint 95 give max(100, max(108, 95)) = 108 by 32.
    button->setMinimumSize(0, 0);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->ensurePolished();
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text()) + 2 * kBatchButtonPadding;
    button->setFixedSize(qMax(width, qMax(textWidth, button->sizeHint().width())), 32);
}

bool mayRemoveIn(const QString &roomId)
{
    // Rights of the logged-in account in that room, owner or manager; kickMembers and toggleBlack
    // both check them per room.
    return QKaBasic::IsRoomOwnerOrRoomManager(QKaBasic::LoginUserID(), roomId);
}

} // namespace

// Parented to the page, so it lives as long as the page. The select-all box and the header box get
// the same tooltip because they do the same thing.
CRecordActions::CRecordActions(Ui::CAdvanceModeWidget *ui, CRecordsPane *pane, CRecordQuery *query, QWidget *page)
    : QObject(page)
    , m_ui(ui)
    , m_pane(pane)
    , m_query(query)
    , m_page(page)
{
    m_ui->widgetBatchControl->hide();
    m_ui->cboxSelectAll->setToolTip(kSelectPageTip);
    m_pane->Header()->SetCheckBoxToolTip(kSelectPageTip);
    connectParts();
}

void CRecordActions::connectParts()
{
    connect(m_ui->pbtnBatchOperate, &QPushButton::clicked, this, &CRecordActions::toggleBatchMode);
    connect(m_ui->pBBatchOut, &QPushButton::clicked, this, &CRecordActions::batchOut);
    connect(m_ui->pBBatchAddBlack, &QPushButton::clicked, this, &CRecordActions::batchBlack);
    connect(m_ui->pBBatchAddWhite, &QPushButton::clicked, this, &CRecordActions::batchWhite);
    connect(m_ui->cboxSelectAll, &QCheckBox::clicked, this, &CRecordActions::tickAll);
    // The header's box is a second "select all".
    connect(m_pane->Header(), &CheckHeadView::SgnStateChanged, this, [this](int state) {
        const bool all = state == CheckHeadView::StateAll;
        m_ui->cboxSelectAll->setChecked(all);
        tickAll(all);
    });
    // The delegate's link clicks each carry the row's index, which the slots read through the
    // model's roles.
    CRemoveDailyDelegate *delegate = m_pane->Delegate();
    connect(delegate, &CRemoveDailyDelegate::SgnKickedClicked, this, &CRecordActions::openInvitations);
    connect(delegate, &CRemoveDailyDelegate::SgnAddBlackClicked, this, &CRecordActions::toggleBlack);
    connect(delegate, &CRemoveDailyDelegate::SgnAddWhiteClicked, this, &CRecordActions::toggleWhite);
    connect(delegate, &CRemoveDailyDelegate::SgnUndoClicked, this, &CRecordActions::undo);
    connect(delegate, &CRemoveDailyDelegate::sgnSelectedChanged, this, &CRecordActions::showTickCount);
    connect(m_pane, &CRecordsPane::SgnRowsCleared, this, &CRecordActions::ResetTicks);
    // Ticks belong to the rows that were shown: a reload starts without any, except the reload
    // for stored violations, which keeps those of the rows still shown.
    connect(m_query, &CRecordQuery::SgnRequest, this, [this](const CRecordQuery::Request &request) {
        // Live reloads keep the ticks. Any other reload drops them, and batch-out visibility is
        // recomputed because the query's room scope may have changed with it.
        if (request.live)
            return;
        ResetTicks();
        if (m_ui->widgetBatchControl->isVisible())
            updateBatchOutButton();
    });
}

void CRecordActions::tip(const QString &text)
{
    QKaBasic::ShowTipMsg(text, 1, m_page);
}

void CRecordActions::ResetTicks()
{
    // Called when rows are cleared, on every non-live reload and when batch mode ends; it clears
    // the delegate, the select-all box, the count label and the header box together so they cannot
    // disagree.
    m_pane->Delegate()->ClearChecked();
    m_ui->cboxSelectAll->setChecked(false);
    m_ui->labelNum->setText(QStringLiteral("0"));
    m_pane->Header()->RefreshHeadView(CheckHeadView::StateNone);
}

void CRecordActions::OnRemovalDone(const QString &roomId, const QStringList &removed, const QStringList &failed)
{
    // The model marks who left and who stayed, and the viewport repaint shows it at once. Example:
    // two failures give a tip counting 2 and naming both members, joined by the list separator.
    m_pane->Model()->MarkRemovals(roomId, removed, failed);
    m_ui->removeMemberRecordTable->viewport()->update();
    if (failed.isEmpty())
        return;
    QStringList names;
    for (const QString &wxid : failed)
        names << memberName(wxid, roomId);
    tip(QStringLiteral("%1名成员移出失败：%2").arg(failed.size()).arg(names.join(QStringLiteral("、"))));
}

void CRecordActions::toggleBatchMode()
{
    QPushButton *button = m_ui->pbtnBatchOperate;
    // The bar's visibility decides the direction, so each click flips between entering and
    // leaving. Entering shows the header box, starts at zero ticks and sizes the button to at
    // least 100 wide. Leaving clears the ticks and sizes the button to at least 88.
    const bool entering = !m_ui->widgetBatchControl->isVisible();
    m_ui->widgetBatchControl->setVisible(entering);
    m_pane->Delegate()->SetBatchMode(entering);
    m_pane->Header()->SetCheckBoxVisible(entering);
    if (entering) {
        m_ui->cboxSelectAll->setChecked(false);
        button->setText(QStringLiteral("完成批量管理"));
        button->setDefault(true);
        m_ui->labelNum->setText(QStringLiteral("0"));
        button->setStyleSheet(QString::fromLatin1(kBatchOnStyle));
        fitToText(button, 100);
        updateBatchOutButton();
    } else {
        button->setText(QStringLiteral("批量管理"));
        ResetTicks();
        button->setStyleSheet(QString::fromLatin1(kBatchOffStyle));
        fitToText(button, 88);
    }
    m_ui->removeMemberRecordTable->viewport()->update();
}

void CRecordActions::updateBatchOutButton()
{
    // Kicking needs the room's ownership; with one room shown that is known before any tick.
    bool mayKick = true;
    // With all rooms queried the button stays visible and rights are checked per room at kick
    // time. With one room it shows only when the login user is that room's owner.
    if (!m_query->AllRooms())
        mayKick = QKaBasic::RoomInfo(m_query->RoomId()).Owner() == QKaBasic::LoginUserID();
    m_ui->pBBatchOut->setVisible(mayKick);
}

void CRecordActions::showTickCount()
{
    // Compares ticks with the rows that can be ticked. Example: with 5 tickable rows, 5 ticks give
    // StateAll, 2 give StatePartial and 0 give StateNone. With no rows, all stays false.
    const int count = m_pane->Delegate()->CheckedCount();
    m_ui->labelNum->setText(QString::number(count));
    const int rows = m_pane->Delegate()->TickableCount();
    const bool all = rows > 0 && count >= rows;
    m_ui->cboxSelectAll->setChecked(all);
    m_pane->Header()->RefreshHeadView(all             ? CheckHeadView::StateAll
                                          : count > 0 ? CheckHeadView::StatePartial
                                                      : CheckHeadView::StateNone);
}

void CRecordActions::tickAll(bool ticked)
{
    // The header shows StateAll only when ticking actually ticked something, so an empty page
    // stays at StateNone.
    m_pane->Delegate()->SetAllChecked(ticked);
    m_ui->labelNum->setText(QString::number(m_pane->Delegate()->CheckedCount()));
    m_pane->Header()->RefreshHeadView(ticked && m_pane->Delegate()->CheckedCount() > 0 ? CheckHeadView::StateAll
                                                                                       : CheckHeadView::StateNone);
    m_ui->removeMemberRecordTable->viewport()->update();
    if (ticked && m_query->TotalPages() > 1)
        tip(kPageSelectedTip.arg(m_pane->Delegate()->CheckedCount()));
}

QHash<QString, QStringList> CRecordActions::tickedMembers() const
{
    // Per room, duplicates are dropped and rooms left empty are not inserted. Example: ticks {A:
    // [x, x, w]} with w white-listed give {A: [x]}.
    QHash<QString, QStringList> out;
    const QMap<QString, QStringList> ticked = m_pane->Delegate()->CheckedMembers();
    for (auto it = ticked.cbegin(); it != ticked.cend(); ++it) {
        QStringList members;
        for (const QString &wxid : it.value()) {
            // Only rows shown now (records and their invitees), never a white-listed member.
            if (m_pane->Model()->IsShown(wxid, it.key()) && !QKaCfg::IsWhiteUser(wxid) && !members.contains(wxid))
                members << wxid;
        }
        if (!members.isEmpty())
            out.insert(it.key(), members);
    }
    return out;
}

QHash<QString, QStringList> CRecordActions::batchMembers(const QString &nothingTickedTip)
{
    // Both an empty tick set and a fully filtered one return an empty hash, each after its own
    // tip, so callers only test isEmpty.
    if (m_pane->Delegate()->CheckedCount() == 0) {
        tip(nothingTickedTip);
        return {};
    }
    const QHash<QString, QStringList> ticked = tickedMembers();
    if (ticked.isEmpty())
        tip(kAllWhiteListedTip);
    return ticked;
}

void CRecordActions::kickMembers(QHash<QString, QStringList> members, bool addToBlack, const QString &refusalTip)
{
    // members is a copy, so rooms can be removed from it while iterating the key list taken here.
    // One tip covers every refused room. Blacklisting is done per room before the single batch
    // kick, and the rows are reloaded afterwards.
    const QStringList rooms = members.keys();
    bool refused = false;
    for (const QString &room : rooms) {
        if (!mayRemoveIn(room)) {
            members.remove(room);
            refused = true;
        }
    }
    if (refused)
        tip(refusalTip);
    if (members.isEmpty())
        return;
    if (addToBlack) {
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            CAdvanceChatRoomMgr::Instance()->AddMembersToBlackList(it.key(), it.value());
    }
    CAdvanceChatRoomMgr::Instance()->BatchKickRoom(members, addToBlack);
    m_query->Reload();
}

void CRecordActions::batchOut()
{
    // Taken before the question: a reload while it is open clears the ticks.
    const QHash<QString, QStringList> ticked = batchMembers(QStringLiteral("请先勾选需要踢出的成员"));
    if (ticked.isEmpty())
        return;
    // Only a result of 1 from the dialog proceeds; the dialog's own choice decides whether the
    // kicked members are also blacklisted.
    CTipMsgDlg dialog(m_page);
    dialog.setFixedSize(CTipMsgDlg::kWidth, CTipMsgDlg::kHeight);
    if (dialog.exec() != 1)
        return;
    kickMembers(ticked, dialog.IsAddToBlack(), QStringLiteral("您不是部分群的群主或管理员，这些群的成员未被踢出"));
}

void CRecordActions::batchBlack()
{
    // The blacklist batch always kicks with addToBlack set, after a yes to the confirmation.
    const QHash<QString, QStringList> ticked = batchMembers(QStringLiteral("请先勾选群成员"));
    if (ticked.isEmpty())
        return;
    if (CMessageBox::question(m_page, QStringLiteral("确认提示"),
                              QStringLiteral("<p>将选中的群成员批量加入到黑名单并移出群，确定加入黑名单吗？ </p>"))
        != QMessageBox::Yes)
        return;
    kickMembers(ticked, true, QStringLiteral("您不是部分群的群主或管理员，这些群的成员未被处理"));
}

void CRecordActions::batchWhite()
{
    // White-listing checks no room rights and kicks nobody: each room's members are listed, then
    // the rows reload.
    const QHash<QString, QStringList> members = batchMembers(QStringLiteral("请先勾选群成员"));
    if (members.isEmpty())
        return;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        CAdvanceChatRoomMgr::Instance()->AddMembersToWhiteList(it.key(), it.value());
    m_query->Reload();
}

void CRecordActions::openInvitations(const QModelIndex &index)
{
    // The dialog is built from the row's member, room and inviter roles plus the plan of the rows
    // shown; an exec() result of 1 reloads the table.
    CDlgInviteRelation dialog(m_page, index.data(CRemoveDailyModel::MemberIdRole).toString(),
                              index.data(CRemoveDailyModel::RoomIdRole).toString(),
                              index.data(CRemoveDailyModel::InviterIdRole).toString(),
                              index.data(CRemoveDailyModel::InviterNickNameRole).toString(),
                              index.data(CRemoveDailyModel::InviterHeadUrlRole).toString(), m_pane->RowsPlanId());
    if (dialog.exec() == 1)
        m_query->Reload();
}

// One member is blacklisted the way a batch is: listed, then removed through a batch of one.
void CRecordActions::toggleBlack(const QModelIndex &index)
{
    // A row without a member id does nothing. Un-blacklisting removes the member from the
    // blacklist without naming a room, while blacklisting names the row's room.
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    // Taken before the question: rows of another plan may arrive while it is open.
    const QString planName = CAdvanceChatRoomMgr::Instance()->GetPlanNameByPlanIdText(m_pane->RowsPlanId());
    if (wxid.isEmpty())
        return;
    const QString name = memberName(wxid, roomId);
    if (index.data(CRemoveDailyModel::BlackRole).toBool()) {
        CAdvanceChatRoomMgr::Instance()->RemoveMembersFromBlackList({wxid});
        tip(QStringLiteral("已将[%1]成功移出黑名单").arg(name));
    } else {
        // Blacklisting also removes the member from the room: the operator confirms it first.
        const QString text
            = QStringLiteral("<p>将[%1]加入黑名单并移出群，确定加入黑名单吗？</p>").arg(name.toHtmlEscaped());
        if (CMessageBox::question(m_page, QStringLiteral("确认提示"), text) != QMessageBox::Yes)
            return;
        // The member is blacklisted even without rights in the room; only the kick depends on
        // mayRemoveIn.
        CAdvanceChatRoomMgr::Instance()->AddMembersToBlackList(roomId, {wxid});
        if (mayRemoveIn(roomId)) {
            CAdvanceChatRoomMgr::Instance()->BatchKickRoom({{roomId, {wxid}}}, true);
            tip(QStringLiteral("已将[%1]成功加入黑名单").arg(name));
        } else {
            // One tip that says both: tips shown at once cover each other.
            tip(QStringLiteral("已将[%1]成功加入黑名单；您不是该群的群主或管理员，无法将[%1]移出群聊").arg(name));
        }
    }
    // Uses the plan name captured before the question, so the records of the plan the row belonged
    // to are updated.
    storeListStates(planName, wxid, roomId);
    m_query->Reload();
}

void CRecordActions::toggleWhite(const QModelIndex &index)
{
    // Like toggleBlack but without a question, a kick or a reload: only the viewport repaints
    // after the records are updated.
    const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    const QString roomId = index.data(CRemoveDailyModel::RoomIdRole).toString();
    if (wxid.isEmpty())
        return;
    const QString name = memberName(wxid, roomId);
    if (index.data(CRemoveDailyModel::WhiteRole).toBool()) {
        CAdvanceChatRoomMgr::Instance()->RemoveMembersFromWhiteList({wxid});
        tip(QStringLiteral("已成功将[%1]移出白名单").arg(name));
    } else {
        CAdvanceChatRoomMgr::Instance()->AddMembersToWhiteList(roomId, {wxid});
        tip(QStringLiteral("已成功将[%1]加入到白名单").arg(name));
    }
    storeListStates(CAdvanceChatRoomMgr::Instance()->GetPlanNameByPlanIdText(m_pane->RowsPlanId()), wxid, roomId);
    m_ui->removeMemberRecordTable->viewport()->update();
}

void CRecordActions::undo(const QModelIndex &index)
{
    // Rows that cannot be undone ignore the click.
    if (!index.data(CRemoveDailyModel::UndoableRole).toBool())
        return;
    // Taken before the question: a reload may replace the rows while it is open.
    ViolationRecord record;
    record.wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
    record.room_id = index.data(CRemoveDailyModel::RoomIdRole).toString();
    record.nick_name = index.data(CRemoveDailyModel::MemberNameRole).toString();
    record.is_black = index.data(CRemoveDailyModel::RemovalBlacklistedRole).toBool();
    if (record.wxid.isEmpty())
        return;
    const QString text
        = QStringLiteral(
              "确定撤销对“%1”的处理？撤销后将其移出黑名单（如由本次处理加入），并把其在本群的违规记录标记为误判。")
              .arg(record.nick_name.toHtmlEscaped());
    if (CMessageBox::question(m_page, QStringLiteral("确认提示"), text) != QMessageBox::Yes)
        return;
    // The result arrives later through OnUndoDone.
    CAdvanceChatRoomMgr::Instance()->UndoRemoval(record);
}

void CRecordActions::OnUndoDone(const QString &roomId, const QString &memberId)
{
    // The arguments are not used: any finished undo gives the same tip and reloads the rows.
    Q_UNUSED(roomId)
    Q_UNUSED(memberId)
    // The host offers no invitation: the operator invites the member again if wanted.
    tip(QStringLiteral("已撤销。如需让其回到群聊，请重新邀请。"));
    m_query->Reload();
}

void CRecordActions::storeListStates(const QString &planName, const QString &wxid, const QString &roomId)
{
    // Reads the member's black and white state after the change and writes 1 or 0 into each of the
    // member's records for that plan and room. The loop variable is a copy that is changed and
    // handed to UpdateViolationRecord.
    const int black = QKaCfg::IsBlackUser(wxid) ? 1 : 0;
    const int white = QKaCfg::IsWhiteUser(wxid) ? 1 : 0;
    const QList<ViolationRecord> records
        = CAdvanceChatRoomMgr::Instance()->GetViolationRecordsOfMember(planName, roomId, wxid);
    for (ViolationRecord record : records) {
        record.is_black_member = black;
        record.is_white_member = white;
        CAdvanceChatRoomMgr::Instance()->UpdateViolationRecord(record);
    }
}

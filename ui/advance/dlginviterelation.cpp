/*
 * Shows a two-column tree of one member's invitation relations in a room. The source inviter, when
 * given and different, is the root, with the member beneath; under the member is everyone reached
 * by following the room's inviter links recursively. Each row keeps its id, name, presence and
 * tickability in item data roles, and a transparent widget draws the picture, name and tags over
 * column 0. The operator's ticks live in TickedRole, and refreshCheckState derives the visible
 * check box from them. Clicks therefore go through checktreeItem, which flips the tick, pushes it
 * down with passTick and refreshes the ancestors. Kicking checks rights, asks a question naming
 * the ticked members and posts a relation punishment through CAdvanceChatRoomMgr.
 */
#include "ui/advance/dlginviterelation.h"
#include "ui_dlginviterelation.h"

#include "advance/advancechatroommgr.h"
#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/qkachatroominfo.h"
#include "host/widgets/messagebox.h"
#include "ui/advance/uiresources.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
const QString kNameInRoomStyle = QStringLiteral("QLabel{color: #666666;font-size:14px;}");
const QString kNameLeftStyle = QStringLiteral("QLabel{color: #BBBBBB;font-size:14px;}");
const QString kSourceTagStyle = QStringLiteral("QLabel{color:#FAAD14;font-size:14px;}");
const QString kInvitedTagStyle = QStringLiteral("QLabel{color: #999999;font-size:14px;}");
const QString kLeftBadgeStyle = QStringLiteral(
    "QLabel{background: #F5F5F5;border-radius: 2px;font-size:12px;border: 1px solid rgba(0, 0, 0, 0.15);"
    "color:#999999;padding:0px 4px;}");
const QString kRightsTip = QStringLiteral("仅群主或管理员群可踢出群成员");
constexpr int kNamesInQuestion = 10;

QLabel *plainLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}
} // namespace

CDlgInviteRelation::CDlgInviteRelation(QWidget *parent, const QString &wxid, const QString &roomId,
                                       const QString &inviteWxid, const QString &inviteNickName,
                                       const QString &inviteHeadUrl, const QString &planId)
    : CTDialog(parent)
    , m_ui(new Ui::CDlgInviteRelation)
    , m_wxid(wxid)
    , m_roomId(roomId)
    , m_inviteWxid(inviteWxid)
    , m_inviteNickName(inviteNickName)
    , m_inviteHeadUrl(inviteHeadUrl)
    , m_planId(planId)
{
    InitUiAdvanceResources();
    m_ui->setupUi(contentWidget());
    setModal(true);
    resize(560, 480);
    QTreeWidget *tree = m_ui->treeWidget;
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
    tree->setColumnCount(2);
    // The violator is the current item; nothing is shown as selected.
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
    setTitle(QStringLiteral("“%1”的邀请关系树").arg(GetNickName(wxid)));

    // Ticks follow clicks on the row, not the item's check state, because refreshCheckState
    // rewrites that state from TickedRole.
    connect(tree, &QTreeWidget::itemClicked, this, &CDlgInviteRelation::checktreeItem);
    connect(m_ui->btnkick, &QPushButton::clicked, this, &CDlgInviteRelation::OnKickClicked);
    connect(m_ui->btnkickandblack, &QPushButton::clicked, this, &CDlgInviteRelation::OnKickAndBlackClicked);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buildTree();
}

CDlgInviteRelation::~CDlgInviteRelation()
{
    delete m_ui;
}

QString CDlgInviteRelation::GetNickName(const QString &WxId) const
{
    // Falls back to the id when the room has no name for the member.
    const QString name = QKaBasic::NickName(WxId, m_roomId);
    return name.isEmpty() ? WxId : name;
}

QTreeWidgetItem *CDlgInviteRelation::ItemOf(const QString &wxid) const
{
    return m_items.value(wxid);
}

void CDlgInviteRelation::buildTree()
{
    m_ui->treeWidget->clear();
    m_items.clear();
    const QKaChatRoomInfo info = QKaBasic::RoomInfo(m_roomId);
    QHash<QString, QStringList> invitees; // inviter -> members they invited, in joining order
    const QList<QKaRoomMemInfo> members = info.MemberList();
    for (const QKaRoomMemInfo &member : members) {
        if (!member.InviterId().isEmpty())
            invitees[member.InviterId()] << member.WxId();
    }

    // placed starts with the member, so an invitation chain leading back to them (or a
    // self-invite) cannot add them a second time under their own branch.
    QSet<QString> placed{m_wxid};
    QTreeWidgetItem *memberItem = nullptr;
    const QString memberName = GetNickName(m_wxid);
    // The source inviter is shown only when it is known and is not the member; otherwise the
    // member is the only root.
    if (!m_inviteWxid.isEmpty() && m_inviteWxid != m_wxid) {
        QString inviterName = QKaBasic::NickName(m_inviteWxid, m_roomId);
        // The name is looked up in this order: the room's name, then the nickname passed in, then
        // the bare id.
        if (inviterName.isEmpty())
            inviterName = m_inviteNickName.isEmpty() ? m_inviteWxid : m_inviteNickName;
        QTreeWidgetItem *top = addItem(nullptr, m_inviteWxid, inviterName, QStringLiteral("(源头邀请人)"), true);
        placed.insert(m_inviteWxid);
        memberItem = addItem(top, m_wxid, memberName, QStringLiteral("(来自%1的邀请)").arg(inviterName), false);
    } else {
        memberItem = addItem(nullptr, m_wxid, memberName, QString(), false);
    }
    // Recursion is depth-first in member-list order and starts only at the member. Members invited
    // by the source inviter but not reached through the member are not shown.
    addInvitees(memberItem, m_wxid, invitees, &placed);
    m_ui->treeWidget->expandAll();

    // The violator and those they brought in start ticked; the source inviter does not.
    // (also when the violator left the room already and cannot be ticked itself).
    setTicked(memberItem, true);
    passTick(memberItem, true);
    // setTicked refreshed the box before the children were ticked. If the member cannot be ticked,
    // that state was unchecked, and this second pass turns it partial once something below is
    // ticked.
    refreshCheckState(memberItem);
    // This turns the source inviter's box partial when anything under it is ticked.
    updateParentItem(memberItem);
    m_ui->treeWidget->scrollToItem(memberItem);
    // NoUpdate makes the member the current item without selecting it.
    m_ui->treeWidget->setCurrentItem(memberItem, 0, QItemSelectionModel::NoUpdate);

    // The buttons stay enabled. kick checks the rights again, and the tool tip only explains why
    // it will refuse.
    if (!mayKick()) {
        m_ui->btnkick->setToolTip(kRightsTip);
        m_ui->btnkickandblack->setToolTip(kRightsTip);
    }
}

QTreeWidgetItem *CDlgInviteRelation::addItem(QTreeWidgetItem *parent, const QString &wxid, const QString &name,
                                             const QString &tag, bool sourceInviter)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_ui->treeWidget);
    const QString login = QKaBasic::LoginUserID();
    // Presence is read from the member's own room list rather than from the room's member list.
    const bool inRoom = QKaBasic::UserRoomIDList(wxid, false).contains(m_roomId);
    const bool protectedMember = wxid == login || wxid == QKaBasic::RoomInfo(m_roomId).Owner()
        || QKaCfg::IsWhiteUser(wxid);
    const bool tickable = inRoom && !protectedMember;
    item->setData(0, WxIdRole, wxid);
    item->setData(0, NameRole, name);
    item->setData(0, InRoomRole, inRoom);
    item->setData(0, TickableRole, tickable);
    item->setData(0, TickedRole, false);
    item->setData(0, ItemTextRole, name + QStringLiteral("：微信号：") + wxid);
    item->setCheckState(0, Qt::Unchecked);
    // Untickable rows are disabled, which greys them out. checktreeItem also tests TickableRole
    // before acting.
    if (!tickable)
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    // Both values are escaped because the tool tip is rich text.
    const QString tip = QStringLiteral("<qt>微信号：%1<br/>昵称：%2</qt>").arg(wxid.toHtmlEscaped(), name.toHtmlEscaped());
    item->setToolTip(0, tip);
    item->setToolTip(1, tip);

    // Picture and labels sit over column 0 right of the tree's own check box; clicks go through
    // them to the tree.
    auto *row = new QWidget;
    // The overlay ignores the mouse, so clicks land on the tree item and reach itemClicked.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    const int lead = leadWidth();
    layout->setContentsMargins(lead, 0, 8, 0);
    layout->setSpacing(6);
    auto *head = new QLabel(row);
    head->setFixedSize(m_ui->treeWidget->iconSize());
    head->setScaledContents(true);
    head->setPixmap(QKaBasic::GetUserHeadImg(wxid));
    layout->addWidget(head);
    QLabel *nameLabel = plainLabel(name, inRoom ? kNameInRoomStyle : kNameLeftStyle, row);
    if (wxid == m_wxid) {
        QFont bold = nameLabel->font();
        bold.setBold(true);
        nameLabel->setFont(bold);
    }
    layout->addWidget(nameLabel);
    if (!tag.isEmpty())
        layout->addWidget(plainLabel(tag, sourceInviter ? kSourceTagStyle : kInvitedTagStyle, row));
    if (!inRoom)
        layout->addWidget(plainLabel(QStringLiteral("已退群"), kLeftBadgeStyle, row));
    layout->addStretch(1);
    m_ui->treeWidget->setItemWidget(item, 0, row);
    row->ensurePolished(); // the labels' style sheets decide their width
    // Adding the indentation to the overlay's width lets the tree's ResizeToContents column fit
    // the drawn row. The height of 36 is the row height leadWidth measures with.
    item->setSizeHint(0, QSize(row->sizeHint().width() + m_ui->treeWidget->indentation(), 36));
    item->setText(1, QStringLiteral("微信号：") + wxid);
    item->setForeground(1, QColor("#BBBBBB"));
    // Each id is inserted once, since every caller checks or fills placed first.
    m_items.insert(wxid, item);
    return item;
}

void CDlgInviteRelation::addInvitees(QTreeWidgetItem *parent, const QString &inviterId,
                                     const QHash<QString, QStringList> &invitees, QSet<QString> *placed)
{
    // The parent's name goes into each child's "invited by" tag.
    const QString inviterName = parent->data(0, NameRole).toString();
    const QStringList ids = invitees.value(inviterId);
    for (const QString &id : ids) {
        if (placed->contains(id))
            continue; // invited each other, or already shown
        placed->insert(id);
        QTreeWidgetItem *item = addItem(parent, id, GetNickName(id), QStringLiteral("(来自%1的邀请)").arg(inviterName),
                                        false);
        addInvitees(item, id, invitees, placed);
    }
}

void CDlgInviteRelation::checktreeItem(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item || !item->data(0, TickableRole).toBool())
        return;
    // Toggles the tick. setTicked still forces false for an item that cannot be ticked.
    setTicked(item, !item->data(0, TickedRole).toBool());
    treeItemChanged(item);
    updateParentItem(item);
}

void CDlgInviteRelation::treeItemChanged(QTreeWidgetItem *item)
{
    passTick(item, item->data(0, TickedRole).toBool());
    refreshCheckState(item);
}

void CDlgInviteRelation::passTick(QTreeWidgetItem *item, bool ticked)
{
    // Members who cannot be ticked stay unticked but pass the choice on to those below them.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        child->setData(0, TickedRole, ticked && child->data(0, TickableRole).toBool());
        passTick(child, ticked);
        // Refreshed after the recursion, so a partial box reflects grandchildren that were already
        // updated.
        refreshCheckState(child);
    }
}

void CDlgInviteRelation::updateParentItem(QTreeWidgetItem *item)
{
    // Each ancestor is recomputed from TickedRole in its subtree, not from the boxes shown below
    // it, so the walk upward needs no particular order.
    for (QTreeWidgetItem *parent = item ? item->parent() : nullptr; parent; parent = parent->parent())
        refreshCheckState(parent);
}

void CDlgInviteRelation::setTicked(QTreeWidgetItem *item, bool ticked)
{
    item->setData(0, TickedRole, ticked && item->data(0, TickableRole).toBool());
    refreshCheckState(item);
}

bool CDlgInviteRelation::hasTickedDescendant(QTreeWidgetItem *item) const
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->data(0, TickedRole).toBool() || hasTickedDescendant(child))
            return true;
    }
    return false;
}

void CDlgInviteRelation::refreshCheckState(QTreeWidgetItem *item)
{
    // Example: an unticked item with a ticked grandchild shows partly checked. An item with no
    // tick anywhere below shows unchecked.
    Qt::CheckState state = Qt::Unchecked;
    if (item->data(0, TickedRole).toBool())
        state = Qt::Checked;
    else if (hasTickedDescendant(item))
        state = Qt::PartiallyChecked;
    // Writes the check state only when it changes.
    if (item->checkState(0) != state)
        item->setCheckState(0, state);
}

QHash<QString, QString> CDlgInviteRelation::TickedMembers() const
{
    QHash<QString, QString> members;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const QTreeWidgetItem *item = it.value();
        // TickableRole is tested again, so only members that can actually be kicked are returned.
        if (item->data(0, TickedRole).toBool() && item->data(0, TickableRole).toBool())
            members.insert(it.key(), item->data(0, NameRole).toString());
    }
    return members;
}

int CDlgInviteRelation::leadWidth() const
{
    QTreeWidget *tree = m_ui->treeWidget;
    QStyleOptionViewItem option;
    // Asks the tree's own style where it would draw a check indicator in a 400 by 36 item with
    // text. The overlay then starts 8 pixels right of that indicator under any style.
    option.initFrom(tree->viewport());
    option.rect = QRect(0, 0, 400, 36);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("x");
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QRect check = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    return check.right() + 8;
}

bool CDlgInviteRelation::mayKick() const
{
    const QString login = QKaBasic::LoginUserID();
    // An empty login id means no account is known, which counts as no rights.
    return !login.isEmpty() && QKaBasic::IsRoomOwnerOrRoomManager(login, m_roomId);
}

void CDlgInviteRelation::kick(bool addToBlack)
{
    if (!mayKick()) {
        CMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("非群主或管理员，请联系群主或管理员操作。"));
        return;
    }
    // With no tickable member at all, the dialog stays open and shows a tip. With tickable members
    // but none ticked, it falls through and closes without posting anything.
    if (!hasTickable()) {
        QKaBasic::ShowTipMsg(QStringLiteral("没有可移出的成员"), 1, this);
        return;
    }
    const QHash<QString, QString> members = TickedMembers();
    if (!members.isEmpty()) {
        if (CMessageBox::question(this, QStringLiteral("确认提示"), kickQuestion()) != QMessageBox::Yes)
            return;
        const bool isOwner = QKaBasic::RoomInfo(m_roomId).Owner() == QKaBasic::LoginUserID();
        // isOwner is read fresh from the room info at the moment of the kick.
        CAdvanceChatRoomMgr::Instance()->PostRelationPunish(m_planId, m_roomId, m_wxid, members, isOwner, addToBlack,
                                                             1);
    }
    // The dialog also closes when nothing was ticked.
    accept();
}

bool CDlgInviteRelation::hasTickable() const
{
    for (const QTreeWidgetItem *item : m_items) {
        if (item->data(0, TickableRole).toBool())
            return true;
    }
    return false;
}

QString CDlgInviteRelation::kickQuestion() const
{
    // Names in the order the tree shows them, so the operator finds them where they looked.
    QStringList names;
    // The iterator walks the tree in display order, unlike m_items, whose order is the hash's.
    for (QTreeWidgetItemIterator it(m_ui->treeWidget); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        if (item->data(0, TickedRole).toBool() && item->data(0, TickableRole).toBool())
            names << item->data(0, NameRole).toString();
    }
    // At most ten names are shown, escaped for the rich-text question. With 12 ticked, ten names
    // are followed by the "等" marker and the count reads 12.
    QString shown = QStringList(names.mid(0, kNamesInQuestion)).join(QStringLiteral("、")).toHtmlEscaped();
    if (names.size() > kNamesInQuestion)
        shown += QStringLiteral("等");
    return QStringLiteral("<p>确定将选中的%1名成员踢出群聊？</p><p>%2</p>").arg(QString::number(names.size()), shown);
}

void CDlgInviteRelation::OnKickClicked()
{
    kick(false);
}

void CDlgInviteRelation::OnKickAndBlackClicked()
{
    kick(true);
}

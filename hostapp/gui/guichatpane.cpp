/*
 * Builds the three-column chat view (room list, transcript with composer, member list) and turns
 * the composer's fields into simulated incoming messages on the platform. The current room is held
 * by the member model, so SelectRoom sets it there first, and the header, sender combo, buttons
 * and transcript follow from it. Posting, adding and removing members, and creating rooms call the
 * platform and report failures as text. The log's SgnRoomsChanged and SgnEntryAdded signals reload
 * the lists and keep the transcript scrolled to its end.
 */
#include "hostapp/gui/guichatpane.h"
#include "ui_guichatpane.h"

#include "host/sim/simplatform.h"
#include "hostapp/gui/guiaddmemberdlg.h"
#include "hostapp/gui/guiavatar.h"
#include "hostapp/gui/guibubbledelegate.h"
#include "hostapp/gui/guichatlog.h"
#include "hostapp/gui/guicontactdelegate.h"
#include "hostapp/gui/guimemberlistmodel.h"
#include "hostapp/gui/guimessagexml.h"
#include "hostapp/gui/guinewroomdlg.h"
#include "hostapp/gui/guiroomlistmodel.h"
#include "hostapp/gui/guitranscriptmodel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

namespace {
// Avatar sizes in pixels for the room list, the member list and the sender combo's icons.
constexpr int kRoomAvatar = 40;
constexpr int kMemberAvatar = 32;
constexpr int kSenderAvatar = 20;

// Selectors refer to object names from the ui form; renaming a widget there drops its styling.
// StyleSheet returns this text, and the constructor does not apply it.
const char *const kPaneStyle = R"(
#CGuiChatPane, #widgetRooms, #widgetMembers { background: #FFFFFF; }
#widgetConversation { background: #F5F6F7; }
#listTranscript { background: #F5F6F7; border: none; }
#listRooms, #listMembers { background: #FFFFFF; border: none; }
#labelRoomsTitle, #labelMembersTitle, #labelRoomName { font-size: 15px; font-weight: bold; color: #1A1A1A; }
#labelRoomInfo { color: #999999; font-size: 12px; }
#widgetComposer { background: #FFFFFF; border-top: 1px solid #E5E5E5; }
#labelPostError { color: #E5484D; font-size: 12px; }
#labelSender, #labelKind { color: #666666; font-size: 13px; }
#pbtnNewRoom { padding: 4px 10px; font-size: 12px; }
#pbtnAddMember, #pbtnRemoveMember { padding: 5px 6px; }
QSplitter::handle { background: #E5E5E5; }
QPushButton { background: #0A5AE2; color: #FFFFFF; border: none; border-radius: 2px; padding: 5px 14px; font-size: 13px; }
QPushButton:hover { background: #2B72EC; }
QPushButton:disabled { background: #9DBDF3; }
#pbtnRemoveMember, #pbtnBrowsePicture { background: #FFFFFF; color: #333333; border: 1px solid #D9D9D9; }
#pbtnRemoveMember:hover, #pbtnBrowsePicture:hover { border-color: #0A5AE2; color: #0A5AE2; }
QLineEdit, QPlainTextEdit, QComboBox { border: 1px solid #D9D9D9; border-radius: 2px; padding: 4px 6px; background: #FFFFFF; font-size: 13px; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border-color: #0A5AE2; }
QDialog { background: #FFFFFF; }
QDialog QLabel { color: #333333; font-size: 13px; }
#pbtnCancel { background: #FFFFFF; color: #333333; border: 1px solid #D9D9D9; }
#pbtnCancel:hover { border-color: #0A5AE2; color: #0A5AE2; }
)";
}

CGuiChatPane::CGuiChatPane(CSimPlatform *platform, CGuiChatLog *log, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::CGuiChatPane)
    , m_platform(platform)
    , m_log(log)
    , m_roomModel(new CGuiRoomListModel(platform, this))
    , m_memberModel(new CGuiMemberListModel(platform, this))
    , m_transcriptModel(new CGuiTranscriptModel(log, this))
{
    // Must run before any other use of m_ui, which it fills.
    m_ui->setupUi(this);

    m_ui->listRooms->setModel(m_roomModel);
    // Each contact delegate is given the avatar size and the model roles it reads for the subtitle
    // and the tag.
    m_ui->listRooms->setItemDelegate(new CGuiContactDelegate(kRoomAvatar, CGuiRoomListModel::SubtitleRole,
                                                             CGuiRoomListModel::TagRole, m_ui->listRooms));
    // Mouse tracking lets the view report hover without a pressed button.
    m_ui->listRooms->setMouseTracking(true);
    m_ui->listMembers->setModel(m_memberModel);
    m_ui->listMembers->setItemDelegate(new CGuiContactDelegate(kMemberAvatar, CGuiMemberListModel::SubtitleRole,
                                                               CGuiMemberListModel::TagRole, m_ui->listMembers));
    m_ui->listMembers->setMouseTracking(true);
    m_ui->listRooms->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui->listMembers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui->listTranscript->setModel(m_transcriptModel);
    m_ui->listTranscript->setItemDelegate(new CGuiBubbleDelegate(m_ui->listTranscript));
    // Adjust lays items out again on resize, so bubble heights follow the new width.
    m_ui->listTranscript->setResizeMode(QListView::Adjust);
    // Rows differ in height, so the view scrolls by pixels rather than by whole items.
    m_ui->listTranscript->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_ui->listTranscript->setSelectionMode(QAbstractItemView::NoSelection);
    m_ui->listTranscript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every kind of post gets the same room, so switching kinds does not move the transcript.
    m_ui->stackedCompose->setFixedHeight(100);
    m_ui->widgetComposer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ui->comboSender->setMinimumWidth(112);
    m_ui->comboKind->setFixedWidth(88);
    // Lets eventFilter catch Ctrl+Enter in the post editor.
    m_ui->textEditPost->installEventFilter(this);
    m_ui->comboSender->setIconSize(QSize(kSenderAvatar, kSenderAvatar));
    // Plain text makes room and member names that look like markup show literally.
    m_ui->labelPostError->setTextFormat(Qt::PlainText);
    m_ui->labelRoomName->setTextFormat(Qt::PlainText);
    m_ui->labelRoomInfo->setTextFormat(Qt::PlainText);
    m_ui->labelMembersTitle->setTextFormat(Qt::PlainText);

    m_ui->widgetRooms->setMinimumWidth(150);
    m_ui->widgetMembers->setMinimumWidth(164);
    m_ui->widgetConversation->setMinimumWidth(316);
    m_ui->splitterChat->setStretchFactor(0, 0);
    m_ui->splitterChat->setStretchFactor(1, 1);
    m_ui->splitterChat->setStretchFactor(2, 0);
    // The sizes match the minimum widths set above; with stretch only on the middle column,
    // resizing the window widens or narrows just the conversation.
    m_ui->splitterChat->setSizes({150, 326, 164});

    connect(m_ui->listRooms, &QListView::clicked, this, &CGuiChatPane::onRoomClicked);
    connect(m_ui->listMembers, &QListView::clicked, this, &CGuiChatPane::onMemberClicked);
    // The combo's index selects the stacked page, so the combo's items, the stack's pages and the
    // Post kinds in postCurrent must stay in the same order.
    connect(m_ui->comboKind, QOverload<int>::of(&QComboBox::currentIndexChanged), m_ui->stackedCompose,
            &QStackedWidget::setCurrentIndex);
    connect(m_ui->pbtnSend, &QPushButton::clicked, this, &CGuiChatPane::Post);
    connect(m_ui->pbtnBrowsePicture, &QPushButton::clicked, this, &CGuiChatPane::onBrowsePicture);
    connect(m_ui->pbtnAddMember, &QPushButton::clicked, this, &CGuiChatPane::onAddMemberClicked);
    connect(m_ui->pbtnRemoveMember, &QPushButton::clicked, this, &CGuiChatPane::onRemoveMemberClicked);
    connect(m_ui->pbtnNewRoom, &QPushButton::clicked, this, &CGuiChatPane::onNewRoomClicked);
    connect(log, &CGuiChatLog::SgnRoomsChanged, this, &CGuiChatPane::onRoomsChanged);
    connect(log, &CGuiChatLog::SgnEntryAdded, this, [this](const QString &roomId) {
        // Lines added to other rooms leave the view where it is.
        if (roomId == CurrentRoomId())
            scrollToEnd();
    });

    const QStringList rooms = platform->roomIds();
    // With no rooms, an empty id is selected, which disables the send and member buttons.
    SelectRoom(rooms.isEmpty() ? QString() : rooms.constFirst());
}

QString CGuiChatPane::StyleSheet()
{
    return QString::fromUtf8(kPaneStyle);
}

CGuiChatPane::~CGuiChatPane()
{
    delete m_ui;
}

QString CGuiChatPane::CurrentRoomId() const
{
    // The member model is the single holder of the current room.
    return m_memberModel->RoomId();
}

void CGuiChatPane::SelectRoom(const QString &roomId)
{
    const int row = m_roomModel->RowOf(roomId);
    // An empty or unknown id finds no row and leaves the list's selection unchanged.
    if (row >= 0)
        m_ui->listRooms->setCurrentIndex(m_roomModel->index(row));
    // Must precede refillSenders, which reads the member model's rows.
    m_memberModel->SetRoom(roomId);
    m_transcriptModel->SetRoom(roomId);
    refreshHeader();
    refillSenders();
    const bool has = !roomId.isEmpty();
    m_ui->pbtnSend->setEnabled(has);
    m_ui->pbtnAddMember->setEnabled(has);
    m_ui->pbtnRemoveMember->setEnabled(has);
    scrollToEnd();
}

bool CGuiChatPane::SelectSender(const QString &wxid)
{
    // Matches by the id stored as item data; returns false when that member is not in the combo.
    const int i = m_ui->comboSender->findData(wxid);
    if (i >= 0)
        m_ui->comboSender->setCurrentIndex(i);
    return i >= 0;
}

void CGuiChatPane::onRoomsChanged(const QString &roomId)
{
    const QString current = CurrentRoomId();
    // Reload resets the view's current index, so the current room's row is found again and
    // reselected.
    m_roomModel->Reload();
    const int row = m_roomModel->RowOf(current);
    if (row >= 0)
        m_ui->listRooms->setCurrentIndex(m_roomModel->index(row));
    // The first room to appear while none is selected, such as the first room created, becomes the
    // current room.
    if (current.isEmpty() && !roomId.isEmpty()) {
        SelectRoom(roomId);
        return;
    }
    // Only a change to the shown room refreshes its members, header and senders.
    if (roomId == current) {
        m_memberModel->Reload();
        refreshHeader();
        refillSenders();
    }
}

void CGuiChatPane::onRoomClicked(const QModelIndex &index)
{
    SelectRoom(index.data(CGuiRoomListModel::IdRole).toString());
}

void CGuiChatPane::onMemberClicked(const QModelIndex &index)
{
    SelectSender(index.data(CGuiMemberListModel::IdRole).toString());
}

void CGuiChatPane::refreshHeader()
{
    const QString roomId = CurrentRoomId();
    const QKaChatRoomInfo room = m_platform->roomInfo(roomId);
    m_ui->labelRoomName->setText(room.IsNull() ? QStringLiteral("未选择群聊") : room.RoomName());
    m_ui->labelRoomInfo->setText(room.IsNull() ? QString() : QStringLiteral("(%1)").arg(room.MemberCount()));
    m_ui->labelRoomName->setToolTip(room.RoomId());
    m_ui->labelMembersTitle->setText(room.IsNull() ? QStringLiteral("群成员")
                                                   : QStringLiteral("群成员 (%1)").arg(room.MemberCount()));
}

void CGuiChatPane::refillSenders()
{
    // The sender is remembered before clear() empties the combo, so it can be restored.
    const QString previous = m_ui->comboSender->currentData().toString();
    m_ui->comboSender->clear();
    for (int row = 0; row < m_memberModel->rowCount(); ++row) {
        const QModelIndex index = m_memberModel->index(row);
        const QString id = index.data(CGuiMemberListModel::IdRole).toString();
        const QString name = index.data(Qt::DisplayRole).toString();
        // The avatar is drawn at twice the icon size, 40 px for a 20 px icon.
        m_ui->comboSender->addItem(QIcon(CGuiAvatar::Member(id, name, QString(), kSenderAvatar * 2)), name, id);
    }
    // If the previous sender is gone (or there was none), the last member is chosen; on an empty
    // room the index becomes -1.
    if (!SelectSender(previous)) {
        // A newcomer to the room speaks more often than its owner: prefer the last member.
        m_ui->comboSender->setCurrentIndex(m_ui->comboSender->count() - 1);
    }
}

bool CGuiChatPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->textEditPost && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl with Return or Enter posts and swallows the key; a plain Return reaches the editor
        // and inserts a line break.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            Post();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CGuiChatPane::showPostError(const QString &text)
{
    m_ui->labelPostError->setText(text);
}

bool CGuiChatPane::Post()
{
    QString error;
    if (!postCurrent(&error)) {
        showPostError(error);
        return false;
    }
    // A successful post clears any earlier error text.
    showPostError(QString());
    return true;
}

bool CGuiChatPane::postCurrent(QString *error)
{
    const QString roomId = CurrentRoomId();
    const QString from = m_ui->comboSender->currentData().toString();
    if (roomId.isEmpty()) {
        *error = QStringLiteral("请先选择群聊");
        return false;
    }
    if (from.isEmpty()) {
        *error = QStringLiteral("请选择发言人");
        return false;
    }
    switch (m_ui->comboKind->currentIndex()) {
    case PostText: {
        const QString text = m_ui->textEditPost->toPlainText();
        // Whitespace-only text is refused, but the text is sent untrimmed.
        if (text.trimmed().isEmpty()) {
            *error = QStringLiteral("消息不能为空");
            return false;
        }
        if (!m_platform->receiveText(roomId, from, text, QStringList(), -1, error))
            return false;
        // Fields are cleared only after a successful post, so a refused post can be corrected.
        m_ui->textEditPost->clear();
        return true;
    }
    case PostPicture: {
        const QString file = m_ui->lineEditPicture->text().trimmed();
        // canRead also rejects files whose content Qt cannot decode as an image.
        if (file.isEmpty() || !QImageReader(file).canRead()) {
            *error = file.isEmpty() ? QStringLiteral("请选择图片文件") : QStringLiteral("无法读取图片：%1").arg(file);
            return false;
        }
        // receiveImage returns an empty string on failure.
        return !m_platform->receiveImage(roomId, from, file, 0, -1, error).isEmpty();
    }
    case PostCard: {
        const QString id = m_ui->lineEditCardId->text().trimmed();
        const QString name = m_ui->lineEditCardName->text().trimmed();
        if (id.isEmpty()) {
            *error = QStringLiteral("请填写名片上的微信号");
            return false;
        }
        // Type 42 with card XML. An unchecked box produces a personal card, and an empty name
        // falls back to the id.
        if (!m_platform->receiveRaw(roomId, from, 42,
                                    CGuiMessageXml::Card(id, name.isEmpty() ? id : name,
                                                         !m_ui->checkCardPublic->isChecked()),
                                    -1, error))
            return false;
        m_ui->lineEditCardId->clear();
        m_ui->lineEditCardName->clear();
        return true;
    }
    case PostLink: {
        const QString title = m_ui->lineEditLinkTitle->text().trimmed();
        const QUrl url(m_ui->lineEditLinkUrl->text().trimmed(), QUrl::StrictMode);
        // Without a scheme, "example.com/a" parses as a path with an empty host and is refused.
        if (!url.isValid() || url.host().isEmpty()) {
            *error = QStringLiteral("请填写完整的链接地址，如 https://example.com/a");
            return false;
        }
        // Type 49 with link XML; an empty title falls back to the URL's host.
        if (!m_platform->receiveRaw(roomId, from, 49,
                                    CGuiMessageXml::Link(title.isEmpty() ? url.host() : title,
                                                         m_ui->lineEditLinkDesc->text().trimmed(), url.toString(), from),
                                    -1, error))
            return false;
        m_ui->lineEditLinkTitle->clear();
        m_ui->lineEditLinkUrl->clear();
        m_ui->lineEditLinkDesc->clear();
        return true;
    }
    case PostMiniProgram: {
        const QString title = m_ui->lineEditMiniTitle->text().trimmed();
        const QString appId = m_ui->lineEditMiniAppId->text().trimmed();
        // The pattern accepts 1 to 64 letters, digits or underscores and nothing else.
        static const QRegularExpression validAppId(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
        if (!validAppId.match(appId).hasMatch()) {
            *error = QStringLiteral("appid 只能包含字母、数字和下划线");
            return false;
        }
        if (!m_platform->receiveRaw(roomId, from, 49,
                                    CGuiMessageXml::MiniProgram(title.isEmpty() ? QStringLiteral("小程序") : title,
                                                                appId, from),
                                    -1, error))
            return false;
        m_ui->lineEditMiniTitle->clear();
        m_ui->lineEditMiniAppId->clear();
        return true;
    }
    default:
        *error = QStringLiteral("未知的消息类型");
        return false;
    }
}

void CGuiChatPane::onBrowsePicture()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                      QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (!file.isEmpty())
        m_ui->lineEditPicture->setText(file);
}

bool CGuiChatPane::AddMember(const QString &wxid, const QString &nickName, const QString &display,
                             const QString &inviter, QString *error)
{
    const QString roomId = CurrentRoomId();
    if (wxid.trimmed().isEmpty()) {
        *error = QStringLiteral("微信号不能为空");
        return false;
    }
    // Ids are compared after trimming, so " abc " counts as already present when "abc" is a
    // member; an empty nickname falls back to the id.
    if (m_platform->roomInfo(roomId).HasMember(wxid.trimmed())) {
        *error = QStringLiteral("%1 已在群内").arg(wxid.trimmed());
        return false;
    }
    const QKaRoomMemInfo member(wxid.trimmed(), nickName.trimmed().isEmpty() ? wxid.trimmed() : nickName.trimmed(),
                                display.trimmed(), inviter);
    return m_platform->join(roomId, {member}, error);
}

bool CGuiChatPane::RemoveMember(const QString &wxid, QString *error)
{
    // The logged-in account cannot be removed from a room through the pane.
    if (wxid == m_platform->loginUserId()) {
        *error = QStringLiteral("不能移出当前登录的账号");
        return false;
    }
    return m_platform->leave(CurrentRoomId(), {wxid}, error);
}

QString CGuiChatPane::CreateRoom(const QString &name, int accountRole, QString *error)
{
    if (name.trimmed().isEmpty()) {
        *error = QStringLiteral("群名称不能为空");
        return QString();
    }
    const QStringList existing = m_platform->roomIds();
    QString id;
    // The search starts at 20001 plus the number of rooms: with 3 rooms it tries "20004@chatroom",
    // then 20005 and so on, until an id is not taken.
    for (int n = 20001 + existing.size();; ++n) {
        id = QStringLiteral("%1@chatroom").arg(n);
        if (!existing.contains(id))
            break;
    }
    const QKaUserInfo self = m_platform->account();
    // When the account is not the owner, a generated owner is used, e.g. "wxid_owner_20004". That
    // owner is added first and recorded as the account's inviter.
    const QString ownerId = accountRole == CGuiNewRoomDlg::RoleOwner ? self.WxId()
                                                                      : QStringLiteral("wxid_owner_%1").arg(id.section(QLatin1Char('@'), 0, 0));
    QKaChatRoomInfo room(id, name.trimmed(), ownerId);
    if (ownerId != self.WxId())
        room.AddMember(QKaRoomMemInfo(ownerId, QStringLiteral("群主")));
    room.AddMember(QKaRoomMemInfo(self.WxId(), self.NickName(), QString(), ownerId == self.WxId() ? QString() : ownerId));
    // As manager, the account joins as a plain member and is also listed as the room's manager.
    if (accountRole == CGuiNewRoomDlg::RoleManager)
        room.SetManagers({self.WxId()});
    if (!m_platform->addRoom(room, error))
        return QString();
    return id;
}

void CGuiChatPane::onAddMemberClicked()
{
    CGuiAddMemberDlg dlg(m_platform->roomInfo(CurrentRoomId()), m_platform->loginUserId(), this);
    // The dialog stays open on failure and shows the error. dlg is captured by reference, which
    // holds only because exec() blocks until the dialog closes.
    connect(&dlg, &CGuiAddMemberDlg::SgnSubmit, this,
            [this, &dlg](const QString &wxid, const QString &nick, const QString &display, const QString &inviter) {
                QString error;
                if (AddMember(wxid, nick, display, inviter, &error))
                    dlg.accept();
                else
                    dlg.ShowError(error);
            });
    dlg.exec();
}

void CGuiChatPane::onRemoveMemberClicked()
{
    // Reads the member list's current row; with no row selected the id is empty and nothing is
    // removed.
    const QString wxid = m_ui->listMembers->currentIndex().data(CGuiMemberListModel::IdRole).toString();
    if (wxid.isEmpty()) {
        showPostError(QStringLiteral("请先在成员列表中选中要移出的成员"));
        return;
    }
    QString error;
    if (!RemoveMember(wxid, &error))
        showPostError(error);
}

void CGuiChatPane::onNewRoomClicked()
{
    CGuiNewRoomDlg dlg(this);
    connect(&dlg, &CGuiNewRoomDlg::SgnSubmit, this, [this, &dlg](const QString &name, int role) {
        QString error;
        const QString id = CreateRoom(name, role, &error);
        if (id.isEmpty()) {
            dlg.ShowError(error);
            return;
        }
        dlg.accept();
        // The new room is selected right away, after the dialog closes.
        SelectRoom(id);
    });
    dlg.exec();
}

void CGuiChatPane::scrollToEnd()
{
    // Deferred to the event loop, so scrolling happens after the current signal handling, once the
    // view has taken in the new rows.
    QTimer::singleShot(0, m_ui->listTranscript, [view = m_ui->listTranscript] { view->scrollToBottom(); });
}

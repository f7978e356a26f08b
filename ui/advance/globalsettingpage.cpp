/*
 * Edits the global setting. There are three whitelist boxes: links are one per line and stored
 * newline-joined, while apps and public accounts are stored comma-joined. There are also the
 * blacklist switch and two option check boxes. The page number decides whether every section shows
 * or only one whitelist box. Duplicates are tidied out through CWhiteListBoxTidier on paste, on
 * Enter and on save. Saving sends the setting through CAdvanceChatRoomMgr and remembers the
 * request id; the dialog closes only on the matching success and shows an error label on the
 * matching failure.
 */
#include "ui/advance/globalsettingpage.h"
#include "ui_globalsettingpage.h"

#include "advance/advancechatroommgr.h"
#include "advance/urlwhitelist.h"
#include "host/pluginid.h"
#include "host/qkabasic.h"
#include "host/widgets/messagebox.h"
#include "ui/advance/uiresources.h"
#include "ui/advance/whitelistboxtidier.h"
#include "ui/advance/whitelisttext.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSet>

namespace {

void setBox(QPlainTextEdit *box, const QString &text)
{
    box->setPlainText(text);
    // Places the cursor at the end, so typing continues after the loaded entries.
    box->moveCursor(QTextCursor::End);
}

} // namespace

CGlobalSettingPage::CGlobalSettingPage(QWidget *parent, const QString &planName, int page)
    : CTDialog(parent)
    , m_ui(new Ui::CGlobalSettingPage)
    , m_planName(planName)
    , m_page(page)
    , m_tidier(new CWhiteListBoxTidier(this))
{
    InitUiAdvanceResources();
    m_ui->setupUi(contentWidget());
    setTitle(QStringLiteral("全局设置"));
    setWindowModality(Qt::ApplicationModal);
    m_ui->labelSaveError->hide();
    for (QPlainTextEdit *box : {m_ui->textEditUrl, m_ui->textEditApp, m_ui->textedit_public}) {
        // The event filter catches key releases for paste and Enter; the tidier watches each box
        // for its own triggers.
        box->installEventFilter(this);
        m_tidier->Watch(box);
    }
    // The tip is shown only when duplicates were actually removed.
    connect(m_tidier, &CWhiteListBoxTidier::SgnTidied, this, [this](QPlainTextEdit *, int dropped) {
        if (dropped > 0)
            QKaBasic::ShowTipMsg(QStringLiteral("已为您剔除%1个重复内容").arg(dropped), 1, this);
    });

    connect(m_ui->pbSave, &QPushButton::clicked, this, &CGlobalSettingPage::OnPBSaveClicked);
    connect(m_ui->pBBlack, &QPushButton::clicked, this, &CGlobalSettingPage::OnPbBlackClicked);
    connect(m_ui->tbtnSwitchState, &QAbstractButton::toggled, this, &CGlobalSettingPage::OnSwitchStateChecked);
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    // The manager is a shared instance, so its replies may belong to other requests. The slots
    // filter them by request id.
    connect(mgr, &CAdvanceChatRoomMgr::SgnSetGlobalSettingSucceed, this, &CGlobalSettingPage::onSaveSucceeded);
    connect(mgr, &CAdvanceChatRoomMgr::SgnSetGlobalSettingFailed, this, &CGlobalSettingPage::onSaveFailed);

    showPage(page);
    initData();
}

CGlobalSettingPage::~CGlobalSettingPage()
{
    delete m_ui;
}

QString CGlobalSettingPage::PlanName() const
{
    return m_planName;
}

int CGlobalSettingPage::Page() const
{
    return m_page;
}

bool CGlobalSettingPage::IsSaving() const
{
    return m_pendingWrite != 0;
}

void CGlobalSettingPage::showPage(int page)
{
    // Any page value other than the three single-box pages shows everything, including the
    // blacklist and option sections.
    const bool all = page != UrlPage && page != AppPage && page != PublicPage;
    m_ui->widget_black->setVisible(all);
    m_ui->widget_options->setVisible(all);
    m_ui->widget_url->setVisible(all || page == UrlPage);
    m_ui->widget_app->setVisible(all || page == AppPage);
    m_ui->widget_public->setVisible(all || page == PublicPage);
    setFixedWidth(560);
    adjustSize();
}

void CGlobalSettingPage::initData()
{
    if (m_planName.isEmpty())
        QKaBasic::LogDebug(QStringLiteral("plan name is empty ,initData error"));
    const GlobalSetting setting = CAdvanceChatRoomMgr::Instance()->GetGlobalSetting();
    // m_switchOn mirrors the toggle and is what Save writes. Any nonzero stored value counts as
    // on.
    m_switchOn = setting.is_insert_black != 0;
    m_ui->tbtnSwitchState->setChecked(m_switchOn);
    // Only a stored value of exactly 1 ticks these boxes.
    m_ui->cbQrWhite->setChecked(setting.qr_white == 1);
    m_ui->cbExemptManagers->setChecked(setting.exempt_managers == 1);
    setBox(m_ui->textEditUrl, WhiteListTidy::FromStored(setting.url_white, QLatin1Char('\n')).BoxText());
    setBox(m_ui->textEditApp, WhiteListTidy::FromStored(setting.app_white, QLatin1Char(',')).BoxText());
    setBox(m_ui->textedit_public, WhiteListTidy::FromStored(setting.publicwxid_list, QLatin1Char(',')).BoxText());
    // Focuses the box of the page shown; the link box is used when every section is visible.
    QPlainTextEdit *first = m_page == AppPage ? m_ui->textEditApp
                            : m_page == PublicPage ? m_ui->textedit_public
                                                   : m_ui->textEditUrl;
    first->setFocus();
}

bool CGlobalSettingPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QPlainTextEdit *>(watched);
    // KeyRelease is used so the box already contains the pasted text or the new line when it is
    // tidied.
    if (box && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool paste = key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier);
        if (paste || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            m_tidier->Tidy(box);
    }
    return CTDialog::eventFilter(watched, event);
}

void CGlobalSettingPage::OnPBSaveClicked()
{
    // Clicks while a write is pending are ignored.
    if (m_pendingWrite != 0)
        return;
    int dropped = 0;
    for (QPlainTextEdit *box : {m_ui->textEditUrl, m_ui->textEditApp, m_ui->textedit_public})
        dropped += m_tidier->TidyNow(box);
    if (dropped > 0)
        QKaBasic::ShowTipMsg(QStringLiteral("已为您剔除%1个重复内容").arg(dropped), 1, this);

    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    const QStringList urls = WhiteListTidy::FromText(m_ui->textEditUrl->toPlainText()).entries;
    // The check runs only when the link box is visible, and it compares against what is already
    // stored.
    if (m_ui->textEditUrl->isVisibleTo(this) && !confirmUrlsThatAllowNothing(urls, mgr->GetGlobalSetting().url_white))
        return; // the edits stay for the operator to mend
    // Read after the question: a reply that arrived meanwhile (a deleted auto-add plan) is kept.
    GlobalSetting setting = mgr->GetGlobalSetting();
    setting.app_white = WhiteListTidy::FromText(m_ui->textEditApp->toPlainText()).entries.join(QLatin1Char(','));
    setting.publicwxid_list = WhiteListTidy::FromText(m_ui->textedit_public->toPlainText()).entries.join(QLatin1Char(','));
    setting.url_white = urls.join(QLatin1Char('\n'));
    setting.is_insert_black = m_switchOn ? 1 : 0;
    // The options are written only when their section is shown, so a single-box dialog keeps the
    // stored values.
    if (m_ui->widget_options->isVisibleTo(this)) {
        setting.qr_white = m_ui->cbQrWhite->isChecked() ? 1 : 0;
        setting.exempt_managers = m_ui->cbExemptManagers->isChecked() ? 1 : 0;
    }

    m_ui->labelSaveError->hide();
    m_ui->pbSave->setEnabled(false);
    m_ui->pbSave->setText(QStringLiteral("保存中…"));
    // Replies are matched against the returned id. While it is nonzero, IsSaving reports true and
    // further Save clicks are ignored.
    m_pendingWrite = mgr->SetGlobalSettingMsg(setting);
}

// A line that names no site ("taobao") allows no link; the operator hears it before it is stored.
// Lines already stored were accepted before and are not asked about again.
bool CGlobalSettingPage::confirmUrlsThatAllowNothing(const QStringList &urls, const QString &stored)
{
    const QStringList storedLines = WhiteListTidy::FromStored(stored, QLatin1Char('\n')).entries;
    // A set, so each new line is looked up in constant time.
    const QSet<QString> known(storedLines.cbegin(), storedLines.cend());
    QStringList idle;
    for (const QString &line : urls) {
        // Only new lines that UrlWhiteList::NamesASite rejects are collected; they are escaped for
        // the rich-text question.
        if (!known.contains(line) && !UrlWhiteList::NamesASite(line))
            idle.append(line.toHtmlEscaped());
    }
    if (idle.isEmpty())
        return true;
    constexpr int kShown = 5;
    QString names = QStringList(idle.mid(0, kShown)).join(QStringLiteral("、"));
    // Example: seven such lines show the first five followed by a count of 7.
    if (idle.size() > kShown)
        names += QStringLiteral("等%1个").arg(idle.size());
    const QString text = QStringLiteral("<p>以下网址不是有效的域名，不会生效：</p><p>%1</p><p>仍要保存吗？</p>").arg(names);
    return CMessageBox::question(this, QStringLiteral("确认提示"), text) == QMessageBox::Yes;
}

void CGlobalSettingPage::onSaveSucceeded(int requestId)
{
    // A success for some other request is ignored and leaves this dialog waiting.
    if (requestId != m_pendingWrite)
        return;
    m_pendingWrite = 0;
    m_ui->pbSave->setEnabled(true);
    m_ui->pbSave->setText(QStringLiteral("保存"));
    accept();
}

void CGlobalSettingPage::onSaveFailed(int requestId, const QString &message)
{
    if (requestId != m_pendingWrite)
        return;
    m_pendingWrite = 0;
    m_ui->pbSave->setEnabled(true);
    m_ui->pbSave->setText(QStringLiteral("保存"));
    // An empty message gets a generic text asking the operator to check the network and retry.
    m_ui->labelSaveError->setText(message.isEmpty() ? QStringLiteral("保存失败，请检查网络后重试")
                                                     : QStringLiteral("保存失败：%1").arg(message));
    m_ui->labelSaveError->show();
}

void CGlobalSettingPage::OnSwitchStateChecked(bool bIsChecked)
{
    // The toggle only takes effect when the operator saves.
    m_switchOn = bIsChecked;
}

void CGlobalSettingPage::OnPbBlackClicked()
{
    QKaBasic::PluginDoWork(CPluginId::KPBlackUserManager(), QJsonObject(), true);
}

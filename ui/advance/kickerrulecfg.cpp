/*
 * Edits the rule page of one punishment mode: the warning or notice text, the kick text, the
 * warning count, two switchable keyword lists and a violation-rule sub-editor. Load takes the mode
 * and its config and shows only the parts that mode uses. Collect starts from the config last
 * loaded and overwrites only the fields the mode shows, so other fields come back unchanged. The
 * keyword widgets hide their own buttons; this widget's import and export buttons call their
 * slots, and the buttons' enabled state follows each switch and list. The violation rules are kept
 * in m_rule and reloaded under the current mode whenever either the rules or the mode change.
 */
#include "ui/advance/kickerrulecfg.h"

#include "ui_kickerrulecfg.h"

#include "ui/advance/ruleeditorlook.h"

#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace {
// Opens a styled font span that each HeadLine case closes with </font>.
const char kHeadStart[] = "<font style='color:#FF4D4F;'>";
}

CKickerRuleCfg::CKickerRuleCfg(QWidget *parent) : QWidget(parent), m_ui(new Ui::CKickerRuleCfg)
{
    m_ui->setupUi(this);
    // One to nine digits without a leading zero: a count of 1 to 999,999,999 warnings.
    m_ui->lineEditRemoveTimes->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]{0,8}$")), this));
    m_ui->keyWordSetting->SetType(CKeywordSettingWidget::MessageKeywords);
    m_ui->nickKeyWordSetting->SetType(CKeywordSettingWidget::NicknameKeywords);
    // The inner widgets' buttons are hidden; the buttons of this page, connected below, call the
    // same slots instead.
    m_ui->keyWordSetting->SetImportExportVisible(false);
    m_ui->nickKeyWordSetting->SetImportExportVisible(false);
    // Export starts disabled; setKeywordArea enables it only with the switch on and a non-empty
    // list.
    m_ui->pbtnExportMsgs->setEnabled(false);
    m_ui->pbtnExportNick->setEnabled(false);
    for (QWidget *label : {m_ui->labelOtherRuleCfg, m_ui->labelKeyWord, m_ui->labelNickName})
        label->setProperty("hint", true);
    for (QWidget *title : {m_ui->labelOtherRuleTitle, m_ui->labelKeyWordTitle, m_ui->labelNickNameTitle,
                           m_ui->labelWarningTip})
        title->setProperty("sectionTitle", true);
    for (QWidget *tab : {m_ui->pbtwarnmsg, m_ui->pbtkickmsg})
        tab->setProperty("tabButton", true);
    RuleEditorLook::MakeSwitch(m_ui->tbtnKeyWordSwitch);
    RuleEditorLook::MakeSwitch(m_ui->tbtnNickSwitch);
    m_ui->widgetTip->setAttribute(Qt::WA_StyledBackground);
    m_ui->textEditMsg->setPlaceholderText(QStringLiteral("请输入话术，可插入[昵称]和[原因]"));
    m_ui->textEditMsg2->setPlaceholderText(QStringLiteral("请输入踢出话术，可插入[昵称]和[原因]"));

    connect(m_ui->tbtnKeyWordSwitch, &QToolButton::clicked, this, &CKickerRuleCfg::OnSwitchStateChecked);
    connect(m_ui->tbtnNickSwitch, &QToolButton::clicked, this, &CKickerRuleCfg::OnSwitchStateChecked);
    connect(m_ui->pbtnImportMsgs, &QPushButton::clicked, m_ui->keyWordSetting, &CKeywordSettingWidget::onImport);
    connect(m_ui->pbtnExportMsgs, &QPushButton::clicked, m_ui->keyWordSetting, &CKeywordSettingWidget::onExport);
    connect(m_ui->pbtnImportNick, &QPushButton::clicked, m_ui->nickKeyWordSetting, &CKeywordSettingWidget::onImport);
    connect(m_ui->pbtnExportNick, &QPushButton::clicked, m_ui->nickKeyWordSetting, &CKeywordSettingWidget::onExport);
    // Each change of a list's export state re-evaluates its area against the current switch state,
    // so a list filled while its switch is off keeps export disabled.
    connect(m_ui->keyWordSetting, &CKeywordSettingWidget::sgnExportEnabled, this,
            [this]() { setKeywordArea(true, m_ui->tbtnKeyWordSwitch->isChecked()); });
    connect(m_ui->nickKeyWordSetting, &CKeywordSettingWidget::sgnExportEnabled, this,
            [this]() { setKeywordArea(false, m_ui->tbtnNickSwitch->isChecked()); });
    connect(m_ui->keyWordSetting, &CKeywordSettingWidget::sgnExportDone, this, &CKickerRuleCfg::SgnExportDone);
    connect(m_ui->nickKeyWordSetting, &CKeywordSettingWidget::sgnExportDone, this, &CKickerRuleCfg::SgnExportDone);
    connect(m_ui->ViolationRuleCfgSetting, &CViolationRuleCfgDlg::SgnWhiteListClicked, this,
            &CKickerRuleCfg::SgnWhiteListClicked);
    // Starts in OnlyRemove with empty texts and lists until Load is called.
    Reset();
}

CKickerRuleCfg::~CKickerRuleCfg()
{
    delete m_ui;
}

void CKickerRuleCfg::SetPlanName(const QString &planName)
{
    m_planName = planName;
    m_ui->ViolationRuleCfgSetting->SetPlanName(planName);
}

QString CKickerRuleCfg::HeadLine(int mode)
{
    const QString start = QString::fromLatin1(kHeadStart);
    switch (mode) {
    case OnlyRemove:
        return QStringLiteral("将触犯以下规则的群成员") + start + QStringLiteral("直接踢出</font>");
    case RemoveAndNotice:
        return QStringLiteral("将触犯以下规则的群成员") + start + QStringLiteral("直接踢出并发送群内通告</font>");
    case NoticeTimesRemove:
        return QStringLiteral("对触犯以下规则的群成员") + start + QStringLiteral("发送警告话术，警告N次后踢出</font>");
    case OnlyNotice:
        return QStringLiteral("对触犯以下规则的群成员") + start + QStringLiteral("仅发送警告，不踢出</font>。");
    case OnlyAddList:
        return QStringLiteral("将触犯以下规则的群成员") + start + QStringLiteral("直接加入违规记录列表</font>");
    // Unknown modes give an empty headline.
    default:
        return QString();
    }
}

QStringList CKickerRuleCfg::Tips(int mode)
{
    QString outcome;
    switch (mode) {
    case OnlyRemove: outcome = QStringLiteral("直接踢出"); break;
    case RemoveAndNotice: outcome = QStringLiteral("直接踢出并发送群内通告"); break;
    case NoticeTimesRemove: outcome = QStringLiteral("警告N次后踢出"); break;
    case OnlyNotice: outcome = QStringLiteral("警告，不会被踢出群聊"); break;
    case OnlyAddList: outcome = QStringLiteral("加入违规记录列表"); break;
    // An unknown mode gives an empty list; Load reads it with value(), so the three labels are
    // cleared.
    default: return {};
    }
    return {QStringLiteral("*在群内触犯以下规则的用户将会被") + outcome,
            QStringLiteral("*消息中包含以下关键词的用户将会被") + outcome,
            QStringLiteral("*昵称中包含以下关键词的用户将会被") + outcome};
}

void CKickerRuleCfg::Load(RemoveMemberType mode, const PunishmentCfg &cfg)
{
    m_mode = mode;
    m_cfg = cfg;
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_warn);
    m_ui->pbtwarnmsg->setChecked(true);

    // Modes that send text to the group: notice, warning before kick, and warning only.
    const bool hasText = mode == RemoveAndNotice || mode == NoticeTimesRemove || mode == OnlyNotice;
    m_ui->warningWgt->setVisible(hasText);
    // Only NoticeTimesRemove has both a warning and a kick text, so it alone shows the count and
    // the two tabs. The other text modes show a single title instead.
    m_ui->removeRulewidget->setVisible(mode == NoticeTimesRemove);
    m_ui->pbtwarnmsg->setVisible(mode == NoticeTimesRemove);
    m_ui->pbtkickmsg->setVisible(mode == NoticeTimesRemove);
    m_ui->labelWarningTip->setVisible(mode != NoticeTimesRemove);
    m_ui->labelWarningTip->setText(mode == RemoveAndNotice ? QStringLiteral("通告话术") : QStringLiteral("警告话术"));
    m_ui->labelTipMsg->setText(HeadLine(mode));
    const QStringList tips = Tips(mode);
    m_ui->labelOtherRuleCfg->setText(tips.value(0));
    m_ui->labelKeyWord->setText(tips.value(1));
    m_ui->labelNickName->setText(tips.value(2));

    // Fields the mode does not use are cleared, so text from a previously loaded mode does not
    // linger.
    m_ui->textEditMsg->setPlainText(hasText ? cfg.warning : QString());
    m_ui->textEditMsg2->setPlainText(mode == NoticeTimesRemove ? cfg.kickwords : QString());
    // A stored count of zero or below shows as an empty field.
    m_ui->lineEditRemoveTimes->setText(mode == NoticeTimesRemove && cfg.warning_time > 0
                                           ? QString::number(cfg.warning_time)
                                           : QString());

    // The switches are set before the lists because SetKeywords emits sgnExportEnabled, whose
    // handlers read these switches.
    m_ui->tbtnKeyWordSwitch->setChecked(cfg.keyword_open);
    m_ui->tbtnNickSwitch->setChecked(cfg.nickname_open);
    m_ui->keyWordSetting->SetKeywords(CKeywordSettingWidget::MessageKeywords, cfg.keywords);
    m_ui->nickKeyWordSetting->SetKeywords(CKeywordSettingWidget::NicknameKeywords, cfg.nicknames);
    setKeywordArea(true, cfg.keyword_open);
    setKeywordArea(false, cfg.nickname_open);

    // Rules set earlier through SetViolationRuleCfg are loaded again under the new mode.
    m_ui->ViolationRuleCfgSetting->Load(m_rule, mode);
    m_ui->scrollAreaRule->verticalScrollBar()->setValue(0);
}

PunishmentCfg CKickerRuleCfg::Collect()
{
    // Starting from the loaded config keeps the fields this mode does not show, such as the kick
    // text in OnlyNotice.
    PunishmentCfg cfg = m_cfg;
    cfg.keyword_open = m_ui->tbtnKeyWordSwitch->isChecked();
    cfg.nickname_open = m_ui->tbtnNickSwitch->isChecked();
    cfg.keywords = m_ui->keyWordSetting->Keywords();
    cfg.nicknames = m_ui->nickKeyWordSetting->Keywords();
    // Outside the text modes the field was cleared by Load, so it is not read and the stored
    // warning is kept.
    if (m_mode == RemoveAndNotice || m_mode == NoticeTimesRemove || m_mode == OnlyNotice)
        cfg.warning = m_ui->textEditMsg->toPlainText();
    if (m_mode == NoticeTimesRemove) {
        bool ok = false;
        // Empty or invalid input gives 0. For example, "" fails to convert and gives 0, while " 12
        // " gives 12.
        const int times = m_ui->lineEditRemoveTimes->text().trimmed().toInt(&ok);
        cfg.warning_time = ok && times > 0 ? times : 0;
        cfg.kickwords = m_ui->textEditMsg2->toPlainText();
    }
    // Stored so that later switch toggles and Collect calls build on these values.
    m_cfg = cfg;
    return cfg;
}

ViolationRuleCfg CKickerRuleCfg::GetViolationRuleCfg() const
{
    return m_ui->ViolationRuleCfgSetting->Collect(m_mode);
}

void CKickerRuleCfg::SetViolationRuleCfg(const ViolationRuleCfg &cfg)
{
    m_rule = cfg;
    m_ui->ViolationRuleCfgSetting->Load(m_rule, m_mode);
}

void CKickerRuleCfg::Reset()
{
    m_cfg = PunishmentCfg();
    m_rule = ViolationRuleCfg();
    m_mode = OnlyRemove;
    m_ui->ViolationRuleCfgSetting->Reset();
    m_ui->textEditMsg->clear();
    m_ui->textEditMsg2->clear();
    m_ui->lineEditRemoveTimes->clear();
    m_ui->keyWordSetting->SetKeywords(CKeywordSettingWidget::MessageKeywords, QString());
    m_ui->nickKeyWordSetting->SetKeywords(CKeywordSettingWidget::NicknameKeywords, QString());
}

void CKickerRuleCfg::OnSwitchStateChecked(bool bChecked)
{
    // Any sender other than the nickname switch, including a direct call with no sender, counts as
    // the message switch.
    const bool messageKeywords = sender() != m_ui->tbtnNickSwitch;
    if (messageKeywords) {
        m_cfg.keyword_open = bChecked;
        // The list is captured together with the switch state, so m_cfg matches the screen for
        // that list.
        m_cfg.keywords = m_ui->keyWordSetting->Keywords();
    } else {
        m_cfg.nickname_open = bChecked;
        m_cfg.nicknames = m_ui->nickKeyWordSetting->Keywords();
    }
    setKeywordArea(messageKeywords, bChecked);
}

void CKickerRuleCfg::on_pbtwarnmsg_clicked()
{
    m_ui->pbtwarnmsg->setChecked(true);
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_warn);
}

void CKickerRuleCfg::on_pbtkickmsg_clicked()
{
    m_ui->pbtkickmsg->setChecked(true);
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_kick);
}

void CKickerRuleCfg::ShowField(Field field)
{
    // Rules and any other field scroll to the rule section.
    QWidget *target = m_ui->otherRuleWidget;
    if (field == KickText) {
        on_pbtkickmsg_clicked();
        target = m_ui->textEditMsg2->TextEdit();
    } else if (field == WarningText) {
        on_pbtwarnmsg_clicked();
        target = m_ui->textEditMsg->TextEdit();
    } else if (field == WarningCount) {
        target = m_ui->lineEditRemoveTimes;
    }
    // A mode just loaded shows other parts: place them before scrolling to one.
    m_ui->scrollAreaRuleContents->layout()->activate();
    // No horizontal margin and 24 pixels vertically, so the target does not sit on the edge of the
    // view.
    m_ui->scrollAreaRule->ensureWidgetVisible(target, 0, 24);
    // Rules is only scrolled into view; the other fields also get keyboard focus.
    if (field != Rules)
        target->setFocus(Qt::OtherFocusReason);
}

void CKickerRuleCfg::setKeywordArea(bool messageKeywords, bool open)
{
    CKeywordSettingWidget *area = messageKeywords ? m_ui->keyWordSetting : m_ui->nickKeyWordSetting;
    // With the switch off the list and import are disabled; export also needs at least one
    // keyword.
    area->setEnabled(open);
    (messageKeywords ? m_ui->pbtnImportMsgs : m_ui->pbtnImportNick)->setEnabled(open);
    (messageKeywords ? m_ui->pbtnExportMsgs : m_ui->pbtnExportNick)->setEnabled(open && area->CanExport());
}

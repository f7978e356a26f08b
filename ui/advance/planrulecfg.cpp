/*
 * Edits one plan's rules in a masked window. The switch bar picks one of five punishment modes;
 * the shared CKickerRuleCfg edits the mode shown, while m_edited holds each mode's punishment and
 * m_rule the violation rule shared by all modes. Switching modes first collects the shown one, so
 * edits survive. Saving runs collectCurrent and checkBeforeSave, then writes in two steps: the
 * rules and plan options, then the global blacklist switch only when it differs. m_saveStep and
 * m_settingWrite match each answer to its request. Closing reports whether the rules were stored
 * and whether a wizard plan should be deleted.
 */
#include "ui/advance/planrulecfg.h"

#include "ui_planrulecfg.h"

#include "advance/advancechatroommgr.h"
#include "host/pluginid.h"
#include "host/qkabasic.h"
#include "host/widgets/arrowwidget.h"
#include "host/widgets/messagebox.h"
#include "ui/advance/crossroomoptions.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/kickerrulecfg.h"
#include "ui/advance/ruleeditorlook.h"
#include "ui/advance/settingtipwidget.h"
#include "ui/advance/switchbar.h"
#include "ui/advance/switchbutton.h"

#include <QJsonObject>

namespace {

// Bar order of the modes.
const QList<RemoveMemberType> kModes = {OnlyRemove, RemoveAndNotice, NoticeTimesRemove, OnlyNotice, OnlyAddList};
} // namespace

CPlanRuleCfg::CPlanRuleCfg(QWidget *parent) : CMaskCloseWidget(parent), m_ui(new Ui::CPlanRuleCfg)
{
    setObjectName(QStringLiteral("planRuleCfg"));
    // Before the form exists, so that every child is polished with it; the body keeps its own look.
    body()->setStyleSheet(body()->styleSheet() + RuleEditorLook::StyleSheet());
    m_ui->setupUi(body());
    setBodySize(QSize(920, 640));
    m_ui->widgetRuleBtn->SetItemHeight(40);
    // Each button is keyed by its mode in m_modeButtons, which lets OnSwitchClicked map a clicked
    // button back to its mode.
    for (RemoveMemberType mode : kModes) {
        CSwitchButton *button = m_ui->widgetRuleBtn->AddButton(RemoveMode::DisplayName(mode), false);
        button->setObjectName(QStringLiteral("modeButton%1").arg(int(mode)));
        m_modeButtons.insert(mode, button);
        // The toggled switch names its own mode, whichever mode the editor shows.
        connect(button, &CSwitchButton::sgnSwitchStateChecked, this,
                [this, mode](bool bChecked) { OnModeSwitchToggled(mode, bChecked); });
    }
    connect(m_ui->widgetRuleBtn, &CSwitchBar::sgnSwitchClicked, this, &CPlanRuleCfg::OnSwitchClicked);

    m_ui->pBBack->hide();
    m_ui->pbSave->setProperty("primary", true);
    m_ui->pbSave->setDefault(true);
    m_ui->pBBlack->setFlat(true);
    m_ui->pBBlack->setCursor(Qt::PointingHandCursor);
    m_ui->pBBlack->setProperty("linkButton", true);
    RuleEditorLook::MakeSwitch(m_ui->tbtnSwitchState);
    RuleEditorLook::MakeSwitch(m_ui->tbtnOcr);
    m_ui->labelBlackAfter->setProperty("hint", true);
    m_ui->labelTitleName->setProperty("hint", true);
    m_ui->pbtnSettingTip->setProperty("helpButton", true);
    m_ui->pbtnSettingTip->setFixedSize(16, 16);
    m_ui->widgetModes->setAttribute(Qt::WA_StyledBackground);
    m_ui->widgetTitle->setAttribute(Qt::WA_StyledBackground);
    m_ui->widgetFooter->setAttribute(Qt::WA_StyledBackground);
    m_ui->stackedWidgetRule->setCurrentWidget(m_ui->pageRulecfg);
    // Below the other plan options, above the spacer that keeps them at the top.
    m_crossRoom = new CCrossRoomOptions(m_ui->widgetPlanOptions);
    m_ui->verticalLayoutPlanOptions->insertWidget(m_ui->verticalLayoutPlanOptions->indexOf(m_ui->arrivalOptions) + 1,
                                                  m_crossRoom);

    m_tipArrow = new ArrowWidget(this);
    m_tipArrow->setObjectName(QStringLiteral("settingTipArrow"));
    m_tipArrow->setStartPos(60);
    m_tipArrow->setDirection(ArrowWidget::ArrowDown);
    m_tipArrow->setTriangleInfo(10, 6);
    m_tipArrow->setBackgroundColor(QColor(QStringLiteral("#3E3E3E")));
    m_tipArrow->setShadowVisible(false);
    m_tipArrow->setCenterWidget(new CSettingTipWidget(m_tipArrow));
    m_tipArrow->setTriggerWidget(m_ui->pbtnSettingTip, 1);
    m_tipArrow->hide();
    // The arrow is positioned in OnFunctionTipIsFloatOn when the tip floats on.
    connect(m_tipArrow, &ArrowWidget::sgnFloatOn, this, &CPlanRuleCfg::OnFunctionTipIsFloatOn);

    connect(m_ui->pbtnClose, &QPushButton::clicked, this, &CPlanRuleCfg::OnCloseBtnClicked);
    connect(m_ui->pbSave, &QPushButton::clicked, this, &CPlanRuleCfg::OnSaveBtnClicked);
    connect(m_ui->pBBack, &QPushButton::clicked, this, &CPlanRuleCfg::OnPbBackClicked);
    connect(m_ui->pBBlack, &QPushButton::clicked, this, &CPlanRuleCfg::on_pBBlack_clicked);
    connect(m_ui->kickerRuleCfg, &CKickerRuleCfg::SgnWhiteListClicked, this, &CPlanRuleCfg::openWhiteList);
    connect(m_ui->kickerRuleCfg, &CKickerRuleCfg::SgnExportDone, this, &CPlanRuleCfg::showExportDone);

    // These manager answers stay connected for the editor's life; each handler acts only in its
    // own save step.
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, this,
            &CPlanRuleCfg::onRulesSaved);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgFailed, this,
            &CPlanRuleCfg::onRulesSaveFailed);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnSetGlobalSettingSucceed, this,
            &CPlanRuleCfg::onSettingSaved);
    connect(CAdvanceChatRoomMgr::Instance(), &CAdvanceChatRoomMgr::SgnSetGlobalSettingFailed, this,
            &CPlanRuleCfg::onSettingFailed);
    // The editor stays hidden until its opener shows it after LoadPlan.
    hide();
}

CPlanRuleCfg::~CPlanRuleCfg()
{
    delete m_ui;
}

void CPlanRuleCfg::LoadPlan(const QString &planName, bool bWizard)
{
    m_planName = planName;
    // A new load has no stored rules, so Back is enabled again and closing in wizard mode asks for
    // the plan's deletion.
    m_saved = false;
    // Runs after m_saved is reset, because setSaving reads it to enable Back.
    setSaving(SaveIdle);
    SetWizardMode(bWizard);
    resetEditor();
    // Cleared and refilled with all five modes from the stored plan, so no edits of a former plan
    // remain.
    m_edited.clear();

    const CPlanViolationCfg plan = CAdvanceChatRoomMgr::Instance()->GetPlanByName(planName);
    for (RemoveMemberType mode : kModes) {
        const PunishmentCfg cfg = plan.GetPunishment(mode);
        m_edited.insert(mode, cfg);
        m_ui->widgetRuleBtn->SetSwitchState(RemoveMode::DisplayName(mode), cfg.open);
    }
    m_rule = plan.GetViolationRuleCfg();
    m_ui->kickerRuleCfg->SetPlanName(planName);
    m_ui->kickerRuleCfg->SetViolationRuleCfg(m_rule);
    m_ui->labelSchemeName->setText(planName);

    // The first open mode in bar order is shown, or OnlyRemove if none is open. For example, with
    // only OnlyNotice and OnlyAddList open, OnlyNotice is shown.
    RemoveMemberType first = OnlyRemove;
    for (RemoveMemberType mode : kModes) {
        if (m_edited.value(mode).open) {
            first = mode;
            break;
        }
    }
    showMode(first);
    // The blacklist switch shows the global setting, not the plan's; only the value 1 counts as
    // on.
    m_ui->tbtnSwitchState->setChecked(CAdvanceChatRoomMgr::Instance()->GetGlobalSetting().is_insert_black == 1);
    m_ui->cbTrial->setChecked(plan.GetOptions().IsTrial());
    m_ui->spinWarningDays->setValue(plan.GetOptions().warning_days);
    m_ui->tbtnOcr->setChecked(plan.GetOptions().IsOcrOn());
    m_ui->arrivalOptions->Load(plan.GetOptions());
    m_crossRoom->Load(plan.GetOptions());
}

void CPlanRuleCfg::SetWizardMode(bool bWizard)
{
    m_wizard = bWizard;
    m_ui->pBBack->setVisible(bWizard);
}

void CPlanRuleCfg::OnSwitchClicked(QAbstractButton *button)
{
    for (auto it = m_modeButtons.cbegin(); it != m_modeButtons.cend(); ++it) {
        if (it.value() == button) {
            const RemoveMemberType mode = RemoveMemberType(it.key());
            // Clicking the mode already shown reloads nothing, so its unsaved fields stay as
            // typed.
            if (mode != m_currentMode) {
                collectCurrent();
                showMode(mode);
            }
            return;
        }
    }
}

void CPlanRuleCfg::OnModeSwitchToggled(RemoveMemberType mode, bool bChecked)
{
    if (mode != m_currentMode) {
        // The bar selects the toggled mode's button: show that mode, keeping the edits shown so far.
        collectCurrent();
        showMode(mode);
    }
    // Written after showMode, so the editor loaded the old state; collectCurrent later takes the
    // switch from here instead.
    m_edited[mode].open = bChecked;
}

void CPlanRuleCfg::showMode(RemoveMemberType mode)
{
    m_currentMode = mode;
    // The shared rule is pushed again before Load because it may have been changed while another
    // mode was shown.
    m_ui->kickerRuleCfg->SetViolationRuleCfg(m_rule);
    m_ui->kickerRuleCfg->Load(mode, m_edited.value(mode));
    if (CSwitchButton *button = buttonOf(mode))
        button->setChecked(true);
    m_ui->label_rulename->setText(QStringLiteral("“%1”规则设置").arg(RemoveMode::DisplayName(mode)));
}

void CPlanRuleCfg::collectCurrent()
{
    PunishmentCfg cfg = m_ui->kickerRuleCfg->Collect();
    // The switch is the bar's: the editor's copy may predate a toggle.
    cfg.open = m_edited.value(m_currentMode).open;
    m_edited.insert(m_currentMode, cfg);
    // The rule comes back with the shown mode's ticks applied, so each mode's ticks are kept as
    // modes change.
    m_rule = m_ui->kickerRuleCfg->GetViolationRuleCfg();
}

// Checks run in a fixed order and the first problem wins. The order is the texts of
// RemoveAndNotice, NoticeTimesRemove and OnlyNotice, then the count of NoticeTimesRemove, then the
// cross-room mode, then a rule for each open mode, and last the arrival options. An empty tip
// means the plan can be saved.
CPlanRuleCfg::SaveProblem CPlanRuleCfg::checkBeforeSave() const
{
    const PunishmentCfg notice = m_edited.value(RemoveAndNotice);
    if (notice.open && notice.warning.trimmed().isEmpty())
        return {QStringLiteral("踢人并发送通告已开启，请设置完通告话术再保存"), RemoveAndNotice, CKickerRuleCfg::WarningText};
    const PunishmentCfg warnKick = m_edited.value(NoticeTimesRemove);
    if (warnKick.open && warnKick.warning.trimmed().isEmpty())
        return {QStringLiteral("警告N次后踢人已开启，请设置完警告话术再保存"), NoticeTimesRemove, CKickerRuleCfg::WarningText};
    if (warnKick.open && warnKick.kickwords.trimmed().isEmpty())
        return {QStringLiteral("警告N次后踢人已开启，请设置完踢出话术再保存"), NoticeTimesRemove, CKickerRuleCfg::KickText};
    // An empty count would be stored as 0 and turn warn-N-times into removal at once.
    if (warnKick.open && warnKick.warning_time < 1)
        return {QStringLiteral("警告N次后踢人已开启，请设置完警告次数再保存"), NoticeTimesRemove, CKickerRuleCfg::WarningCount};
    const PunishmentCfg warnOnly = m_edited.value(OnlyNotice);
    if (warnOnly.open && warnOnly.warning.trimmed().isEmpty())
        return {QStringLiteral("只发警告不踢人已开启，请设置完警告话术再保存"), OnlyNotice, CKickerRuleCfg::WarningText};
    const QList<QPair<RemoveMemberType, QString>> ruleTips = {
        {OnlyRemove, QStringLiteral("仅踢人已开启，请设置完任务规则再保存")},
        {OnlyAddList, QStringLiteral("仅加入列表已开启，请设置完任务规则再保存")},
        {RemoveAndNotice, QStringLiteral("踢人并发送通告已开启，请设置完任务规则再保存")},
        {NoticeTimesRemove, QStringLiteral("警告N次后踢人已开启，请设置完任务规则再保存")},
        {OnlyNotice, QStringLiteral("只发警告不踢人已开启，请设置完任务规则再保存")},
    };
    // A mode that is not open punishes nothing: the option would be on in name only. Once open,
    // the option is a rule of that mode like any other.
    const int crossRoomMode = m_crossRoom->Mode();
    // 0 means the cross-room option is off; any other value is taken as a mode.
    if (crossRoomMode != 0 && !m_edited.value(RemoveMemberType(crossRoomMode)).open)
        return {QStringLiteral("跨群重复发送已开启，请先开启所选的处罚方式再保存"), RemoveMemberType(crossRoomMode),
                CKickerRuleCfg::Rules};
    for (const auto &entry : ruleTips) {
        const PunishmentCfg cfg = m_edited.value(entry.first);
        // An open mode passes if it has a keyword rule, if a violation kind uses it, or if the
        // cross-room option picks it. For example, OnlyRemove open with no keywords, no kind
        // ticked and cross-room set to another mode gives its tip.
        if (cfg.open && !cfg.HasKeywordRule() && !m_rule.UsesMode(entry.first) && crossRoomMode != entry.first)
            return {entry.second, entry.first, CKickerRuleCfg::Rules};
    }
    QList<int> openModes;
    for (RemoveMemberType mode : kModes) {
        if (m_edited.value(mode).open)
            openModes.append(mode);
    }
    const QString arrivalProblem = m_ui->arrivalOptions->Problem(openModes);
    if (!arrivalProblem.isEmpty())
        return {arrivalProblem, m_currentMode, CKickerRuleCfg::Rules};
    return {};
}

void CPlanRuleCfg::OnSaveBtnClicked()
{
    // A second click while a save is in flight is ignored.
    if (IsSaving())
        return;
    // Collected first, so the check also sees the fields of the mode on screen.
    collectCurrent();
    const SaveProblem problem = checkBeforeSave();
    if (!problem.tip.isEmpty()) {
        // The editor goes where the operator has to act, whichever mode was shown.
        if (problem.mode != m_currentMode)
            showMode(problem.mode);
        m_ui->kickerRuleCfg->ShowField(problem.field);
        QKaBasic::ShowTipMsg(problem.tip, 1, this);
        return;
    }
    // A plan deleted meanwhile sends nothing.
    if (!CAdvanceChatRoomMgr::Instance()->GetAllPlans().contains(m_planName)) {
        QKaBasic::ShowTipMsg(QStringLiteral("方案“%1”已不存在，无法保存").arg(m_planName), 1, this);
        return;
    }
    // A count left empty while mode 3 is off keeps the plan's stored count.
    PunishmentMap toSave = m_edited;
    PunishmentCfg &warnKick = toSave[NoticeTimesRemove];
    // Only the copy is changed: a stored count of 5 is sent as 5, and a stored 0 gives
    // PunishmentCfg's default. m_edited keeps 0.
    if (warnKick.warning_time < 1) {
        const int stored
            = CAdvanceChatRoomMgr::Instance()->GetPlanByName(m_planName).GetPunishment(NoticeTimesRemove).warning_time;
        warnKick.warning_time = stored > 0 ? stored : PunishmentCfg().warning_time;
    }
    // Taken now and compared with the global setting only once the rules are stored.
    m_wantedBlack = m_ui->tbtnSwitchState->isChecked() ? 1 : 0;
    setSaving(SaveRules);
    // Starts from the stored options, so options this editor does not show are sent back
    // unchanged.
    PlanOptions options = CAdvanceChatRoomMgr::Instance()->GetPlanByName(m_planName).GetOptions();
    options.trial = m_ui->cbTrial->isChecked() ? 1 : 0;
    options.warning_days = m_ui->spinWarningDays->value();
    options.ocr = m_ui->tbtnOcr->isChecked() ? 1 : 0;
    m_ui->arrivalOptions->Apply(&options);
    m_crossRoom->Collect(&options);
    CAdvanceChatRoomMgr::Instance()->SaveViolationRuleCfgByPlanName(m_planName, toSave, m_rule, &options);
}

void CPlanRuleCfg::onRulesSaved()
{
    // The success answer names no plan, so only the step tells whether it belongs to this save.
    if (m_saveStep != SaveRules)
        return;
    // Set before the setting write, so a failed switch still leaves the rules counted as stored:
    // Back stays disabled and a close reports them saved.
    m_saved = true;
    GlobalSetting setting = CAdvanceChatRoomMgr::Instance()->GetGlobalSetting();
    if (setting.is_insert_black != m_wantedBlack) {
        setting.is_insert_black = m_wantedBlack;
        setSaving(SaveSetting);
        // The returned request id is how onSettingSaved and onSettingFailed recognise their
        // answer.
        m_settingWrite = CAdvanceChatRoomMgr::Instance()->SetGlobalSettingMsg(setting);
        return;
    }
    finishSave();
}

void CPlanRuleCfg::onRulesSaveFailed(const QString &planName, const QString &message)
{
    Q_UNUSED(message)
    if (m_saveStep != SaveRules || planName != m_planName)
        return;
    // The manager showed the server's reason; the edits stay for another try.
    setSaving(SaveIdle);
}

void CPlanRuleCfg::onSettingSaved(int requestId)
{
    if (m_saveStep == SaveSetting && requestId == m_settingWrite)
        finishSave();
}

void CPlanRuleCfg::onSettingFailed(int requestId, const QString &message)
{
    Q_UNUSED(message)
    // The rules are stored; the manager showed why the switch was not. The editor stays open.
    if (m_saveStep == SaveSetting && requestId == m_settingWrite)
        setSaving(SaveIdle);
}

void CPlanRuleCfg::finishSave()
{
    setSaving(SaveIdle);
    // The rules are already stored; with every mode off, the editor stays open with a tip instead
    // of closing.
    if (!anyModeOpen()) {
        QKaBasic::ShowTipMsg(QStringLiteral("请先开启任意惩罚方式再保存"), 1, this);
        return;
    }
    resetEditor();
    SetWizardMode(false);
    hide();
    // The wizard takes this signal as its save and stores its rooms.
    emit SgnCloseAllCfg(false);
}

void CPlanRuleCfg::setSaving(SaveStep step)
{
    m_saveStep = step;
    // Outside SaveSetting the id is zeroed, so a late setting answer never matches.
    if (step != SaveSetting)
        m_settingWrite = 0;
    const bool idle = step == SaveIdle;
    m_ui->pbSave->setEnabled(idle);
    // Close is disabled too, so the editor cannot be closed in the middle of a two-step save.
    m_ui->pbtnClose->setEnabled(idle);
    // Once the rules are stored the plan is made: the wizard cannot go back to its first step.
    m_ui->pBBack->setEnabled(idle && !m_saved);
}

void CPlanRuleCfg::OnCloseBtnClicked()
{
    if (IsSaving())
        return;
    // Captured before resetEditor and SetWizardMode(false) clear the state they depend on.
    const bool removePlan = m_wizard && !m_saved;
    const bool rulesSaved = m_saved;
    const QString planName = m_planName;
    resetEditor();
    SetWizardMode(false);
    hide();
    // Sent before SgnClosed: the wizard deletes on this one and is in NoStep when SgnClosed
    // arrives.
    if (removePlan)
        emit SgnDeletePlan(planName);
    emit SgnClosed(planName, rulesSaved);
}

void CPlanRuleCfg::OnMaskClose()
{
    // Clicking the mask behaves like Close, including being ignored while saving.
    OnCloseBtnClicked();
}

void CPlanRuleCfg::OnPbBackClicked()
{
    if (IsSaving())
        return;
    // Back only hides the editor; when the wizard shows the rule step again, LoadPlan reloads the
    // stored plan and unsaved edits are lost.
    hide();
    emit SgnBackBtnClicked();
}

void CPlanRuleCfg::on_pBBlack_clicked()
{
    // Yes opens the blacklist module; any other answer does nothing.
    if (CMessageBox::question(this, QStringLiteral("是否前往“黑名单”模块设置"), QString()) == QMessageBox::Yes)
        QKaBasic::PluginDoWork(CPluginId::KPBlackUserManager(), QJsonObject(), true);
}

void CPlanRuleCfg::OnFunctionTipIsFloatOn(QWidget *widget)
{
    if (!widget)
        return;
    // The offset is taken from the trigger widget's top-left corner in global coordinates, then
    // mapped into the parent unless the arrow is its own window.
    const QPoint global = widget->mapToGlobal(QPoint(0, 0)) - QPoint(55, 83);
    m_tipArrow->move(m_tipArrow->isWindow() ? global : m_tipArrow->parentWidget()->mapFromGlobal(global));
    m_tipArrow->adjustSize();
    m_tipArrow->raise();
    m_tipArrow->show();
}

void CPlanRuleCfg::openWhiteList(int page)
{
    // Sent before the modal dialog opens; exec then blocks until the dialog closes.
    emit SgnWhiteListClicked(m_planName, page);
    CGlobalSettingPage dialog(this, m_planName, page);
    dialog.exec();
}

void CPlanRuleCfg::showExportDone(const QString &title, const QString &text)
{
    auto *box = new CMessageBox(CMessageBox::Information, title, text, this);
    // open() does not block, and the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CPlanRuleCfg::resetEditor()
{
    m_ui->kickerRuleCfg->Reset();
    // Every reset also hides the floating tip.
    m_tipArrow->hide();
}

bool CPlanRuleCfg::anyModeOpen() const
{
    for (RemoveMemberType mode : kModes) {
        if (m_edited.value(mode).open)
            return true;
    }
    return false;
}

CSwitchButton *CPlanRuleCfg::buttonOf(RemoveMemberType mode) const
{
    // Returns null for a mode without a button; showMode checks for it.
    return m_modeButtons.value(mode);
}

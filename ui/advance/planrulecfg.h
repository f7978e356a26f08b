#pragma once

#include "host/widgets/maskclosewidget.h"
#include "model/planviolationcfg.h"
#include "ui/advance/kickerrulecfg.h"

#include <QMap>
#include <QString>

class ArrowWidget;
class CCrossRoomOptions;
class CSwitchButton;
class QAbstractButton;

namespace Ui {
class CPlanRuleCfg;
}

// The rule editor of one plan, an overlay over the advanced page: the five punishment modes
// with their switches, the editor of the selected mode and the blacklist switch. Edits stay in
// the editor until the server confirmed the save; then it closes. In the new-plan wizard
// (second step, after the rooms) it offers Back, and closing it before a save removes the
// plan the wizard created.
class CPlanRuleCfg : public CMaskCloseWidget
{
    Q_OBJECT
public:
    explicit CPlanRuleCfg(QWidget *parent = nullptr);
    ~CPlanRuleCfg() override;

    // Fills the editor for the plan; bWizard shows Back and makes a close before the save
    // ask for the plan's removal (SgnDeletePlan with this plan name).
    void LoadPlan(const QString &planName, bool bWizard = false);
    // The page takes the editor out of the wizard once the wizard ended.
    void SetWizardMode(bool bWizard);
    bool IsWizardMode() const { return m_wizard; }
    QString PlanName() const { return m_planName; }
    RemoveMemberType CurrentMode() const { return m_currentMode; }
    // A save sent and not yet answered.
    bool IsSaving() const { return m_saveStep != SaveIdle; }
    // Whether this opening saved the plan once.
    bool IsSaved() const { return m_saved; }
    // The edited punishments (the current mode as last collected).
    PunishmentMap EditedPunishments() const { return m_edited; }

signals:
    // Saved and closed; true when no punishment mode is switched on.
    void SgnCloseAllCfg(bool bShowNodata);
    void SgnBackBtnClicked();
    // Wizard only: the half-made plan of that name is to be removed.
    void SgnDeletePlan(const QString &strPlanName);
    // Closed by the operator (close button or mask) without finishing; rulesSaved: a save in
    // this opening stored the rules before a later step (the blacklist switch) failed.
    void SgnClosed(const QString &strPlanName, bool rulesSaved);
    // A white-list button of the violation kinds, before the global settings open on that
    // page (1 links, 2 mini programs, 3 public accounts).
    void SgnWhiteListClicked(const QString &strPlanName, int page);

private slots:
    void OnCloseBtnClicked();
    void OnSaveBtnClicked();
    void OnPbBackClicked();
    void OnSwitchClicked(QAbstractButton *button);
    // A mode's switch was toggled: that mode (not necessarily the one shown) is switched.
    void OnModeSwitchToggled(RemoveMemberType mode, bool bChecked);
    void on_pBBlack_clicked();
    void OnFunctionTipIsFloatOn(QWidget *widget);

protected:
    void OnMaskClose() override;

private slots:
    void onRulesSaved();
    void onRulesSaveFailed(const QString &planName, const QString &message);
    void onSettingSaved(int requestId);
    void onSettingFailed(int requestId, const QString &message);
    void openWhiteList(int page);
    void showExportDone(const QString &title, const QString &text);

private:
    enum SaveStep { SaveIdle, SaveRules, SaveSetting };

    void showMode(RemoveMemberType mode);
    void collectCurrent();
    // The first failed check before saving: its tip (empty when the edits may be saved), and
    // the mode and field that need the operator.
    struct SaveProblem
    {
        QString tip;
        RemoveMemberType mode = OnlyRemove;
        CKickerRuleCfg::Field field = CKickerRuleCfg::Rules;
    };
    SaveProblem checkBeforeSave() const;
    void finishSave();
    void setSaving(SaveStep step);
    void resetEditor();
    bool anyModeOpen() const;
    CSwitchButton *buttonOf(RemoveMemberType mode) const;

    Ui::CPlanRuleCfg *m_ui;
    QString m_planName;
    PunishmentMap m_edited;
    ViolationRuleCfg m_rule;
    RemoveMemberType m_currentMode = OnlyRemove;
    QMap<int, CSwitchButton *> m_modeButtons;
    ArrowWidget *m_tipArrow = nullptr;
    CCrossRoomOptions *m_crossRoom = nullptr;
    SaveStep m_saveStep = SaveIdle;
    int m_wantedBlack = 0;
    int m_settingWrite = 0; // id of the settings write in flight
    bool m_saved = false;
    bool m_wizard = false;
};

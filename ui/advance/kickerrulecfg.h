#pragma once

#include "model/punishmentcfg.h"
#include "model/removemembertype.h"
#include "model/violationrulecfg.h"

#include <QString>
#include <QWidget>

namespace Ui {
class CKickerRuleCfg;
}

// The editor of one punishment mode of a plan: its head line and tips, the texts it sends,
// the warning count (mode 3), its message and nickname keyword lists and the violation kinds
// that lead to it. The violation rule is shared by all modes of the plan.
class CKickerRuleCfg : public QWidget
{
    Q_OBJECT
public:
    explicit CKickerRuleCfg(QWidget *parent = nullptr);
    ~CKickerRuleCfg() override;

    void SetPlanName(const QString &planName);
    void Load(RemoveMemberType mode, const PunishmentCfg &cfg);
    // The edited punishment of the current mode; warning_time is 0 while the count field is
    // empty or not a count.
    PunishmentCfg Collect();
    RemoveMemberType Mode() const { return m_mode; }
    // The rule with the current mode's ticks applied.
    ViolationRuleCfg GetViolationRuleCfg() const;
    void SetViolationRuleCfg(const ViolationRuleCfg &cfg);
    void Reset();

    // What a save check points the operator to.
    enum Field { WarningText, KickText, WarningCount, Rules };
    // Shows the field (its text page for the two texts) scrolled into view; the texts and the
    // count take the keyboard focus.
    void ShowField(Field field);

    static QString HeadLine(int mode);
    // The tips under the other-rule, keyword and nickname titles.
    static QStringList Tips(int mode);

signals:
    // A white-list button of the violation kinds: 1 links, 2 mini programs, 3 public accounts.
    void SgnWhiteListClicked(int page);
    void SgnExportDone(const QString &title, const QString &text);

private slots:
    void OnSwitchStateChecked(bool bChecked);
    void on_pbtwarnmsg_clicked();
    void on_pbtkickmsg_clicked();

private:
    void setKeywordArea(bool messageKeywords, bool open);

    Ui::CKickerRuleCfg *m_ui;
    RemoveMemberType m_mode = OnlyRemove;
    QString m_planName;
    PunishmentCfg m_cfg;
    ViolationRuleCfg m_rule;
};

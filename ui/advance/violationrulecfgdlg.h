#pragma once

#include "model/violationrulecfg.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class CViolationRuleCfgDlg;
}

// The violation kinds of a plan (QR code, card, video, note, file, link, mini program, long
// messages, bursts) as ticks for one punishment mode. A kind belongs to one mode only:
// ticking it here takes it from the mode that had it, which the panel marks with
// "已配置于其他措施" until then.
class CViolationRuleCfgDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CViolationRuleCfgDlg(QWidget *parent = nullptr);
    ~CViolationRuleCfgDlg() override;

    void SetPlanName(const QString &planName) { m_planName = planName; }
    void Reset();
    void Load(const ViolationRuleCfg &cfg, int mode);
    // The rule with this panel's ticks applied for the mode.
    ViolationRuleCfg Collect(int mode) const;

signals:
    // A white-list button: 1 links, 2 mini programs, 3 cards of public accounts.
    void SgnWhiteListClicked(int page);

public slots:
    void on_pBUrlShareSetting_clicked();
    void on_pBShareAppSetting_clicked();
    void on_pBPublicShareSetting_clicked();
    void on_cboxBarcode_clicked();
    void on_cboxVisitingCard_clicked();
    void on_cboxVideo_clicked();
    void on_cboxFavNote_clicked();
    void on_cboxFile_clicked();
    void on_cboxUrlShare_clicked();
    void on_cboxShareApp_clicked();
    void on_cboxBombGroupRow_clicked();
    void on_cboxBombGroupChar_clicked();
    void on_cboxContinueMsg_clicked();

private:
    struct Kind
    {
        QCheckBox *box;
        QLabel *otherLabel;
        QPushButton *whiteList; // may be null
        qint32 ViolationRuleCfg::*field;
    };
    void refreshKind(const Kind &kind);
    void kindClicked(QCheckBox *box);

    Ui::CViolationRuleCfgDlg *m_ui;
    QList<Kind> m_kinds;
    ViolationRuleCfg m_cfg;
    int m_mode = 0;
    QString m_planName;
};

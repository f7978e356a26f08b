/*
 * Shows the violation kinds of a plan as tick boxes for one punishment mode. Each entry in m_kinds
 * links a tick box, its "other" label, an optional white-list button and a pointer to the
 * ViolationRuleCfg field that stores which mode owns the kind (0 for none). Load keeps a copy of
 * the config and the mode and ticks the kinds whose field equals the mode. Collect writes the
 * ticks back into a copy of that config. The on_*_clicked slots, connected by name in setupUi,
 * refresh one kind's label and button as its box changes. Reset sets everything back to empty.
 */
#include "ui/advance/violationrulecfgdlg.h"

#include "ui_violationrulecfgdlg.h"

#include <QAbstractSpinBox>

CViolationRuleCfgDlg::CViolationRuleCfgDlg(QWidget *parent) : QWidget(parent), m_ui(new Ui::CViolationRuleCfgDlg)
{
    m_ui->setupUi(this);
    // Only the card, link and mini program kinds have a white-list button; the field pointer lets
    // one loop read and write every kind's owner.
    m_kinds = {
        {m_ui->cboxBarcode, m_ui->labelBarcodeOther, nullptr, &ViolationRuleCfg::qr_code_config},
        {m_ui->cboxVisitingCard, m_ui->labelVisitingCardOther, m_ui->pBPublicShareSetting,
         &ViolationRuleCfg::share_card_config},
        {m_ui->cboxVideo, m_ui->labelVideoOther, nullptr, &ViolationRuleCfg::video_config},
        {m_ui->cboxFavNote, m_ui->labelFavNoteOther, nullptr, &ViolationRuleCfg::favnote_config},
        {m_ui->cboxFile, m_ui->labelFileOther, nullptr, &ViolationRuleCfg::file_config},
        {m_ui->cboxUrlShare, m_ui->labelUrlShareOther, m_ui->pBUrlShareSetting, &ViolationRuleCfg::share_url_config},
        {m_ui->cboxShareApp, m_ui->labelShareAppOther, m_ui->pBShareAppSetting, &ViolationRuleCfg::app_config},
        {m_ui->cboxBombGroupRow, m_ui->labelBombGroupRowOther, nullptr, &ViolationRuleCfg::remove_msg_config},
        {m_ui->cboxBombGroupChar, m_ui->labelBombGroupCharOther, nullptr, &ViolationRuleCfg::remove_char_config},
        {m_ui->cboxContinueMsg, m_ui->labelContinueMsgOther, nullptr, &ViolationRuleCfg::continue_config},
    };
    for (QAbstractSpinBox *spin : {static_cast<QAbstractSpinBox *>(m_ui->sboxRowCount),
                                   static_cast<QAbstractSpinBox *>(m_ui->sboxCharCount),
                                   static_cast<QAbstractSpinBox *>(m_ui->sboxContinueSeconds),
                                   static_cast<QAbstractSpinBox *>(m_ui->sboxContinueCount)}) {
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setFixedWidth(64);
        spin->setAlignment(Qt::AlignCenter);
    }
    for (QSpinBox *spin : {m_ui->sboxRowCount, m_ui->sboxCharCount, m_ui->sboxContinueSeconds,
                           m_ui->sboxContinueCount})
        spin->setRange(1, 9999);
    for (const Kind &kind : qAsConst(m_kinds)) {
        // Dynamic properties that a style sheet can match on.
        kind.otherLabel->setProperty("otherRule", true);
        if (kind.whiteList) {
            kind.whiteList->setFlat(true);
            kind.whiteList->setCursor(Qt::PointingHandCursor);
            kind.whiteList->setProperty("linkButton", true);
        }
    }
    m_ui->labelAdTitle->setProperty("sectionTitle", true);
    m_ui->labelHarassTitle->setProperty("sectionTitle", true);
    m_ui->labelAdHint->setProperty("hint", true);
    m_ui->labelHarassHint->setProperty("hint", true);
    // Starts with every box unticked and every spin box at its default until Load is called.
    Reset();
}

CViolationRuleCfgDlg::~CViolationRuleCfgDlg()
{
    delete m_ui;
}

void CViolationRuleCfgDlg::Reset()
{
    // m_planName is not reset.
    m_cfg = ViolationRuleCfg();
    m_mode = 0;
    for (const Kind &kind : qAsConst(m_kinds)) {
        kind.box->setChecked(false);
        kind.otherLabel->hide();
        if (kind.whiteList)
            kind.whiteList->hide();
    }
    m_ui->sboxRowCount->setValue(ViolationRuleCfg::kDefaultRawMsg);
    m_ui->sboxCharCount->setValue(ViolationRuleCfg::kDefaultCharNum);
    m_ui->sboxContinueSeconds->setValue(ViolationRuleCfg::kDefaultSendSec);
    m_ui->sboxContinueCount->setValue(ViolationRuleCfg::kDefaultMsgCount);
}

void CViolationRuleCfgDlg::Load(const ViolationRuleCfg &cfg, int mode)
{
    m_cfg = cfg;
    m_mode = mode;
    // Ticks every box before refreshing any kind, because refreshKind reads the box state.
    for (const Kind &kind : qAsConst(m_kinds))
        kind.box->setChecked(cfg.*kind.field == mode);
    m_ui->sboxRowCount->setValue(cfg.raw_msg_config);
    m_ui->sboxCharCount->setValue(cfg.remove_char_num);
    m_ui->sboxContinueSeconds->setValue(cfg.sendSec);
    m_ui->sboxContinueCount->setValue(cfg.msgCount);
    for (const Kind &kind : qAsConst(m_kinds))
        refreshKind(kind);
}

// A ticked kind gets the mode and so is taken from any other mode. An unticked kind that this mode
// owned goes back to 0. An unticked kind owned by another mode is left alone. Example with mode 1:
// file_config 2 ticked becomes 1; video_config 1 unticked becomes 0. Fields that no kind covers
// are kept from the loaded config.
ViolationRuleCfg CViolationRuleCfgDlg::Collect(int mode) const
{
    ViolationRuleCfg cfg = m_cfg;
    for (const Kind &kind : m_kinds) {
        if (kind.box->isChecked())
            cfg.*kind.field = mode;
        else if (cfg.*kind.field == mode)
            cfg.*kind.field = 0;
    }
    // A threshold is taken only with its kind, so an unticked box keeps the stored value.
    if (m_ui->cboxBombGroupRow->isChecked())
        cfg.raw_msg_config = m_ui->sboxRowCount->value();
    if (m_ui->cboxBombGroupChar->isChecked())
        cfg.remove_char_num = m_ui->sboxCharCount->value();
    if (m_ui->cboxContinueMsg->isChecked()) {
        cfg.sendSec = m_ui->sboxContinueSeconds->value();
        cfg.msgCount = m_ui->sboxContinueCount->value();
    }
    return cfg;
}

void CViolationRuleCfgDlg::refreshKind(const Kind &kind)
{
    // Example with m_mode 2: an unticked video kind with owner 3 shows the label; owner 0 or 2
    // hides it.
    const qint32 owner = m_cfg.*kind.field;
    const bool ticked = kind.box->isChecked();
    kind.otherLabel->setVisible(!ticked && owner != 0 && owner != m_mode);
    // The white-list button is only visible while its kind is ticked.
    if (kind.whiteList)
        kind.whiteList->setVisible(ticked);
}

void CViolationRuleCfgDlg::kindClicked(QCheckBox *box)
{
    // Looks the box up among the ten kinds; a box not in the list refreshes nothing.
    for (const Kind &kind : qAsConst(m_kinds)) {
        if (kind.box == box)
            refreshKind(kind);
    }
}

void CViolationRuleCfgDlg::on_pBUrlShareSetting_clicked()
{
    // The number picks the white-list page, as described at the signal's declaration.
    emit SgnWhiteListClicked(1);
}

void CViolationRuleCfgDlg::on_pBShareAppSetting_clicked()
{
    emit SgnWhiteListClicked(2);
}

void CViolationRuleCfgDlg::on_pBPublicShareSetting_clicked()
{
    emit SgnWhiteListClicked(3);
}

// Each slot passes its own box, so only that kind's label and button are refreshed.
void CViolationRuleCfgDlg::on_cboxBarcode_clicked() { kindClicked(m_ui->cboxBarcode); }
void CViolationRuleCfgDlg::on_cboxVisitingCard_clicked() { kindClicked(m_ui->cboxVisitingCard); }
void CViolationRuleCfgDlg::on_cboxVideo_clicked() { kindClicked(m_ui->cboxVideo); }
void CViolationRuleCfgDlg::on_cboxFavNote_clicked() { kindClicked(m_ui->cboxFavNote); }
void CViolationRuleCfgDlg::on_cboxFile_clicked() { kindClicked(m_ui->cboxFile); }
void CViolationRuleCfgDlg::on_cboxUrlShare_clicked() { kindClicked(m_ui->cboxUrlShare); }
void CViolationRuleCfgDlg::on_cboxShareApp_clicked() { kindClicked(m_ui->cboxShareApp); }
void CViolationRuleCfgDlg::on_cboxBombGroupRow_clicked() { kindClicked(m_ui->cboxBombGroupRow); }
void CViolationRuleCfgDlg::on_cboxBombGroupChar_clicked() { kindClicked(m_ui->cboxBombGroupChar); }
void CViolationRuleCfgDlg::on_cboxContinueMsg_clicked() { kindClicked(m_ui->cboxContinueMsg); }

/*
 * Builds the settings widget. Only when a user is logged in does it load the scheme store through
 * CUserCfgMgr to set the blacklist checkbox. IsAddToBlack then reports the box's current state.
 */
#include "plugin/formuckickcfg.h"
#include "ui_formuckickcfg.h"

#include "host/qkabasic.h"
#include "plugin/removeschememgr.h"
#include "plugin/usercfgmgr.h"

CFormUCKickCfg::CFormUCKickCfg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CFormUCKickCfg)
{
    ui->setupUi(this);
    if (!QKaBasic::IsUserLogin())
        return;
    CRemoveSchemeMgr *schemes = CUserCfgMgr::Instance()->RemoveSchemeMgr();
    schemes->Load();
    ui->checkBoxAddToBlack->setChecked(schemes->AddToBlack());
}

CFormUCKickCfg::~CFormUCKickCfg()
{
    delete ui;
}

bool CFormUCKickCfg::IsAddToBlack() const
{
    return ui->checkBoxAddToBlack->isChecked();
}

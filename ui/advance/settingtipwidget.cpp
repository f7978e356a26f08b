/*
 * Sets up the generated form in the constructor; owns that form object and deletes it on
 * destruction.
 */
#include "ui/advance/settingtipwidget.h"

#include "ui_settingtipwidget.h"

CSettingTipWidget::CSettingTipWidget(QWidget *parent) : QWidget(parent), m_ui(new Ui::CSettingTipWidget)
{
    m_ui->setupUi(this);
}

CSettingTipWidget::~CSettingTipWidget()
{
    delete m_ui;
}

/*
 * A confirmation dialog whose generated form goes into CTDialog's content widget. OK accepts and
 * Cancel rejects; the checkbox is read with IsAddToBlack after exec returns.
 */
#include "ui/advance/tipmsgdlg.h"
#include "ui_tipmsgdlg.h"

#include "ui/advance/uiresources.h"

#include <QVBoxLayout>

CTipMsgDlg::CTipMsgDlg(QWidget *parent) : CTDialog(parent, false), m_ui(new Ui::CTipMsgDlg)
{
    // Resources are registered before setupUi, whose form may refer to them.
    InitUiAdvanceResources();
    m_ui->setupUi(contentWidget());
    setModal(true);
    resize(kWidth, kHeight);
    connect(m_ui->pbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->pbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CTipMsgDlg::~CTipMsgDlg()
{
    delete m_ui;
}

bool CTipMsgDlg::IsAddToBlack() const
{
    return m_ui->cBAddToBlack->isChecked();
}

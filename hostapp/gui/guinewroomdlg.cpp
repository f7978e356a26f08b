/*
 * Wraps a designer form: OK emits SgnSubmit with the typed name and the role combo's index, Cancel
 * rejects, and ShowError writes into the red error label.
 */
#include "hostapp/gui/guinewroomdlg.h"
#include "ui_guinewroomdlg.h"

CGuiNewRoomDlg::CGuiNewRoomDlg(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CGuiNewRoomDlg)
{
    m_ui->setupUi(this);
    // Plain text, so an error message is never read as rich-text markup.
    m_ui->labelError->setTextFormat(Qt::PlainText);
    m_ui->labelError->setStyleSheet(QStringLiteral("color: #E5484D; font-size: 12px;"));
    connect(m_ui->pbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK does not close the dialog; that is left to whoever handles SgnSubmit.
    connect(m_ui->pbtnOk, &QPushButton::clicked, this,
            [this] { emit SgnSubmit(m_ui->lineEditRoomName->text(), m_ui->comboRole->currentIndex()); });
}

CGuiNewRoomDlg::~CGuiNewRoomDlg()
{
    delete m_ui;
}

void CGuiNewRoomDlg::ShowError(const QString &text)
{
    m_ui->labelError->setText(text);
}

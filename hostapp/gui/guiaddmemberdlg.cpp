/*
 * A dialog that collects a new room member. The inviter list holds a none entry and then each room
 * member, and the id field is filled from the name until the user types in it. OK only emits
 * SgnSubmit with the four values; checking and closing are left to the caller, which reports
 * problems through ShowError.
 */
#include "hostapp/gui/guiaddmemberdlg.h"
#include "ui_guiaddmemberdlg.h"

#include <QCryptographicHash>

CGuiAddMemberDlg::CGuiAddMemberDlg(const QKaChatRoomInfo &room, const QString &accountId, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CGuiAddMemberDlg)
{
    m_ui->setupUi(this);
    // Plain text, so an error message is never interpreted as rich text.
    m_ui->labelError->setTextFormat(Qt::PlainText);
    m_ui->labelError->setStyleSheet(QStringLiteral("color: #E5484D; font-size: 12px;"));
    m_ui->comboInviter->addItem(QStringLiteral("（无）"), QString());
    for (const QKaRoomMemInfo &m : room.MemberList())
        m_ui->comboInviter->addItem(m.ShownName().isEmpty() ? m.WxId() : m.ShownName(), m.WxId());
    // Preselects the account when it is a room member; otherwise findData gives -1 and qMax falls
    // back to the none entry.
    m_ui->comboInviter->setCurrentIndex(qMax(0, m_ui->comboInviter->findData(accountId)));
    connect(m_ui->lineEditNickName, &QLineEdit::textEdited, this, &CGuiAddMemberDlg::suggestId);
    connect(m_ui->lineEditWxId, &QLineEdit::textEdited, this, [this] { m_idEdited = true; });
    connect(m_ui->pbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->pbtnOk, &QPushButton::clicked, this, [this] {
        emit SgnSubmit(m_ui->lineEditWxId->text(), m_ui->lineEditNickName->text(), m_ui->lineEditDisplay->text(),
                       m_ui->comboInviter->currentData().toString());
    });
}

CGuiAddMemberDlg::~CGuiAddMemberDlg()
{
    delete m_ui;
}

void CGuiAddMemberDlg::ShowError(const QString &text)
{
    m_ui->labelError->setText(text);
}

void CGuiAddMemberDlg::suggestId(const QString &nickName)
{
    if (m_idEdited)
        return;
    // A stable id from the name, so the same name typed twice meets the same member.
    const QByteArray digest = QCryptographicHash::hash(nickName.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    // The id is "wxid_" followed by the first 10 hex digits of the SHA-1 of the trimmed name; a
    // blank name clears the field.
    m_ui->lineEditWxId->setText(nickName.trimmed().isEmpty() ? QString()
                                                             : QStringLiteral("wxid_%1").arg(QString::fromLatin1(digest.left(10))));
}

#pragma once

#include "host/qkachatroominfo.h"

#include <QDialog>

namespace Ui {
class CGuiAddMemberDlg;
}

// Asks for a new member of the room (name, id, name in the room, who invited them). The
// caller adds the member on SgnSubmit and closes the dialog, or shows why it could not.
class CGuiAddMemberDlg : public QDialog
{
    Q_OBJECT
public:
    CGuiAddMemberDlg(const QKaChatRoomInfo &room, const QString &accountId, QWidget *parent = nullptr);
    ~CGuiAddMemberDlg() override;

    void ShowError(const QString &text);

signals:
    void SgnSubmit(const QString &wxid, const QString &nickName, const QString &display, const QString &inviter);

private:
    void suggestId(const QString &nickName);

    Ui::CGuiAddMemberDlg *m_ui;
    bool m_idEdited = false;
};

#pragma once

#include <QDialog>

namespace Ui {
class CGuiNewRoomDlg;
}

// Asks for a new room's name and the account's place in it. The caller creates the room on
// SgnSubmit and closes the dialog, or shows why it could not.
class CGuiNewRoomDlg : public QDialog
{
    Q_OBJECT
public:
    enum Role { RoleOwner = 0, RoleManager, RoleMember };

    explicit CGuiNewRoomDlg(QWidget *parent = nullptr);
    ~CGuiNewRoomDlg() override;

    void ShowError(const QString &text);

signals:
    void SgnSubmit(const QString &name, int role);

private:
    Ui::CGuiNewRoomDlg *m_ui;
};

#pragma once

#include "host/widgets/tdialog.h"

namespace Ui {
class CTipMsgDlg;
}

// The batch-kick confirmation: exec() gives 1 for "确认" and 0 for "取消"; IsAddToBlack tells
// whether the members are to be blacklisted after kicking.
class CTipMsgDlg : public CTDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 190;

    explicit CTipMsgDlg(QWidget *parent = nullptr);
    ~CTipMsgDlg() override;

    bool IsAddToBlack() const;

private:
    Ui::CTipMsgDlg *m_ui;
};

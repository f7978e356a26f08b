#pragma once

#include <QWidget>

namespace Ui {
class CFormUCKickCfg;
}

// The older settings page of the main page. It is never shown; building it loads the scheme
// store of the logged-in account and reads whether removed members go on the blacklist.
class CFormUCKickCfg : public QWidget
{
    Q_OBJECT
public:
    explicit CFormUCKickCfg(QWidget *parent = nullptr);
    ~CFormUCKickCfg() override;

    bool IsAddToBlack() const;

private:
    Ui::CFormUCKickCfg *ui;
};

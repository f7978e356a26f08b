#pragma once

#include <QWidget>

namespace Ui {
class CSettingTipWidget;
}

// The help text of the rule editor's punishment modes, white on the dark help bubble.
class CSettingTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CSettingTipWidget(QWidget *parent = nullptr);
    ~CSettingTipWidget() override;

private:
    Ui::CSettingTipWidget *m_ui;
};

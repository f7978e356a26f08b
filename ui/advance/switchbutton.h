#pragma once
#include <QPushButton>
class QToolButton;
// Stand-in until the plan list's switch button is merged.
class CSwitchButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CSwitchButton(const QString &name, QWidget *parent = nullptr);
    void SetSwitchState(bool on);
    bool IsSwitchOn() const;
signals:
    void sgnSwitchStateChecked(bool bIsChecked);
protected:
    void resizeEvent(QResizeEvent *event) override;
private:
    QToolButton *m_switch;
};

#pragma once

#include <QPushButton>

class CSwitchStateButton;
class QLabel;

// A mode of the rule editor's mode bar: a checkable button showing the mode's name, with its
// own on/off switch (`tbtnSwitchState`) on the right and an optional "new" badge.
class CSwitchButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CSwitchButton(const QString &name, QWidget *parent = nullptr);

    void SetSwitchState(bool on);
    bool SwitchState() const;
    void SetNewBadgeVisible(bool visible);
    bool IsNewBadgeVisible() const;
    CSwitchStateButton *SwitchStateButton() const;

signals:
    // The operator clicked the switch (not sent for SetSwitchState).
    void sgnSwitchStateChecked(bool bIsChecked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CSwitchStateButton *m_switch;
    QLabel *m_newBadge;
};

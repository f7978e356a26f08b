#pragma once

#include <QWidget>

class CSwitchButton;
class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

// The rule editor's mode bar: a vertical, exclusive list of CSwitchButtons of one height.
// Toggling a button's switch selects that button first (sgnSwitchClicked), so the owner edits
// the toggled mode; sgnButtonSwitchStateChecked names the button whose switch moved.
class CSwitchBar : public QWidget
{
    Q_OBJECT
public:
    explicit CSwitchBar(QWidget *parent = nullptr);

    CSwitchButton *AddButton(const QString &name, bool switchState);
    void SetSwitchState(const QString &name, bool on);
    // Whether the switch of the first button with that text is on (false when absent).
    bool IsSwitchOn(const QString &name) const;
    CSwitchButton *Button(const QString &name) const;
    QList<CSwitchButton *> Buttons() const;
    CSwitchButton *SelectedButton() const;
    void SelectButton(const QString &name);
    void SetNewBadgeVisible(const QString &name, bool visible);
    void SetItemHeight(int height);
    int ItemHeight() const;

signals:
    void sgnSwitchClicked(QAbstractButton *pbutton);
    void sgnSwitchStateChecked(bool bSwitchStateChecked);
    void sgnButtonSwitchStateChecked(CSwitchButton *button, bool bSwitchStateChecked);

public slots:
    void OnSwitchClicked(QAbstractButton *button);
    void OnSwitchStateChecked(bool bchecked);
    void OnButtonClicked(QAbstractButton *button);

private:
    QVBoxLayout *m_layout;
    QButtonGroup *m_group;
    int m_itemHeight = 40;
};

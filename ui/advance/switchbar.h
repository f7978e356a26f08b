#pragma once
#include <QWidget>
class CSwitchButton;
class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;
// Stand-in until the plan list's switch bar is merged.
class CSwitchBar : public QWidget
{
    Q_OBJECT
public:
    explicit CSwitchBar(QWidget *parent = nullptr);
    CSwitchButton *AddButton(const QString &name, bool switchState);
    void SetSwitchState(const QString &name, bool on);
    bool IsSwitchOn(const QString &name) const;
    CSwitchButton *SelectedButton() const;
    void SetItemHeight(int height) { m_itemHeight = height; }
signals:
    void sgnSwitchClicked(QAbstractButton *pbutton);
    void sgnSwitchStateChecked(bool bSwitchStateChecked);
public slots:
    void OnSwitchStateChecked(bool bchecked);
private:
    CSwitchButton *buttonOf(const QString &name) const;
    QVBoxLayout *m_layout;
    QButtonGroup *m_group;
    int m_itemHeight = 40;
};

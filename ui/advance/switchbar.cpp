/*
 * Builds a vertical column of CSwitchButtons above a trailing stretch. All buttons sit in one
 * exclusive QButtonGroup for selection. Lookups by name scan the group and return the first button
 * whose text matches. A click on a button's body reaches sgnSwitchClicked through OnButtonClicked.
 * A click on its switch goes to OnSwitchStateChecked, which selects the button first and then
 * emits the two state signals.
 */
#include "ui/advance/switchbar.h"

#include "ui/advance/switchbutton.h"

#include <QButtonGroup>
#include <QVBoxLayout>

CSwitchBar::CSwitchBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("CSwitchBar"));
    m_layout->setObjectName(QStringLiteral("lyButtons"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch keeps the buttons packed at the top, and AddButton inserts each new button just
    // before it, at count()-1.
    m_layout->addStretch(1);
    m_group->setExclusive(true);
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &CSwitchBar::OnButtonClicked);
}

CSwitchButton *CSwitchBar::AddButton(const QString &name, bool switchState)
{
    auto *button = new CSwitchButton(name, this);
    // New buttons take the current m_itemHeight; SetItemHeight also resizes buttons added earlier.
    button->setFixedHeight(m_itemHeight);
    button->SetSwitchState(switchState);
    m_group->addButton(button);
    m_layout->insertWidget(m_layout->count() - 1, button);
    connect(button, &CSwitchButton::sgnSwitchStateChecked, this, &CSwitchBar::OnSwitchStateChecked);
    return button;
}

void CSwitchBar::SetSwitchState(const QString &name, bool on)
{
    if (CSwitchButton *button = Button(name))
        button->SetSwitchState(on);
}

bool CSwitchBar::IsSwitchOn(const QString &name) const
{
    const CSwitchButton *button = Button(name);
    return button && button->SwitchState();
}

CSwitchButton *CSwitchBar::Button(const QString &name) const
{
    const QList<QAbstractButton *> buttons = m_group->buttons();
    // With duplicate names, the first button in group order wins.
    for (QAbstractButton *button : buttons) {
        auto *switchButton = qobject_cast<CSwitchButton *>(button);
        if (switchButton && switchButton->text() == name)
            return switchButton;
    }
    return nullptr;
}

QList<CSwitchButton *> CSwitchBar::Buttons() const
{
    QList<CSwitchButton *> result;
    const QList<QAbstractButton *> buttons = m_group->buttons();
    for (QAbstractButton *button : buttons) {
        if (auto *switchButton = qobject_cast<CSwitchButton *>(button))
            result << switchButton;
    }
    return result;
}

CSwitchButton *CSwitchBar::SelectedButton() const
{
    // Null until some button has been checked, by a click or by SelectButton.
    return qobject_cast<CSwitchButton *>(m_group->checkedButton());
}

void CSwitchBar::SelectButton(const QString &name)
{
    // setChecked does not emit clicked, so selecting by name sends no sgnSwitchClicked.
    if (CSwitchButton *button = Button(name))
        button->setChecked(true);
}

void CSwitchBar::SetNewBadgeVisible(const QString &name, bool visible)
{
    if (CSwitchButton *button = Button(name))
        button->SetNewBadgeVisible(visible);
}

void CSwitchBar::SetItemHeight(int height)
{
    m_itemHeight = height;
    const QList<CSwitchButton *> buttons = Buttons();
    for (CSwitchButton *button : buttons)
        button->setFixedHeight(height);
}

int CSwitchBar::ItemHeight() const
{
    return m_itemHeight;
}

void CSwitchBar::OnSwitchClicked(QAbstractButton *button)
{
    emit sgnSwitchClicked(button);
}

void CSwitchBar::OnSwitchStateChecked(bool bchecked)
{
    // sender() is only a CSwitchButton when this runs as the slot connected in AddButton; any
    // other caller is ignored.
    auto *button = qobject_cast<CSwitchButton *>(sender());
    if (!button)
        return;
    // The toggled mode becomes the edited one before the state is reported.
    if (!button->isChecked()) {
        // setChecked does not emit the group's buttonClicked, so the selection is reported by
        // calling OnSwitchClicked here.
        button->setChecked(true);
        OnSwitchClicked(button);
    }
    // The per-button signal goes out before the plain one.
    emit sgnButtonSwitchStateChecked(button, bchecked);
    emit sgnSwitchStateChecked(bchecked);
}

void CSwitchBar::OnButtonClicked(QAbstractButton *button)
{
    OnSwitchClicked(button);
}

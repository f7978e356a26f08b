#include "ui/advance/switchbar.h"
#include "ui/advance/switchbutton.h"
#include <QButtonGroup>
#include <QVBoxLayout>
CSwitchBar::CSwitchBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("lyButtons"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this, &CSwitchBar::sgnSwitchClicked);
}
CSwitchButton *CSwitchBar::AddButton(const QString &name, bool switchState)
{
    auto *button = new CSwitchButton(name, this);
    button->setFixedHeight(m_itemHeight);
    button->SetSwitchState(switchState);
    m_group->addButton(button);
    m_layout->addWidget(button);
    connect(button, &CSwitchButton::sgnSwitchStateChecked, this, &CSwitchBar::OnSwitchStateChecked);
    return button;
}
void CSwitchBar::SetSwitchState(const QString &name, bool on)
{
    if (CSwitchButton *b = buttonOf(name))
        b->SetSwitchState(on);
}
bool CSwitchBar::IsSwitchOn(const QString &name) const
{
    CSwitchButton *b = buttonOf(name);
    return b && b->IsSwitchOn();
}
CSwitchButton *CSwitchBar::SelectedButton() const { return qobject_cast<CSwitchButton *>(m_group->checkedButton()); }
void CSwitchBar::OnSwitchStateChecked(bool bchecked)
{
    if (auto *b = qobject_cast<CSwitchButton *>(sender()))
        b->setChecked(true);
    emit sgnSwitchStateChecked(bchecked);
}
CSwitchButton *CSwitchBar::buttonOf(const QString &name) const
{
    for (QAbstractButton *b : m_group->buttons()) {
        if (b->text() == name)
            return qobject_cast<CSwitchButton *>(b);
    }
    return nullptr;
}

#include "ui/advance/switchbutton.h"
#include "ui/advance/ruleeditorlook.h"
#include <QToolButton>
CSwitchButton::CSwitchButton(const QString &name, QWidget *parent) : QPushButton(name, parent)
{
    setCheckable(true);
    setToolTip(name);
    m_switch = new QToolButton(this);
    m_switch->setObjectName(QStringLiteral("tbtnSwitchState"));
    m_switch->setCheckable(true);
    RuleEditorLook::MakeSwitch(m_switch);
    connect(m_switch, &QToolButton::clicked, this, &CSwitchButton::sgnSwitchStateChecked);
}
void CSwitchButton::SetSwitchState(bool on) { m_switch->setChecked(on); }
bool CSwitchButton::IsSwitchOn() const { return m_switch->isChecked(); }
void CSwitchButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_switch->move(width() - m_switch->width() - 10, (height() - m_switch->height()) / 2);
}

/*
 * A checkable push button with a child on/off switch and a hidden badge. The switch's own clicks
 * are re-emitted as sgnSwitchStateChecked. SetSwitchState instead uses setChecked, which emits no
 * clicked. resizeEvent keeps the switch at the right edge, clear of the text thanks to the
 * 48-pixel right padding.
 */
#include "ui/advance/switchbutton.h"

#include "ui/advance/switchstatebutton.h"

#include <QLabel>

CSwitchButton::CSwitchButton(const QString &name, QWidget *parent)
    : QPushButton(name, parent)
    , m_switch(new CSwitchStateButton(this))
    , m_newBadge(new QLabel(this))
{
    setObjectName(QStringLiteral("CSwitchButton"));
    setCheckable(true);
    // The tooltip shows the full name even when the padding cuts the text.
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral(
        "QPushButton#CSwitchButton { text-align: left; padding-left: 16px; padding-right: 48px; border: none;"
        " border-left: 3px solid transparent; border-radius: 0; background: #FFFFFF; color: #333333; font-size: 14px; }"
        "QPushButton#CSwitchButton:hover { background: #F5F7FA; }"
        "QPushButton#CSwitchButton:checked { background: #E7F3FF; color: #0A5AE2; border-left-color: #0A5AE2; }"));
    m_switch->setObjectName(QStringLiteral("tbtnSwitchState"));
    m_newBadge->setObjectName(QStringLiteral("labelNewBadge"));
    m_newBadge->setPixmap(QPixmap(QStringLiteral(":/KPRoomStatistic/Res/Imgs/icon_new.png")));
    m_newBadge->setScaledContents(true);
    // The badge has a fixed place, 60 pixels from the left at the top and 12x8 in size, whatever
    // the text's width.
    m_newBadge->setGeometry(60, 0, 12, 8);
    m_newBadge->hide();
    // clicked carries the switch's checked state after the click has toggled it.
    connect(m_switch, &QAbstractButton::clicked, this, &CSwitchButton::sgnSwitchStateChecked);
}

void CSwitchButton::SetSwitchState(bool on)
{
    m_switch->setChecked(on);
}

bool CSwitchButton::SwitchState() const
{
    return m_switch->isChecked();
}

void CSwitchButton::SetNewBadgeVisible(bool visible)
{
    m_newBadge->setVisible(visible);
}

bool CSwitchButton::IsNewBadgeVisible() const
{
    return !m_newBadge->isHidden();
}

CSwitchStateButton *CSwitchButton::SwitchStateButton() const
{
    return m_switch;
}

void CSwitchButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Example: on a 200x40 button, the 32x18 switch goes to (154, 11), 14 pixels from the right
    // and centred vertically.
    m_switch->move(width() - m_switch->width() - 14, (height() - m_switch->height()) / 2);
}

/*
 * Paints the host's room row on white and adds the badge box for each row whose user id is in the
 * set from SetPlanRooms. The badge sits at the row's bottom right. paint reads the set directly,
 * so it must be set again whenever the plan's rooms change.
 */
#include "ui/advance/setroomdelegate.h"

#include "host/widgets/userlistmodel.h"

#include <QPainter>

namespace {
const QString kBadge = QStringLiteral("已配置");
QFont badgeFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}
} // namespace

CSetRoomDelegate::CSetRoomDelegate(QObject *parent) : CUserItemDelegate(parent, ShowHead | ShowSecondLine)
{
    // Every state first gets the same white, then hover alone is overridden, so selection does not
    // change the row's background.
    for (int state = 0; state < StateCount; ++state)
        SetBackgroundColor(ItemState(state), QColor("#FFFFFF"));
    SetBackgroundColor(StateHover, QColor("#F5F5F5"));
}

void CSetRoomDelegate::SetPlanRooms(const QStringList &roomIds)
{
    m_planRooms = QSet<QString>(roomIds.cbegin(), roomIds.cend());
}

QRect CSetRoomDelegate::BadgeRect(const QRect &itemRect) const
{
    const QFontMetrics fm(badgeFont(QFont()));
    const int width = fm.horizontalAdvance(kBadge) + 8;
    const int height = fm.height() + 2;
    // The box is the text's advance plus 8 px wide and the font height plus 2 px tall, placed
    // kMargin from the right edge and 8 px above the bottom.
    return QRect(itemRect.right() - kMargin - width, itemRect.bottom() - 8 - height, width, height);
}

void CSetRoomDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    CUserItemDelegate::paint(painter, option, index);
    if (!m_planRooms.contains(index.data(CUserListModel::UserIdRole).toString()))
        return;
    const QRect badge = BadgeRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor("#F6B241"));
    painter->setBrush(QColor("#FFFFFF"));
    painter->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->setFont(badgeFont(option.font));
    painter->drawText(badge, Qt::AlignCenter, kBadge);
    painter->restore();
}

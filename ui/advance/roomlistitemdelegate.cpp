/*
 * Draws the host's room item, then a delete button over its right edge. A left press inside that
 * button emits SgnDeleteItem and is consumed, so the base delegate never sees it.
 */
#include "ui/advance/roomlistitemdelegate.h"

#include "ui/advance/uiresources.h"

#include <QMouseEvent>

CRoomListItemDelegate::CRoomListItemDelegate(QObject *parent) : CUserItemDelegate(parent, kShowFlags)
{
    InitUiAdvanceResources();
}

// The button is a kDeleteSize square, placed 8 px in from the item's right edge and centred
// vertically. For example, a 60 px row puts its top at the row's top plus (60 − kDeleteSize) / 2.
QRect CRoomListItemDelegate::DeleteButtonRect(const QRect &itemRect) const
{
    return QRect(itemRect.right() - 8 - kDeleteSize, itemRect.top() + (itemRect.height() - kDeleteSize) / 2,
                 kDeleteSize, kDeleteSize);
}

void CRoomListItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    CUserItemDelegate::paint(painter, option, index);
    paintDeleteButton(painter, option);
}

bool CRoomListItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && DeleteButtonRect(option.rect).contains(mouse->pos())) {
            emit SgnDeleteItem(index);
            return true;
        }
    }
    return CUserItemDelegate::editorEvent(event, model, option, index);
}

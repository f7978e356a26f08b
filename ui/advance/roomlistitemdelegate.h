#pragma once

#include "host/widgets/useritemdelegate.h"

// The plan's room list on the advanced page: the host's room item with a delete button at
// the right edge. A press on the button emits SgnDeleteItem; the page asks before deleting.
class CRoomListItemDelegate : public CUserItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kShowFlags = 1794; // head, second line, member count, the account's role

    explicit CRoomListItemDelegate(QObject *parent = nullptr);

    QRect DeleteButtonRect(const QRect &itemRect) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void SgnDeleteItem(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool HasDeleteButton() const override { return true; }
};

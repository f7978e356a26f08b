#pragma once

#include "host/widgets/useritemdelegate.h"

#include <QSet>
#include <QStringList>

// The room list of the room assignment: the host's room item on white, with an "已配置"
// badge on the rooms the edited plan already holds.
class CSetRoomDelegate : public CUserItemDelegate
{
    Q_OBJECT
public:
    explicit CSetRoomDelegate(QObject *parent = nullptr);

    void SetPlanRooms(const QStringList &roomIds);
    bool IsPlanRoom(const QString &roomId) const { return m_planRooms.contains(roomId); }
    QRect BadgeRect(const QRect &itemRect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QSet<QString> m_planRooms;
};

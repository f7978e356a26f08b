#pragma once

#include <QStyledItemDelegate>

// A row of the room or member list: picture, name, a grey second line and a small tag
// (群主, 管理员) on the right.
class CGuiContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CGuiContactDelegate(int avatarSize, int subtitleRole, int tagRole, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const int m_avatarSize;
    const int m_subtitleRole;
    const int m_tagRole;
};

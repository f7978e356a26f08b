#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints a transcript line as the chat client does: others on the left with picture and
// name, the account on the right in the accent colour, platform notices centred in grey,
// pictures as thumbnails and cards, links and mini programs as small boxes.
class CGuiBubbleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CGuiBubbleDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Layout
    {
        QRect avatar;
        QRect name;
        QRect bubble;
        QRect content;
        int height = 0;
    };

    Layout layoutFor(const QModelIndex &index, int top, int width) const;
    int viewWidth() const;

    QAbstractItemView *m_view;
};

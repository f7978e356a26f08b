#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyledItemDelegate>

// Paints one contact or room of a CUserListModel: optional check box, head picture, name and
// a second line, and an optional delete button; colours per item state. A press on the check
// box ticks the row (the whole row in a checkable list); a press on the delete button emits
// sgnDeleteClicked.
class CUserItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum ShowFlag {
        ShowHead = 0x2,
        ShowDeleteButton = 0x4,
        ShowSecondLine = 0x100,
        ShowMemberCount = 0x200, // rooms: member count on the second line
        ShowRoomRole = 0x400,    // rooms: the account's role on the second line
    };
    enum ItemState { StateNormal, StateHover, StateSelected, StateCurrent, StateDisabled, StateCount };

    static constexpr int kItemHeight = 60;
    static constexpr int kHeadSize = 36;
    static constexpr int kCheckSize = 16;
    static constexpr int kDeleteSize = 14;
    static constexpr int kMargin = 12;

    explicit CUserItemDelegate(QObject *parent = nullptr, int showFlags = ShowHead | ShowSecondLine);

    int ShowFlags() const { return m_flags; }
    void SetShowFlags(int flags) { m_flags = flags; }
    void SetBackgroundColor(ItemState state, const QColor &color);
    void SetFirstLineColor(ItemState state, const QColor &color);
    void SetSecondLineColor(ItemState state, const QColor &color);
    QColor BackgroundColor(ItemState state) const { return m_background[state]; }
    void SetDeleteImage(const QString &normal, const QString &hover = QString());
    // The row painted as current (the list view keeps it in step with its own).
    void SetCurrentIndex(const QModelIndex &index) { m_current = index; }
    QModelIndex CurrentIndex() const { return m_current; }

    // Geometry inside an item rectangle, shared by painting, hit tests and tests.
    QRect CheckBoxRect(const QRect &itemRect) const;
    virtual QRect DeleteButtonRect(const QRect &itemRect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void sgnDeleteClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    ItemState stateOf(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Space kept free at the right edge for a button painted by a derived delegate.
    virtual bool HasDeleteButton() const { return m_flags & ShowDeleteButton; }
    void paintDeleteButton(QPainter *painter, const QStyleOptionViewItem &option) const;

private:
    int m_flags;
    QColor m_background[StateCount];
    QColor m_firstLine[StateCount];
    QColor m_secondLine[StateCount];
    QString m_deleteImage;
    QString m_deleteHoverImage;
    QPersistentModelIndex m_current;
};

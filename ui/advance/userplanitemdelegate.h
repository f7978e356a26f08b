#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Paints one plan of the plan list: the name (middle-elided, 14 px), a warning mark before it
// when the plan cannot act (no room, or no punishment mode on), the auto-add mark after it for
// the plan that new rooms join, and on the hovered row a delete mark at the right. Presses on
// the marks and the right button are handled here; the hover state is fed by the view.
class CUserPlanItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    // Where the parts of a row go; hit areas are the drawn rectangles.
    struct RowLayout
    {
        QRect warning; // empty without the mark
        QRect text;
        QRect autoAdd; // empty without the mark
        QRect remove;  // empty unless hovered
    };

    explicit CUserPlanItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    RowLayout Layout(const QRect &rect, const QString &planName, const QFont &font, bool hovered) const;
    // The delete mark of a hovered row drawn in `rect`. Invokable, so tools that only see the
    // loaded page (accessibility, the window's tests) can find it.
    Q_INVOKABLE QRect RemoveMarkRect(const QRect &rect, const QString &planName, const QFont &font) const
    {
        return Layout(rect, planName, font, true).remove;
    }
    // Plan states, from the manager.
    static bool PlanHasWarning(const QString &planName);
    static bool PlanIsAutoAdd(const QString &planName);

    QModelIndex HoverIndex() const;
    bool IsOnDeleteIcon() const;

public slots:
    // The pointer moved over `index`, drawn in `rect`, to `pos` (viewport coordinates).
    void OnMouseMove(const QModelIndex &index, const QRect &rect, const QPoint &pos, const QFont &font);
    // The pointer left the list.
    void OnMouseLeave();
    void ClearHover();

signals:
    void SgnEditPlanName(const QString &strPlanName);
    void SgnDelPlan(const QString &strPlanName);
    void SgnSelectedIndex(const QModelIndex &index);
    void SgnMouseIndelet();
    void SgnUpdateToolTip(const QModelIndex &index, const QString &strToolTip);

private:
    QPersistentModelIndex m_hover;
    bool m_onDelete = false;
    QString m_toolTip;
};

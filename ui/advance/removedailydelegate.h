#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class QTableView;

// Paints the violation record table (check box, expand arrow, picture and name; reason,
// state, count, room; action links) and turns presses on those parts into signals. Keeps the
// ticks of batch mode as room id -> member ids, and scales the columns to the table width.
class CRemoveDailyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Parts of a cell that react to the mouse.
    enum Area { AreaNone, AreaCheckBox, AreaArrow, AreaInvite, AreaBlack, AreaWhite, AreaUndo };
    Q_ENUM(Area)

    static constexpr int kBaseTableWidth = 750;
    static constexpr int kCheckSize = 16;
    static constexpr int kArrowSize = 16;
    static constexpr int kHeadSize = 40;

    explicit CRemoveDailyDelegate(QTableView *view);

    void SetBatchMode(bool on);
    bool IsBatchMode() const { return m_batchMode; }
    // Only members still in the room can be ticked: a member who left cannot be removed.
    bool IsTickable(const QModelIndex &index) const;
    int TickableCount() const;
    // Ticks (or unticks) every row of the table that can be ticked.
    void SetAllChecked(bool checked);
    void ClearChecked();
    // Ticks again the members of `ticked` (room id -> member ids) that are shown and can be
    // ticked; the others are dropped.
    void RestoreChecked(const QMap<QString, QStringList> &ticked);
    // Ticks or unticks one row; a top-level row takes its child rows along.
    void SetRowChecked(const QModelIndex &index, bool checked);
    bool IsRowChecked(const QModelIndex &index) const;
    QMap<QString, QStringList> CheckedMembers() const { return m_checked; }
    int CheckedCount() const;

    // The page's table width: the columns are rescaled when it changed.
    void SetTableWidth(int width);
    // Sets the column widths again (after the room column was shown or hidden): the action links
    // keep their room, the member and reason columns give way first.
    void FitColumns();
    double Scale() const { return m_scale; }
    int ColumnWidth(int column) const;

    // Where an area reacts in a cell (null when the cell has no such active area).
    QRect AreaRect(Area area, const QRect &cellRect, const QModelIndex &index) const;
    // Where a link is painted, active or grey (null when the row has no such link).
    QRect PaintedLinkRect(Area area, const QRect &cellRect, const QModelIndex &index) const;
    Area AreaAt(const QPoint &pos, const QRect &cellRect, const QModelIndex &index) const;
    // AreaRect in the table's viewport: where a click reaches that area. Invokable, so tools that
    // only see the loaded page (accessibility, the window's tests) can find the links.
    Q_INVOKABLE QRect AreaRectInView(int area, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void SgnKickedClicked(const QModelIndex &index);
    void SgnAddBlackClicked(const QModelIndex &index);
    void SgnAddWhiteClicked(const QModelIndex &index);
    void SgnUndoClicked(const QModelIndex &index);
    void sgnSelectedChanged();
    // pointPos: the cursor in global coordinates.
    void SgnMoveToViolationTimes(const QModelIndex &index, const QPoint &pointPos);
    // state: the expanded state the operator asked for.
    void SgnDropClicked(bool state, const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    struct Link
    {
        Area area;
        QString text;
        bool active;
    };
    QList<Link> linksOf(const QModelIndex &index) const;
    // The space between links: narrower when the links would not fit the cell otherwise.
    int linkGap(int cellWidth) const;
    int actionsMinWidth() const;
    QFont textFont() const;
    // Left edge of the head picture in column 0.
    int headLeft(const QRect &cellRect, const QModelIndex &index) const;
    void applyColumnWidths();
    void toggleRow(const QModelIndex &index);

    QPointer<QTableView> m_view;
    bool m_batchMode = false;
    QMap<QString, QStringList> m_checked;
    int m_tableWidth = kBaseTableWidth;
    double m_scale = 1.0;
};

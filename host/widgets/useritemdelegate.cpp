/*
 * Paints list rows itself instead of using the style's item drawing. stateOf picks one state per
 * row, and that state indexes the background and text colour arrays. paint lays the row out left
 * to right, moving an x position past the check box and the head picture, and bounds the text by
 * the delete button or the right margin. editorEvent hit-tests with the same CheckBoxRect and
 * DeleteButtonRect that paint uses, so what is drawn and what is clicked stay in line.
 */
#include "host/widgets/useritemdelegate.h"

#include "host/widgets/checkboxpainter.h"
#include "host/widgets/userlistmodel.h"
#include "host/widgets/widgetlook.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

CUserItemDelegate::CUserItemDelegate(QObject *parent, int showFlags) : QStyledItemDelegate(parent), m_flags(showFlags)
{
    // Selected and current rows share the same blue by default.
    m_background[StateNormal] = QColor("#FFFFFF");
    m_background[StateHover] = QColor("#F5F5F5");
    m_background[StateSelected] = QColor("#E7F3FF");
    m_background[StateCurrent] = QColor("#E7F3FF");
    m_background[StateDisabled] = QColor("#FFFFFF");
    for (int s = 0; s < StateCount; ++s) {
        m_firstLine[s] = QColor("#000000");
        m_secondLine[s] = QColor("#999999");
    }
    // Only the first line turns grey when disabled; the second line is grey in every state
    // already.
    m_firstLine[StateDisabled] = QColor("#999999");
    m_deleteImage = QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/delete.png");
    m_deleteHoverImage = QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/delete_hover.png");
}

void CUserItemDelegate::SetBackgroundColor(ItemState state, const QColor &color)
{
    m_background[state] = color;
}

void CUserItemDelegate::SetFirstLineColor(ItemState state, const QColor &color)
{
    m_firstLine[state] = color;
}

void CUserItemDelegate::SetSecondLineColor(ItemState state, const QColor &color)
{
    m_secondLine[state] = color;
}

void CUserItemDelegate::SetDeleteImage(const QString &normal, const QString &hover)
{
    m_deleteImage = normal;
    // An empty hover image falls back to the normal one.
    m_deleteHoverImage = hover.isEmpty() ? normal : hover;
}

QRect CUserItemDelegate::CheckBoxRect(const QRect &itemRect) const
{
    // The box is centred vertically: in a row 60 px high starting at y 0 it spans y 22 to 37,
    // starting 12 px from the left edge.
    return QRect(itemRect.left() + kMargin, itemRect.top() + (itemRect.height() - kCheckSize) / 2, kCheckSize,
                 kCheckSize);
}

QRect CUserItemDelegate::DeleteButtonRect(const QRect &itemRect) const
{
    // QRect::right() is left + width - 1, hence the + 1. For a row 300 px wide at x 0 the button
    // covers x 278 to 291 and y 23 to 36, leaving 8 px free at the right.
    return QRect(itemRect.right() - 8 - kDeleteSize + 1, itemRect.top() + (itemRect.height() - kDeleteSize) / 2,
                 kDeleteSize, kDeleteSize);
}

CUserItemDelegate::ItemState CUserItemDelegate::stateOf(const QStyleOptionViewItem &option,
                                                        const QModelIndex &index) const
{
    // Precedence: disabled, then current, then selected, then hover.
    if (!(option.state & QStyle::State_Enabled) || !(index.flags() & Qt::ItemIsEnabled))
        return StateDisabled;
    // An invalid m_current never matches, so no row is current until SetCurrentIndex is given a
    // valid index.
    if (m_current.isValid() && m_current == index)
        return StateCurrent;
    if (option.state & QStyle::State_Selected)
        return StateSelected;
    if (option.state & QStyle::State_MouseOver)
        return StateHover;
    return StateNormal;
}

void CUserItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ItemState state = stateOf(option, index);
    const QRect rect = option.rect;
    // The painter state is restored before the delete button is drawn, and that call saves its
    // own.
    painter->save();
    painter->fillRect(rect, m_background[state]);

    int x = rect.left() + kMargin;
    const QVariant check = index.data(Qt::CheckStateRole);
    // A check box is drawn only when the model returns check-state data; anything other than
    // Checked is drawn unchecked.
    if (check.isValid()) {
        CheckBoxPainter::Paint(painter, CheckBoxRect(rect),
                               check.toInt() == Qt::Checked ? CheckBoxPainter::Checked : CheckBoxPainter::Unchecked);
        // With the row at x 0, text would start at 12; a check box moves it to 38 and a head
        // picture to 84.
        x += kCheckSize + 10;
    }
    if (m_flags & ShowHead) {
        const QPixmap head = index.data(Qt::DecorationRole).value<QPixmap>();
        const QRect headRect(x, rect.top() + (rect.height() - kHeadSize) / 2, kHeadSize, kHeadSize);
        WidgetLook::drawHead(painter, headRect, head);
        x += kHeadSize + 10;
    }

    // HasDeleteButton is virtual, so a derived delegate can reserve the right-hand space for a
    // button of its own.
    const int right = HasDeleteButton() ? DeleteButtonRect(rect).left() - 8 : rect.right() - kMargin;
    // Clamped so a very narrow row elides to nothing instead of passing a negative width.
    const int textWidth = qMax(0, right - x);
    const bool twoLines = m_flags & ShowSecondLine;
    QFont font = option.font;
    font.setPixelSize(14);
    painter->setFont(font);
    const QFontMetrics fm(font);
    const QString name = fm.elidedText(index.data(CUserListModel::UserNameRole).toString(), Qt::ElideRight, textWidth);
    painter->setPen(m_firstLine[state]);
    if (twoLines) {
        // The first line ends 1 px above the row's middle and the second starts 2 px below it; in
        // a 60 px row the middle is y 30.
        const QRect first(x, rect.top() + rect.height() / 2 - fm.height() - 1, textWidth, fm.height());
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, name);
        QFont small = font;
        small.setPixelSize(12);
        painter->setFont(small);
        const QFontMetrics sfm(small);
        const QRect second(x, rect.top() + rect.height() / 2 + 2, textWidth, sfm.height());
        painter->setPen(m_secondLine[state]);
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          sfm.elidedText(index.data(CUserListModel::SecondLineRole).toString(), Qt::ElideRight,
                                         textWidth));
    } else {
        // A single line is centred over the full row height.
        painter->drawText(QRect(x, rect.top(), textWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    painter->restore();
    // Tests the flag directly, not HasDeleteButton, so only this delegate's own button is drawn
    // here.
    if (m_flags & ShowDeleteButton)
        paintDeleteButton(painter, option);
}

void CUserItemDelegate::paintDeleteButton(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QRect button = DeleteButtonRect(option.rect);
    bool hover = false;
    // Hover is worked out from the cursor's current position over the button alone, not from the
    // row's hover state; without a widget the button never shows hover.
    if (option.widget)
        hover = button.contains(option.widget->mapFromGlobal(QCursor::pos()));
    QPixmap image(hover ? m_deleteHoverImage : m_deleteImage);
    painter->save();
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(button, image);
    } else {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(hover ? QColor("#F5222D") : QColor("#999999"), 1.5));
        painter->drawLine(button.topLeft() + QPoint(3, 3), button.bottomRight() - QPoint(3, 3));
        painter->drawLine(button.topRight() + QPoint(-3, 3), button.bottomLeft() + QPoint(3, -3));
    }
    painter->restore();
}

QSize CUserItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, kItemHeight);
}

bool CUserItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only left presses and double-clicks are handled here; every other event goes to the base
    // class.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A double-click on the button is consumed but emits nothing, so one double-click does not
    // delete twice.
    if ((m_flags & ShowDeleteButton) && DeleteButtonRect(option.rect).contains(mouse->pos())) {
        if (event->type() == QEvent::MouseButtonPress)
            emit sgnDeleteClicked(index);
        return true;
    }
    const QVariant check = index.data(Qt::CheckStateRole);
    // The hit test covers the whole row, and the model must mark the item user-checkable. A
    // double-click toggles only once, on its first press, because the double-click event that
    // follows is consumed without toggling.
    if (check.isValid() && (index.flags() & Qt::ItemIsUserCheckable) && option.rect.contains(mouse->pos())) {
        if (event->type() == QEvent::MouseButtonPress)
            model->setData(index, check.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    // Clicks elsewhere in the row go to the base class for normal handling.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

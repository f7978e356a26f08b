/*
 * Paints one list row by hand from the model's data: the avatar from the decoration role, the
 * display name, an optional grey second line and an optional outlined tag. The roles for the
 * second line and the tag come from the constructor, so one delegate serves both room and member
 * lists. Text sits between the avatar and the tag, so a long name is elided instead of running
 * under the tag, and every row reports the same fixed size.
 */
#include "hostapp/gui/guicontactdelegate.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kPad = 10;
const QColor kSelected(QStringLiteral("#E7F3FF"));
const QColor kHover(QStringLiteral("#F5F5F5"));
const QColor kText(QStringLiteral("#1A1A1A"));
const QColor kGrey(QStringLiteral("#999999"));
const QColor kAccent(QStringLiteral("#0A5AE2"));
}

CGuiContactDelegate::CGuiContactDelegate(int avatarSize, int subtitleRole, int tagRole, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_avatarSize(avatarSize)
    , m_subtitleRole(subtitleRole)
    , m_tagRole(tagRole)
{
}

void CGuiContactDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Paired with restore at the end, so the pen, brush, font and hint changes made here do not
    // leak into the view's painting of the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, kSelected);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, kHover);
    else
        painter->fillRect(r, Qt::white);

    const QPixmap avatar = index.data(Qt::DecorationRole).value<QPixmap>();
    // Avatar centred vertically: in a 48-pixel row with a 32-pixel avatar, its top is r.top() + 8.
    const QRect avatarRect(r.left() + kPad, r.top() + (r.height() - m_avatarSize) / 2, m_avatarSize, m_avatarSize);
    painter->drawPixmap(avatarRect, avatar);

    const QString tag = index.data(m_tagRole).toString();
    QFont tagFont = option.font;
    tagFont.setPixelSize(11);
    const QFontMetrics tagMetrics(tagFont);
    // The tag box is the text's advance plus 10 pixels of padding; an empty tag takes no width.
    const int tagWidth = tag.isEmpty() ? 0 : tagMetrics.horizontalAdvance(tag) + 10;
    const int textLeft = avatarRect.right() + kPad;
    // The text stops 6 pixels short of the tag box, or at the right padding when there is no tag.
    const int textRight = r.right() - kPad - (tagWidth ? tagWidth + 6 : 0);

    QFont nameFont = option.font;
    nameFont.setPixelSize(14);
    QFont subFont = option.font;
    subFont.setPixelSize(12);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics subMetrics(subFont);
    const QString subtitle = index.data(m_subtitleRole).toString();
    // The block is the name alone, or the name plus a 2-pixel gap and the subtitle, so a lone name
    // is centred by itself.
    const int total = nameMetrics.height() + (subtitle.isEmpty() ? 0 : subMetrics.height() + 2);
    int y = r.top() + (r.height() - total) / 2;

    painter->setFont(nameFont);
    painter->setPen(kText);
    painter->drawText(QRect(textLeft, y, textRight - textLeft, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRight - textLeft));
    y += nameMetrics.height() + 2;
    if (!subtitle.isEmpty()) {
        painter->setFont(subFont);
        painter->setPen(kGrey);
        painter->drawText(QRect(textLeft, y, textRight - textLeft, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          subMetrics.elidedText(subtitle, Qt::ElideRight, textRight - textLeft));
    }
    if (!tag.isEmpty()) {
        const QRect tagRect(r.right() - kPad - tagWidth, r.top() + (r.height() - 18) / 2, tagWidth, 18);
        painter->setPen(kAccent);
        painter->setBrush(Qt::NoBrush);
        // Inset half a pixel so the one-pixel antialiased outline lands on whole pixels.
        painter->drawRoundedRect(QRectF(tagRect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->setFont(tagFont);
        painter->drawText(tagRect, Qt::AlignCenter, tag);
    }
    painter->restore();
}

// Fixed size whatever the text: 8 pixels above and below the avatar, and a width of the avatar
// plus 60.
QSize CGuiContactDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(m_avatarSize + 60, m_avatarSize + 16);
}

/*
 * Paints each transcript row as a chat bubble in an item view, in one of four shapes: centred
 * system notes, picture thumbnails, boxes for cards, links, mini-programs and files, and
 * word-wrapped text bubbles. layoutFor computes every rectangle and the row height from the model
 * roles and the width. sizeHint and paint both call it, so measured and painted geometry agree.
 * Own messages sit on the right with no name line; others sit on the left under the sender's name.
 */
#include "hostapp/gui/guibubbledelegate.h"

#include "hostapp/gui/guiavatar.h"
#include "hostapp/gui/guichatentry.h"
#include "hostapp/gui/guitranscriptmodel.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

namespace {
// Pixel sizes shared by layoutFor and paint; changing one changes row heights and painting
// together.
constexpr int kAvatar = 36;
constexpr int kPad = 12;
constexpr int kGap = 8;
constexpr int kBubblePad = 9;
constexpr int kNameHeight = 18;
constexpr int kBoxWidth = 240;
constexpr int kBoxHeight = 84;
constexpr int kThumb = 150;
const QColor kOwnBubble(QStringLiteral("#0A5AE2"));
const QColor kOtherBubble(QStringLiteral("#FFFFFF"));
const QColor kBorder(QStringLiteral("#E5E5E5"));
const QColor kGrey(QStringLiteral("#999999"));
const QColor kText(QStringLiteral("#1A1A1A"));

QFont sized(const QFont &base, int px)
{
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

// Scales the image into a 150 px square, keeping the aspect ratio. A missing or unreadable file
// gives a null pixmap that is not cached, so the file is tried again on the next layout or paint.
QPixmap thumbnail(const QString &file)
{
    const QString key = QStringLiteral("qka-thumb:") + file;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    QPixmap source;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        source.load(file);
    if (source.isNull())
        return QPixmap();
    pm = source.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pm);
    return pm;
}

QString boxLabel(int kind)
{
    switch (kind) {
    case GuiChatEntry::Card:
        return QStringLiteral("名片");
    case GuiChatEntry::Link:
        return QStringLiteral("链接");
    case GuiChatEntry::MiniProgram:
        return QStringLiteral("小程序");
    case GuiChatEntry::File:
        return QStringLiteral("文件");
    default:
        return QString();
    }
}

bool isBox(int kind)
{
    return kind == GuiChatEntry::Card || kind == GuiChatEntry::Link || kind == GuiChatEntry::MiniProgram
           || kind == GuiChatEntry::File;
}
}

CGuiBubbleDelegate::CGuiBubbleDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

int CGuiBubbleDelegate::viewWidth() const
{
    // At least 240 px, so a narrow viewport still leaves positive widths: 192 px for system text
    // and 108 px for bubbles.
    return qMax(240, m_view->viewport()->width());
}

CGuiBubbleDelegate::Layout CGuiBubbleDelegate::layoutFor(const QModelIndex &index, int top, int width) const
{
    Layout l;
    const int kind = index.data(CGuiTranscriptModel::KindRole).toInt();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (kind == GuiChatEntry::System) {
        const QFontMetrics fm(sized(m_view->font(), 12));
        // The text wraps within the width minus 48 px; the bubble adds 8 px on each side and 4 px
        // above and below, and the row adds 6 px above and below the bubble.
        const int maxWidth = width - 4 * kPad;
        const QRect textRect = fm.boundingRect(QRect(0, 0, maxWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap, text);
        const int w = textRect.width() + 16;
        const int h = textRect.height() + 8;
        l.bubble = QRect((width - w) / 2, top + 6, w, h);
        l.content = l.bubble.adjusted(8, 4, -8, -4);
        l.height = h + 12;
        return l;
    }
    const bool own = index.data(CGuiTranscriptModel::OwnRole).toBool();
    // The widest bubble is 420 px, or the width minus both avatar columns and 20 px; width 500
    // gives 500 - 112 - 20 = 368.
    const int maxBubble = qMin(420, width - 2 * (kPad + kAvatar + kGap) - 20);
    QSize content;
    if (kind == GuiChatEntry::Picture) {
        const QPixmap pm = thumbnail(index.data(CGuiTranscriptModel::FileRole).toString());
        // An unloadable picture reserves 120×90 so the row keeps a height; paint draws a
        // placeholder there.
        content = pm.isNull() ? QSize(120, 90) : pm.size();
    } else if (isBox(kind)) {
        content = QSize(qMin(kBoxWidth, maxBubble), kBoxHeight);
    } else {
        const QFontMetrics fm(sized(m_view->font(), 14));
        // Measured inside the bubble padding against a very tall rectangle, so only wrapping
        // limits the text; the 12 px minimum still gives an empty message a bubble.
        const QRect r = fm.boundingRect(QRect(0, 0, maxBubble - 2 * kBubblePad, 100000), Qt::TextWordWrap, text);
        content = QSize(qMax(r.width(), 12) + 2 * kBubblePad, r.height() + 2 * kBubblePad);
    }
    const int nameHeight = own ? 0 : kNameHeight;
    if (own) {
        l.avatar = QRect(width - kPad - kAvatar, top + kGap, kAvatar, kAvatar);
        // The own bubble's right edge sits kGap left of the avatar, so longer content grows
        // leftwards.
        l.bubble = QRect(l.avatar.left() - kGap - content.width(), top + kGap, content.width(), content.height());
    } else {
        l.avatar = QRect(kPad, top + kGap, kAvatar, kAvatar);
        l.name = QRect(l.avatar.right() + kGap, top + kGap - 2, maxBubble, kNameHeight);
        l.bubble = QRect(l.avatar.right() + kGap, top + kGap + nameHeight, content.width(), content.height());
    }
    l.content = l.bubble;
    // The row covers the taller of the avatar and the name plus bubble, with kGap above and below;
    // a 40 px bubble from another sender gives max(36, 58) + 16 = 74.
    l.height = qMax(kAvatar, nameHeight + content.height()) + 2 * kGap;
    return l;
}

QSize CGuiBubbleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    return QSize(viewWidth(), layoutFor(index, 0, viewWidth()).height);
}

void CGuiBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Only x is translated, because layoutFor already takes option.rect.top() as its top while its
    // x positions start at 0 within the row.
    painter->translate(option.rect.left(), 0);
    const Layout l = layoutFor(index, option.rect.top(), option.rect.width());
    const int kind = index.data(CGuiTranscriptModel::KindRole).toInt();
    const QString text = index.data(Qt::DisplayRole).toString();

    if (kind == GuiChatEntry::System) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#E9E9EB")));
        painter->drawRoundedRect(l.bubble, 4, 4);
        painter->setFont(sized(m_view->font(), 12));
        painter->setPen(QColor(QStringLiteral("#7A7A7A")));
        painter->drawText(l.content, Qt::AlignCenter | Qt::TextWordWrap, text);
        // Every return path restores the painter, so state set for this row does not carry over to
        // the next.
        painter->restore();
        return;
    }

    const bool own = index.data(CGuiTranscriptModel::OwnRole).toBool();
    const QString senderId = index.data(CGuiTranscriptModel::SenderIdRole).toString();
    const QString senderName = index.data(CGuiTranscriptModel::SenderNameRole).toString();
    // An empty head-image path always gives the sender's hash-coloured tile.
    painter->drawPixmap(l.avatar, CGuiAvatar::Member(senderId, senderName, QString(), kAvatar));
    if (!own) {
        painter->setFont(sized(m_view->font(), 12));
        painter->setPen(kGrey);
        // Elided to the name rectangle, which is maxBubble wide; without a name, the id is shown
        // instead.
        painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(sized(m_view->font(), 12)).elidedText(senderName.isEmpty() ? senderId : senderName,
                                                               Qt::ElideRight, l.name.width()));
    }

    if (kind == GuiChatEntry::Picture) {
        const QPixmap pm = thumbnail(index.data(CGuiTranscriptModel::FileRole).toString());
        if (pm.isNull()) {
            painter->setPen(kBorder);
            painter->setBrush(QColor(QStringLiteral("#F5F5F5")));
            painter->drawRoundedRect(l.bubble, 4, 4);
            painter->setFont(sized(m_view->font(), 12));
            painter->setPen(kGrey);
            painter->drawText(l.bubble, Qt::AlignCenter, QStringLiteral("图片加载中"));
        } else {
            painter->drawPixmap(l.bubble.topLeft(), pm);
            painter->setPen(kBorder);
            painter->setBrush(Qt::NoBrush);
            // The half-pixel inset keeps the 1 px antialiased border inside the bubble rectangle.
            painter->drawRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    } else if (isBox(kind)) {
        painter->setPen(kBorder);
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // Box layout: a 14 px title on the first line, the detail role elided in the middle below
        // it, then a divider and the kind label in a footer.
        const QRect inner = l.bubble.adjusted(10, 8, -10, -8);
        QFont title = sized(m_view->font(), 14);
        painter->setFont(title);
        painter->setPen(kText);
        const QFontMetrics tm(title);
        painter->drawText(QRect(inner.left(), inner.top(), inner.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(text, Qt::ElideRight, inner.width()));
        painter->setFont(sized(m_view->font(), 12));
        painter->setPen(kGrey);
        const QFontMetrics sm(sized(m_view->font(), 12));
        painter->drawText(QRect(inner.left(), inner.top() + tm.height() + 4, inner.width(), sm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(index.data(CGuiTranscriptModel::DetailRole).toString(), Qt::ElideMiddle, inner.width()));
        // The footer is placed up from the bottom of the fixed 84 px box, so it does not depend on
        // the title's height.
        const int footerY = l.bubble.bottom() - sm.height() - 6;
        painter->setPen(kBorder);
        painter->drawLine(l.bubble.left() + 10, footerY - 4, l.bubble.right() - 10, footerY - 4);
        painter->setPen(kGrey);
        painter->drawText(QRect(inner.left(), footerY, inner.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          boxLabel(kind));
    } else {
        painter->setPen(own ? Qt::NoPen : QPen(kBorder));
        painter->setBrush(own ? kOwnBubble : kOtherBubble);
        painter->drawRoundedRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter->setFont(sized(m_view->font(), 14));
        painter->setPen(own ? Qt::white : kText);
        // The text is drawn in the same padded rectangle it was measured in, so the wrapping
        // matches the size from layoutFor.
        painter->drawText(l.bubble.adjusted(kBubblePad, kBubblePad, -kBubblePad, -kBubblePad),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

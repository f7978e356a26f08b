/*
 * Supplies the shared colours, the style sheets, and icons drawn at run time on a 32 by 32
 * transparent canvas. It also keeps a line edit's placeholder colour through restyling.
 * KeepPlaceholderLight installs at most one CPlaceholderKeeper per edit, marked by a dynamic
 * property. The keeper is a child of the edit and rewrites the placeholder colour in all three
 * colour groups on each polish, style change or palette change.
 */
#include "widgetlook.h"

#include <QEvent>
#include <QVariant>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Puts the hint colour back whenever a polish or a palette change replaced it.
class CPlaceholderKeeper : public QObject
{
public:
    // Parented to the edit, so it is deleted with it. The colour is applied at once as well as on
    // later events.
    explicit CPlaceholderKeeper(QLineEdit *edit) : QObject(edit), m_edit(edit) { apply(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the watched edit's events count, and the event is always passed on, never eaten.
        if (watched == m_edit
            && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange
                || event->type() == QEvent::PaletteChange))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const QColor colour = WidgetLook::placeholder();
        QPalette palette = m_edit->palette();
        bool changed = false;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Only groups that differ are rewritten, so a palette that is already right causes no
            // setPalette.
            if (palette.color(group, QPalette::PlaceholderText) != colour) {
                palette.setColor(group, QPalette::PlaceholderText, colour);
                changed = true;
            }
        }
        if (changed)
            m_edit->setPalette(palette); // the next PaletteChange finds it set and stops
    }

    QLineEdit *m_edit;
};

} // namespace

namespace WidgetLook {

QColor accent() { return QColor(0x0A, 0x5A, 0xE2); }
QColor text() { return QColor(0x1A, 0x1A, 0x1A); }
QColor secondaryText() { return QColor(0x99, 0x99, 0x99); }
QColor border() { return QColor(0xE5, 0xE5, 0xE5); }
QColor placeholder() { return QColor(0xBF, 0xBF, 0xBF); }

void KeepPlaceholderLight(QLineEdit *edit)
{
    // The dynamic property marks edits that already have a keeper, so a second call installs no
    // second filter.
    const char *const kept = "qkaPlaceholderKept";
    if (!edit || edit->property(kept).toBool())
        return;
    edit->setProperty(kept, true);
    edit->installEventFilter(new CPlaceholderKeeper(edit));
}

QString buttonStyle()
{
    // The primary rules match a dynamic "primary" property set to true. Style sheets read dynamic
    // properties at polish, so a button whose property changes later needs to be polished again.
    return QStringLiteral(
        "QPushButton { background: #FFFFFF; border: 1px solid #E5E5E5; border-radius: 2px;"
        " color: #666666; padding: 4px 16px; min-height: 22px; }"
        "QPushButton:hover { border-color: #0A5AE2; color: #0A5AE2; }"
        "QPushButton[primary=\"true\"] { background: #0A5AE2; border-color: #0A5AE2; color: #FFFFFF; }"
        "QPushButton[primary=\"true\"]:hover { background: #2F74EC; border-color: #2F74EC; color: #FFFFFF; }"
        "QPushButton:disabled { background: #F5F5F5; color: #BBBBBB; border-color: #E5E5E5; }");
}

QString dialogStyle()
{
    // buttonStyle is appended so dialogs get the button rules too. The QWidget rule sets the font
    // of every child widget.
    return QStringLiteral(
               "CTDialog { background: #FFFFFF; border: 1px solid #D9D9D9; }"
               "#widgetTitleBar { background: #FFFFFF; border-bottom: 1px solid #F0F0F0; }"
               "#labelTitle { font-size: 14px; font-weight: bold; color: #1A1A1A; }"
               "#pbtnTitleClose { border: none; background: transparent; padding: 0; min-height: 0; }"
               "#pbtnTitleClose:hover { background: #F0F0F0; border-radius: 2px; }"
               "QWidget { font-family: \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; font-size: 14px; }")
        + buttonStyle();
}

static QPixmap canvas()
{
    QPixmap pixmap(32, 32);
    // Starts transparent, so only the drawn strokes show.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon closeIcon()
{
    QIcon icon;
    // The first colour fills the Normal pixmap and the second the Active one, chosen by whether
    // the icon is still null when each is added.
    for (const QColor &colour : {QColor(0x66, 0x66, 0x66), text()}) {
        QPixmap pixmap = canvas();
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, 7), QPointF(25, 25));
        painter.drawLine(QPointF(25, 7), QPointF(7, 25));
        painter.end();
        icon.addPixmap(pixmap, icon.isNull() ? QIcon::Normal : QIcon::Active);
    }
    return icon;
}

QIcon searchIcon()
{
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 3, Qt::SolidLine, Qt::RoundCap));
    // The ring spans 5 to 22 on both axes. The handle starts at 20, near the ring's lower right
    // edge, and runs out to 27.
    painter.drawEllipse(QRectF(5, 5, 17, 17));
    painter.drawLine(QPointF(20, 20), QPointF(27, 27));
    painter.end();
    return QIcon(pixmap);
}

QIcon arrowIcon(bool down)
{
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // Down draws a V with its point at (16, 20). Up mirrors it, with the point at (16, 12).
    if (down) {
        path.moveTo(8, 12);
        path.lineTo(16, 20);
        path.lineTo(24, 12);
    } else {
        path.moveTo(8, 20);
        path.lineTo(16, 12);
        path.lineTo(24, 20);
    }
    painter.drawPath(path);
    painter.end();
    return QIcon(pixmap);
}

} // namespace WidgetLook

void WidgetLook::drawHead(QPainter *painter, const QRect &rect, const QPixmap &head)
{
    // A null picture draws nothing, not even an empty frame.
    if (head.isNull())
        return;
    // save and restore return the caller's clip and render hints afterward.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, 4, 4);
    // Intersected with any clip the caller set, so the picture stays inside both the rounded rect
    // and the caller's area.
    painter->setClipPath(clip, Qt::IntersectClip);
    painter->drawPixmap(rect, head);
    painter->restore();
}

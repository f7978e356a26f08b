#ifndef WIDGETLOOK_H
#define WIDGETLOOK_H

#include <QColor>
#include <QIcon>
#include <QString>

class QLineEdit;
class QPainter;
class QPixmap;
class QRect;

// The host widgets' common look: one accent colour on white, a CJK-capable font, and the
// few small glyphs drawn at run time so that the widgets need no picture of their own.
namespace WidgetLook {

QColor accent();       // #0A5AE2
QColor text();         // #1A1A1A
QColor secondaryText(); // #999999
QColor border();       // #E5E5E5
QColor placeholder();  // #BFBFBF

// Matches the dialog classes, whatever object name an owner gives them.
QString dialogStyle();
// Keeps the edit's hint lighter than what is typed. A style sheet's "color" would give the hint
// the text's colour on every polish, so the hint's colour is put back after each.
void KeepPlaceholderLight(QLineEdit *edit);
QString buttonStyle(); // accent (primary) and plain push buttons, by the "primary" property

QIcon closeIcon();
QIcon searchIcon();
QIcon arrowIcon(bool down);

// A member's or room's picture with the lists' 4 px rounded corners; the painter's clip is
// left as it was.
void drawHead(QPainter *painter, const QRect &rect, const QPixmap &head);

} // namespace WidgetLook

#endif // WIDGETLOOK_H

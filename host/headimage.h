#pragma once

#include <QPixmap>
#include <QString>

// Head pictures of contacts and rooms: the local picture when there is one, otherwise a
// round badge with the first character of the name on a colour chosen by the id.
namespace HeadImage {

constexpr int kSize = 64;

// `source` is a local file or a file:// URL; a null pixmap when it cannot be read.
QPixmap fromFile(const QString &source);
QPixmap initials(const QString &id, const QString &name);

} // namespace HeadImage

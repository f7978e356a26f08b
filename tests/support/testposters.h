#pragma once

#include <QImage>
#include <QSize>
#include <QStringList>

// Pictures for the tests of the text in pictures: clean posters with large Chinese text, and a
// picture without any text.
namespace TestPosters {

// Lines of dark text (Noto Sans CJK, bold, pixelSize high), centred on a light band across a
// two-colour background.
QImage Poster(const QStringList &lines, int pixelSize = 64, QSize size = QSize(720, 960));
// Something like a photo of a garden: a gradient and soft shapes, no text.
QImage Photo(QSize size = QSize(720, 960));

} // namespace TestPosters

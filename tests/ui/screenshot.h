#ifndef SCREENSHOT_H
#define SCREENSHOT_H

// Screenshots of the configuration widgets, taken under a real X server (xvfb-run, xcb):
// the picture goes to <build>/screenshots/NAME.png and must not be blank.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace ScreenshotDetail {

inline QString folder()
{
    QString root = qEnvironmentVariable("QKA_BINARY_DIR");
    if (root.isEmpty())
        root = QDir::currentPath();
    return QDir(root).filePath(QStringLiteral("screenshots"));
}

// Blank: one colour all over, or (nearly) nothing but the most common colour.
inline bool isBlank(const QImage &image)
{
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return true;
    QHash<QRgb, int> counts;
    const int step = qMax(1, qMin(image.width(), image.height()) / 200);
    int total = 0;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            ++counts[image.pixel(x, y)];
            ++total;
        }
    }
    if (counts.size() < 2)
        return true;
    int most = 0;
    for (int count : qAsConst(counts))
        most = qMax(most, count);
    return total - most < qMax(4, total / 1000);
}

} // namespace ScreenshotDetail

// Shows the widget if needed, lets it lay itself out and paint, grabs it and writes
// <build>/screenshots/NAME.png. False when the picture is blank or cannot be written.
inline bool SaveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return false;
    if (!widget->isVisible()) {
        widget->show();
        if (widget->isWindow() && !QTest::qWaitForWindowExposed(widget))
            return false;
    }
    QApplication::processEvents();
    QTest::qWait(50);
    const QImage image = widget->grab().toImage();
    if (ScreenshotDetail::isBlank(image))
        return false;
    QDir().mkpath(ScreenshotDetail::folder());
    return image.save(QDir(ScreenshotDetail::folder()).filePath(name + QStringLiteral(".png")));
}

// Each named child (object name) is visible and lies wholly inside `top` with a non-empty size.
// Returns the names that fail.
inline QStringList ChildrenNotShown(QWidget *top, const QStringList &objectNames)
{
    QStringList failed;
    const QRect area = top->rect();
    for (const QString &name : objectNames) {
        auto *child = top->findChild<QWidget *>(name);
        if (!child || !child->isVisibleTo(top) || child->width() <= 0 || child->height() <= 0) {
            failed << name;
            continue;
        }
        const QRect inTop(child->mapTo(top, QPoint(0, 0)), child->size());
        if (!area.contains(inTop))
            failed << name;
    }
    return failed;
}

#endif // SCREENSHOT_H

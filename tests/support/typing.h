#pragma once

// Typing any text into a widget as key events (QTest::keyClicks only knows Latin-1 keys).
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

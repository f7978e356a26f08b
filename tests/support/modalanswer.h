#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `answer` on the next modal dialog that opens (within the timeout). Modal dialogs run
// their own event loop, so the answer has to be armed before the click that opens one.
class CModalAnswer
{
public:
    explicit CModalAnswer(std::function<void(QWidget *)> answer, int timeoutMs = 5000)
        : m_answer(std::move(answer)), m_left(timeoutMs / 20)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != m_ignore) {
                m_timer.stop();
                m_seen = true;
                m_answer(modal);
            } else if (--m_left <= 0) {
                m_timer.stop();
            }
        });
        m_ignore = QApplication::activeModalWidget();
        m_timer.start();
    }
    bool Seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_answer;
    int m_left;
    QTimer m_timer;
    QWidget *m_ignore = nullptr;
    bool m_seen = false;
};

#pragma once

#include <QLabel>

class QPropertyAnimation;
class QTimer;

// The host's tip: a dark rounded note over the middle of a window that fades away after a
// few seconds. Deletes itself when it has faded. Object name "QKaTipMsg". Loading this
// library makes it the tip of QKaBasic::ShowTipMsg.
class CTipMsgWidget : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kShowMs = 2500;
    static constexpr int kFadeMs = 500;

    // Shows `text` over the window of `anchor`, or over the active (else any visible) window
    // without one. The tip belongs to that window; with no window shown there is no tip.
    static CTipMsgWidget *Show(const QString &text, int type, QWidget *anchor);

private:
    CTipMsgWidget(const QString &text, int type, QWidget *window);
    void place(QWidget *window);

    QTimer *m_timer;
    QPropertyAnimation *m_fade;
};

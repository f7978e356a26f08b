#ifndef CFLOATFRAME_H
#define CFLOATFRAME_H

#include <QFrame>
#include <QPoint>

class CFloatTrigger;
class QVBoxLayout;

// A popup frame anchored to a widget: it holds one content widget and floats at a position
// relative to its anchor. Float positions (relative to the anchor): 1 left, top-aligned;
// 2 left, centred; 3 left, bottom-aligned; 4 right, top-aligned; 5 right, centred; 6 right,
// bottom-aligned; 7 centred over it; 8 below, left-aligned; 9 below, centred; 10 below,
// right-aligned; 11 below, as wide as the anchor; 12 above, left-aligned; 13 above, centred;
// 14 above, right-aligned. Trigger modes are CFloatTrigger's (0 manual, 1 hover, 2 manual with
// auto-hide, 3 click). The frame is a window of its own (it may reach outside the page) and is
// deleted with its parent.
class CFloatFrame : public QFrame
{
    Q_OBJECT
public:
    enum FloatPosition {
        LeftTop = 1, LeftCenter, LeftBottom,
        RightTop, RightCenter, RightBottom,
        Over,
        BelowLeft, BelowCenter, BelowRight, BelowStretch,
        AboveLeft, AboveCenter, AboveRight
    };

    explicit CFloatFrame(QWidget *parent = nullptr);

    void setAnchor(QWidget *anchor, int floatPosition, int triggerMode);
    QWidget *anchor() const;
    int floatPosition() const;
    int triggerMode() const;
    void setGap(int pixels);          // distance from the anchor (default 4)
    void setOffset(const QPoint &offset);
    void setAutoHideMs(int ms);       // trigger mode 2 (default 3000)

    // The frame takes `content` as its only child widget (the previous one is deleted).
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const;

    // Global top-left the frame takes for its anchor, position and size.
    QPoint floatPoint() const;

public slots:
    void ShowFloat();
    void HideFloat();

signals:
    void sgnFloatOn(QWidget *anchor);
    void sgnFloatOff();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    CFloatTrigger *m_trigger;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    int m_position = BelowLeft;
    int m_gap = 4;
    QPoint m_offset;
};

#endif // CFLOATFRAME_H

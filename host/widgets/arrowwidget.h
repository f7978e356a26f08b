#ifndef ARROWWIDGET_H
#define ARROWWIDGET_H

#include <QColor>
#include <QWidget>

class CFloatTrigger;
class QHBoxLayout;

// A popup bubble with a small triangle pointing at what it explains, holding one centre
// widget. Direction 0: the triangle sits on the top edge and points up (the bubble hangs below
// its target); 1: on the bottom edge, pointing down (the bubble stands above its target).
// The start position is the triangle's distance from the bubble's left edge.
// With a trigger widget (CFloatTrigger modes) it emits sgnFloatOn(anchor); the owner usually
// moves and shows it there; when nobody showed it, it places itself against the anchor.
class ArrowWidget : public QWidget
{
    Q_OBJECT
public:
    enum Direction { ArrowUp = 0, ArrowDown = 1 };

    explicit ArrowWidget(QWidget *parent = nullptr);

    void setStartPos(int startX);
    int startPos() const;
    void setTriangleInfo(int width, int height);
    QSize triangleSize() const;
    void setDirection(int direction);
    int direction() const;
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;
    void setShadowVisible(bool visible);
    bool isShadowVisible() const;

    // Takes `widget` as the centre widget (the previous one is deleted).
    void setCenterWidget(QWidget *widget);
    QWidget *centerWidget() const;

    void setTriggerWidget(QWidget *anchor, int triggerMode);

    // The triangle's tip, in the widget's coordinates.
    QPoint arrowTip() const;

signals:
    void sgnFloatOn(QWidget *anchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateMargins();
    void open();
    int shadowWidth() const;

    CFloatTrigger *m_trigger;
    QHBoxLayout *m_layout;
    QWidget *m_center = nullptr;
    int m_startPos = 20;
    int m_triangleWidth = 10;
    int m_triangleHeight = 6;
    int m_direction = ArrowUp;
    QColor m_background = Qt::white;
    bool m_shadow = true;
};

#endif // ARROWWIDGET_H

#pragma once

#include <QAbstractButton>

// An on/off switch: a checkable pill, accent-coloured with the knob on the right when on.
class CSwitchStateButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CSwitchStateButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QFrame>

namespace Ui {
class CPointSetRoomUnselectFrame;
}

// The hint "请先选择设置群" that floats over the room assignment's OK button when no room
// was chosen.
class CPointSetRoomUnselectFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CPointSetRoomUnselectFrame(QWidget *parent = nullptr);
    ~CPointSetRoomUnselectFrame() override;

    QString Text() const;

private:
    Ui::CPointSetRoomUnselectFrame *m_ui;
};

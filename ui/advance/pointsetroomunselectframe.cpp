/*
 * A frame built from its designer form; Text reads the tip label's current text, and the form
 * object is deleted with the frame.
 */
#include "ui/advance/pointsetroomunselectframe.h"
#include "ui_pointsetroomunselectframe.h"

CPointSetRoomUnselectFrame::CPointSetRoomUnselectFrame(QWidget *parent)
    : QFrame(parent), m_ui(new Ui::CPointSetRoomUnselectFrame)
{
    m_ui->setupUi(this);
}

CPointSetRoomUnselectFrame::~CPointSetRoomUnselectFrame()
{
    delete m_ui;
}

QString CPointSetRoomUnselectFrame::Text() const
{
    return m_ui->labelTip->text();
}

#pragma once

#include "model/planoptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The rule editor's group for the same content across rooms: a switch, the rooms, the seconds
// and the punishment mode. The ranges of its fields are the option's, so what it collects is
// valid; off, the fields keep their values but are not applied.
class CCrossRoomOptions : public QWidget
{
    Q_OBJECT
public:
    explicit CCrossRoomOptions(QWidget *parent = nullptr);

    void Load(const PlanOptions &options);
    // Sets the three cross-room values of the options (count 0 when off).
    void Collect(PlanOptions *options) const;
    // The mode the option punishes with; 0 when it is off.
    int Mode() const;

private:
    void updateEnabled();

    QCheckBox *m_switch = nullptr;
    QWidget *m_fields = nullptr;
    QSpinBox *m_rooms = nullptr;
    QSpinBox *m_seconds = nullptr;
    QComboBox *m_mode = nullptr;
};

#pragma once

#include "model/planoptions.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QToolButton;

// The rule editor's options for newcomers, join waves and the strictest rule: the strictest
// switch, "新成员管控" (hours and mode) and "入群潮" (joins and seconds).
class CArrivalOptions : public QWidget
{
    Q_OBJECT
public:
    explicit CArrivalOptions(QWidget *parent = nullptr);

    void Load(const PlanOptions &options);
    // Writes the edited values into options (the other options stay).
    void Apply(PlanOptions *options) const;
    // Why the values cannot be saved (the tip), given which modes are open; empty when they can.
    QString Problem(const QList<int> &openModes) const;

private:
    QToolButton *m_strictest;
    QSpinBox *m_newcomerHours;
    QComboBox *m_newcomerMode;
    QSpinBox *m_waveSecs;
    QSpinBox *m_waveCount;
};

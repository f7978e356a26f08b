/*
 * Builds a plan's arrival options as a small form: a strictest-penalty switch, a newcomer window
 * in hours with a penalty mode, and a join-wave window in seconds with a member count. Load copies
 * a PlanOptions into the controls and Apply writes them back. Problem checks the controls against
 * the penalty modes that are switched on and returns a message, or an empty string when there is
 * nothing to report. Hours and count use 0 as off, shown through the spin boxes' special value
 * text.
 */
#include "ui/advance/arrivaloptions.h"

#include "model/removemembertype.h"
#include "ui/advance/ruleeditorlook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QSpinBox *spin(const QString &name, int min, int max, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(56, 28);
    return box;
}

// The trailing stretch keeps the row's widgets packed to the left.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return layout;
}

} // namespace

CArrivalOptions::CArrivalOptions(QWidget *parent)
    : QWidget(parent)
    , m_strictest(new QToolButton(this))
    , m_newcomerHours(spin(QStringLiteral("spinNewcomerHours"), 0, PlanOptions::MaxNewcomerHours, this))
    , m_newcomerMode(new QComboBox(this))
    , m_waveSecs(spin(QStringLiteral("spinJoinWaveSecs"), 1, PlanOptions::MaxJoinWaveSecs, this))
    , m_waveCount(spin(QStringLiteral("spinJoinWaveCount"), 0, PlanOptions::MaxJoinWaveCount, this))
{
    m_strictest->setObjectName(QStringLiteral("tbtnStrictest"));
    m_strictest->setCheckable(true);
    RuleEditorLook::MakeSwitch(m_strictest);
    QLabel *strictestText
        = label(QStringLiteral("一条消息触犯多条规则时，按最严厉的处罚"), QStringLiteral("labelStrictest"), this);
    strictestText->setWordWrap(true);
    auto *strictestRow = new QHBoxLayout;
    strictestRow->setSpacing(6);
    strictestRow->addWidget(m_strictest, 0, Qt::AlignTop);
    strictestRow->addWidget(strictestText, 1);

    // A spin box shows its special value text at its minimum, so 0 hours reads as off.
    m_newcomerHours->setSpecialValueText(QStringLiteral("关闭"));
    m_newcomerHours->setToolTip(
        QStringLiteral("新入群的成员在这段时间内发链接、名片、小程序或二维码，按下方的处罚方式处理"));
    m_newcomerMode->setObjectName(QStringLiteral("comboNewcomerMode"));
    // Each item's data is the mode number, which findData and currentData map back.
    for (int mode = OnlyRemove; mode <= OnlyAddList; ++mode)
        m_newcomerMode->addItem(RemoveMode::DisplayName(mode), mode);
    m_waveCount->setSpecialValueText(QStringLiteral("关闭"));
    m_waveCount->setToolTip(QStringLiteral("短时间内进群人数达到此数时，这批成员按新成员规则管控至少24小时"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(strictestRow);
    layout->addWidget(label(QStringLiteral("新成员管控"), QStringLiteral("labelNewcomer"), this));
    layout->addLayout(row({label(QStringLiteral("入群"), QStringLiteral("labelNewcomerHours"), this), m_newcomerHours,
                           label(QStringLiteral("小时内"), QStringLiteral("labelNewcomerHoursUnit"), this)}));
    layout->addLayout(row({label(QStringLiteral("处罚"), QStringLiteral("labelNewcomerMode"), this), m_newcomerMode}));
    layout->addWidget(label(QStringLiteral("入群潮"), QStringLiteral("labelJoinWave"), this));
    // One pair per row: the column is narrow.
    layout->addLayout(row({m_waveSecs, label(QStringLiteral("秒内"), QStringLiteral("labelJoinWaveSecs"), this)}));
    layout->addLayout(row({label(QStringLiteral("进群"), QStringLiteral("labelJoinWaveCountHead"), this), m_waveCount,
                           label(QStringLiteral("人"), QStringLiteral("labelJoinWaveCount"), this)}));
}

void CArrivalOptions::Load(const PlanOptions &options)
{
    m_strictest->setChecked(options.IsStrictest());
    m_newcomerHours->setValue(options.newcomer_hours);
    // A mode that is not listed gives findData -1, which leaves the combo box with no selection.
    m_newcomerMode->setCurrentIndex(m_newcomerMode->findData(options.NewcomerMode()));
    m_waveCount->setValue(options.join_wave_count);
    // Seconds under 1 show as 60: a stored 0 loads as 60.
    m_waveSecs->setValue(options.join_wave_s >= 1 ? options.join_wave_s : 60);
}

void CArrivalOptions::Apply(PlanOptions *options) const
{
    options->strictest = m_strictest->isChecked() ? 1 : 0;
    options->newcomer_hours = m_newcomerHours->value();
    options->join_wave_count = m_waveCount->value();
    // Both off: the mode and the seconds mean nothing, and an untouched plan sends nothing new.
    const bool used = options->newcomer_hours > 0 || options->join_wave_count > 0;
    // With hours 0 and count 0, both mode and seconds are written as 0. With 24 hours and count 0,
    // the mode comes from the combo box and the seconds are 0.
    options->newcomer_mode = used ? m_newcomerMode->currentData().toInt() : 0;
    options->join_wave_s = options->join_wave_count > 0 ? m_waveSecs->value() : 0;
}

QString CArrivalOptions::Problem(const QList<int> &openModes) const
{
    // A count of 1 is refused; 0 means off and 2 or more is a wave.
    if (m_waveCount->value() == 1)
        return QStringLiteral("入群潮人数至少为2人，设为0则关闭");
    const bool used = m_newcomerHours->value() > 0 || m_waveCount->value() > 0;
    // While either rule is on, its penalty mode must be among the open modes.
    if (used && !openModes.contains(m_newcomerMode->currentData().toInt()))
        return QStringLiteral("新成员管控的处罚方式“%1”未开启，请开启后再保存").arg(m_newcomerMode->currentText());
    return QString();
}

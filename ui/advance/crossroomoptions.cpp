/*
 * Builds the cross-room repeat group: a switch above a form for the room count, the time window in
 * seconds and the punishment mode. The form is enabled only while the switch is on. Load fills the
 * fields from PlanOptions and falls back to defaults where a stored value is below the field's
 * minimum. Collect writes the fields back, encoding "off" as a room count of 0 while still writing
 * the seconds and the mode. The constructor loads a default-constructed PlanOptions, so the
 * widgets are consistent before any plan is loaded.
 */
#include "ui/advance/crossroomoptions.h"

#include "model/removemembertype.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// What a plan that never had the option shows: ad accounts post in every room they got into
// within minutes.
constexpr int kDefaultRooms = 3;
constexpr int kDefaultSeconds = 600;

// Makes a centred spin box without arrows. QSpinBox keeps typed values inside the caller's range,
// which is why collected values need no further checks.
QSpinBox *spinBox(const QString &name, int min, int max, const QString &suffix, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setSuffix(suffix);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setAlignment(Qt::AlignCenter);
    spin->setMinimumHeight(26);
    return spin;
}

} // namespace

CCrossRoomOptions::CCrossRoomOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("crossRoomOptions"));
    m_switch = new QCheckBox(QStringLiteral("跨群重复发送"), this);
    m_switch->setObjectName(QStringLiteral("cbCrossRoom"));
    m_switch->setToolTip(QStringLiteral("同一成员在设定时间内把相同内容（文字、链接、名片、小程序、图片）"
                                        "发到多个群时，在这些群按所选方式处罚"));

    m_fields = new QWidget(this);
    m_fields->setObjectName(QStringLiteral("widgetCrossRoomFields"));
    // The minimum of 2 rooms matches Load, which treats any stored count below 2 as unset.
    m_rooms = spinBox(QStringLiteral("spinCrossRoomCount"), 2, PlanOptions::MaxCrossRoomCount, QStringLiteral(" 个群"),
                      m_fields);
    m_seconds = spinBox(QStringLiteral("spinCrossRoomSeconds"), 1, PlanOptions::MaxCrossRoomSeconds,
                        QStringLiteral(" 秒内"), m_fields);
    m_mode = new QComboBox(m_fields);
    m_mode->setObjectName(QStringLiteral("comboCrossRoomMode"));
    // Each mode's enum value is stored as item data, so findData and currentData map between
    // stored integers and rows.
    for (RemoveMemberType mode : RemoveMode::AllModes())
        m_mode->addItem(RemoveMode::DisplayName(mode), int(mode));

    auto *form = new QFormLayout(m_fields);
    form->setContentsMargins(20, 0, 0, 0);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("群数"), m_rooms);
    form->addRow(QStringLiteral("时间"), m_seconds);
    form->addRow(QStringLiteral("处罚"), m_mode);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_switch);
    layout->addWidget(m_fields);
    connect(m_switch, &QCheckBox::toggled, this, &CCrossRoomOptions::updateEnabled);
    Load(PlanOptions());
}

void CCrossRoomOptions::Load(const PlanOptions &options)
{
    m_switch->setChecked(options.IsCrossRoomOn());
    // A stored count of 0 (off) or 1 shows kDefaultRooms (3), so turning the switch on offers a
    // usable value. Likewise, seconds below 1 show 600.
    m_rooms->setValue(options.cross_room_count >= 2 ? options.cross_room_count : kDefaultRooms);
    m_seconds->setValue(options.cross_room_s >= 1 ? options.cross_room_s : kDefaultSeconds);
    const int index = m_mode->findData(options.cross_room_mode);
    // An unknown stored mode selects the first listed mode instead of leaving the combo with no
    // selection.
    m_mode->setCurrentIndex(index >= 0 ? index : 0);
    // Called explicitly because setChecked emits toggled only when the checked state actually
    // changes.
    updateEnabled();
}

void CCrossRoomOptions::Collect(PlanOptions *options) const
{
    // "Off" is encoded only in the count. The seconds and mode are stored either way, so they come
    // back when the switch is turned on again.
    options->cross_room_count = m_switch->isChecked() ? m_rooms->value() : 0;
    options->cross_room_s = m_seconds->value();
    options->cross_room_mode = m_mode->currentData().toInt();
}

int CCrossRoomOptions::Mode() const
{
    // Mode() reads the switch too, so callers checking which modes are in use see 0 for a disabled
    // option.
    return m_switch->isChecked() ? m_mode->currentData().toInt() : 0;
}

void CCrossRoomOptions::updateEnabled()
{
    m_fields->setEnabled(m_switch->isChecked());
}

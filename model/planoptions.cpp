#include "model/planoptions.h"

namespace {

const QLatin1String kTrial("trial");
const QLatin1String kWarningDays("warning_days");
const QLatin1String kCrossRoomCount("cross_room_count");
const QLatin1String kCrossRoomS("cross_room_s");
const QLatin1String kCrossRoomMode("cross_room_mode");

int inRange(const QJsonValue &value, int min, int max)
{
    const int number = value.toInt(0);
    return number >= min && number <= max ? number : 0;
}

} // namespace

bool PlanOptions::IsCrossRoomOn() const
{
    return cross_room_count >= 2 && cross_room_s >= 1 && cross_room_mode >= 1 && cross_room_mode <= 5;
}

void PlanOptions::AddTo(QJsonObject *body) const
{
    if (stored || trial != 0 || warning_days != 0) {
        body->insert(kTrial, trial == 1 ? 1 : 0);
        body->insert(kWarningDays, warning_days);
    }
    if (stored || cross_room_count != 0) {
        body->insert(kCrossRoomCount, cross_room_count);
        body->insert(kCrossRoomS, cross_room_s);
        body->insert(kCrossRoomMode, cross_room_mode);
    }
}

PlanOptions PlanOptions::FromEntry(const QJsonObject &entry)
{
    PlanOptions options;
    options.stored = entry.contains(kTrial) || entry.contains(kWarningDays) || entry.contains(kCrossRoomCount);
    options.trial = entry.value(kTrial).toInt(0) == 1 ? 1 : 0;
    const int days = entry.value(kWarningDays).toInt(0);
    options.warning_days = days > 0 && days <= MaxWarningDays ? days : 0;
    // One room is not "across rooms": a count of 1 reads as off.
    options.cross_room_count = inRange(entry.value(kCrossRoomCount), 2, MaxCrossRoomCount);
    options.cross_room_s = inRange(entry.value(kCrossRoomS), 1, MaxCrossRoomSeconds);
    options.cross_room_mode = inRange(entry.value(kCrossRoomMode), 1, 5);
    return options;
}

bool PlanOptions::operator==(const PlanOptions &other) const
{
    return trial == other.trial && warning_days == other.warning_days && cross_room_count == other.cross_room_count
        && cross_room_s == other.cross_room_s && cross_room_mode == other.cross_room_mode;
}

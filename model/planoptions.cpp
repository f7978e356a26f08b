/*
 * Reads and writes a plan's optional settings, which fall into four groups: trial and warning
 * days, arrivals, cross-room, and OCR. FromEntry clamps each value to its range, reading an
 * out-of-range value as 0, and records for each group whether the server's entry had any of its
 * keys. AddTo writes a whole group when that group was stored or now has a non-zero value.
 * MarkSent sets the stored flags after a send, so a group that was sent once keeps being sent,
 * even after it is switched back to all zeros.
 */
#include "model/planoptions.h"

namespace {

const QLatin1String kTrial("trial");
const QLatin1String kWarningDays("warning_days");
const QLatin1String kCrossRoomCount("cross_room_count");
const QLatin1String kCrossRoomS("cross_room_s");
const QLatin1String kCrossRoomMode("cross_room_mode");
const QLatin1String kNewcomerHours("newcomer_hours");
const QLatin1String kNewcomerMode("newcomer_mode");
const QLatin1String kJoinWaveCount("join_wave_count");
const QLatin1String kJoinWaveSecs("join_wave_s");
const QLatin1String kStrictest("strictest");
const QLatin1String kOcr("ocr");

// Values outside [min, max] become 0, which means off when min is above 0: a join_wave_count of 1
// reads as 0.
int inRange(const QJsonObject &entry, QLatin1String key, int min, int max)
{
    const int value = entry.value(key).toInt(0);
    return value >= min && value <= max ? value : 0;
}

bool anyCrossRoomOption(const PlanOptions &o)
{
    return o.cross_room_count != 0 || o.cross_room_s != 0 || o.cross_room_mode != 0;
}

bool anyArrivalOption(const PlanOptions &o)
{
    return o.newcomer_hours != 0 || o.newcomer_mode != 0 || o.join_wave_count != 0 || o.join_wave_s != 0
        || o.strictest != 0;
}

} // namespace

bool PlanOptions::IsCrossRoomOn() const
{
    // All three values must be valid together. Example: count 3, 60 s and mode 2 is on, while
    // count 3 with mode 0 is off.
    return cross_room_count >= 2 && cross_room_s >= 1 && cross_room_mode >= 1 && cross_room_mode <= 5;
}

void PlanOptions::MarkSent()
{
    // Flags only ever turn on here, so a group that is all zeros and was never stored stays
    // unsent.
    stored = stored || trial != 0 || warning_days != 0;
    storedArrival = storedArrival || anyArrivalOption(*this);
    storedCrossRoom = storedCrossRoom || anyCrossRoomOption(*this);
    storedOcr = storedOcr || ocr != 0;
}

void PlanOptions::AddTo(QJsonObject *body) const
{
    // A stored group whose values went back to zero is still written, with its zeros.
    if (stored || trial != 0 || warning_days != 0) {
        // Any trial value other than 1 is written as 0.
        body->insert(kTrial, trial == 1 ? 1 : 0);
        body->insert(kWarningDays, warning_days);
    }
    if (storedArrival || anyArrivalOption(*this)) {
        body->insert(kNewcomerHours, newcomer_hours);
        body->insert(kNewcomerMode, newcomer_mode);
        body->insert(kJoinWaveCount, join_wave_count);
        body->insert(kJoinWaveSecs, join_wave_s);
        body->insert(kStrictest, strictest == 1 ? 1 : 0);
    }
    if (storedCrossRoom || anyCrossRoomOption(*this)) {
        body->insert(kCrossRoomCount, cross_room_count);
        body->insert(kCrossRoomS, cross_room_s);
        body->insert(kCrossRoomMode, cross_room_mode);
    }
    if (storedOcr || ocr != 0)
        body->insert(kOcr, ocr == 1 ? 1 : 0);
}

PlanOptions PlanOptions::FromEntry(const QJsonObject &entry)
{
    PlanOptions options;
    // stored reflects whether the keys are present, not their values, so an entry with trial 0
    // still counts as stored.
    options.stored = entry.contains(kTrial) || entry.contains(kWarningDays);
    options.trial = entry.value(kTrial).toInt(0) == 1 ? 1 : 0;
    const int days = entry.value(kWarningDays).toInt(0);
    // Example: a warning_days of 0, a negative value, or a value above MaxWarningDays reads as 0.
    options.warning_days = days > 0 && days <= MaxWarningDays ? days : 0;

    options.storedArrival = entry.contains(kNewcomerHours) || entry.contains(kNewcomerMode)
        || entry.contains(kJoinWaveCount) || entry.contains(kJoinWaveSecs) || entry.contains(kStrictest);
    options.newcomer_hours = inRange(entry, kNewcomerHours, 0, MaxNewcomerHours);
    options.newcomer_mode = inRange(entry, kNewcomerMode, 0, 5);
    // The minimum here is 2, so a wave count of 1 reads as off.
    options.join_wave_count = inRange(entry, kJoinWaveCount, 2, MaxJoinWaveCount);
    options.join_wave_s = inRange(entry, kJoinWaveSecs, 0, MaxJoinWaveSecs);
    options.strictest = entry.value(kStrictest).toInt(0) == 1 ? 1 : 0;

    options.storedCrossRoom = entry.contains(kCrossRoomCount) || entry.contains(kCrossRoomS) || entry.contains(kCrossRoomMode);
    // One room is not "across rooms": a count of 1 reads as off.
    options.cross_room_count = inRange(entry, kCrossRoomCount, 2, MaxCrossRoomCount);
    options.cross_room_s = inRange(entry, kCrossRoomS, 1, MaxCrossRoomSeconds);
    options.cross_room_mode = inRange(entry, kCrossRoomMode, 1, 5);

    // OCR is its own group and is stored when the key is present, whatever its value.
    options.storedOcr = entry.contains(kOcr);
    options.ocr = entry.value(kOcr).toInt(0) == 1 ? 1 : 0;
    return options;
}

bool PlanOptions::operator==(const PlanOptions &other) const
{
    // The stored flags are left out, so two option sets with the same values are equal however
    // they were read.
    return trial == other.trial && warning_days == other.warning_days && newcomer_hours == other.newcomer_hours
        && newcomer_mode == other.newcomer_mode && join_wave_count == other.join_wave_count
        && join_wave_s == other.join_wave_s && strictest == other.strictest
        && cross_room_count == other.cross_room_count && cross_room_s == other.cross_room_s
        && cross_room_mode == other.cross_room_mode && ocr == other.ocr;
}

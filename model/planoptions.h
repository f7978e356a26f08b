#pragma once

#include <QJsonObject>

// Options of a plan beyond its rules. All default to 0, which is the behaviour of plans that
// never had them; the server lists them only once a client set them.
struct PlanOptions
{
    int trial = 0;        // 1: verdicts are recorded as trials, nothing is done in the rooms
    int warning_days = 0; // warn-N-times counts the violations of the last N days; 0: all
    // The plan's server entry carried the options, so changes (also back to 0) are sent.
    bool stored = false;

    // Newcomers, join waves and the strictest rule. Sent as one group, apart from the two
    // above, so plans that only use those keep their bodies.
    int newcomer_hours = 0;  // 0..720: probation after a join; 0: off
    int newcomer_mode = 0;   // 1..5: the newcomers' mode; 0: mode 1 where a wave needs one
    int join_wave_count = 0; // 0 (off) or at least 2 joins ...
    int join_wave_s = 0;     // ... within this many seconds make a wave
    int strictest = 0;       // 1: a message breaking several rules gets their strictest mode
    bool storedArrival = false; // as stored, for the group above

    static constexpr int MaxWarningDays = 3650;
    static constexpr int MaxNewcomerHours = 720;
    static constexpr int MaxJoinWaveCount = 10000;
    static constexpr int MaxJoinWaveSecs = 86400;
    // A wave keeps its members on probation at least this long.
    static constexpr int MinWaveHours = 24;

    // The same content posted by one member in several rooms: punished in each of them with
    // cross_room_mode once cross_room_count rooms (0: off) saw it within cross_room_s seconds.
    int cross_room_count = 0;
    int cross_room_s = 0;
    int cross_room_mode = 0;
    static constexpr int MaxCrossRoomCount = 500;
    static constexpr int MaxCrossRoomSeconds = 86400;
    bool storedCrossRoom = false; // as stored, for the group above
    bool IsCrossRoomOn() const;

    // 1: the message keywords also judge the text read in the room's pictures.
    int ocr = 0;
    bool storedOcr = false; // as stored, for the option above
    bool IsOcrOn() const { return ocr == 1; }

    bool IsTrial() const { return trial == 1; }
    bool IsStrictest() const { return strictest == 1; }
    bool HasJoinWaves() const { return join_wave_count >= 2 && join_wave_s >= 1; }
    // The newcomers' mode as a verdict uses it: 0 reads as 1.
    int NewcomerMode() const { return newcomer_mode >= 1 ? newcomer_mode : 1; }
    // Joins matter to the plan: probation or waves are on.
    bool WatchesJoins() const { return newcomer_hours > 0 || HasJoinWaves(); }
    // Marks the options the server now holds after they were sent.
    void MarkSent();
    // Adds the options to a plan body when they matter: set, or stored on the server before.
    void AddTo(QJsonObject *body) const;
    // Reads them from a server entry; values out of range read as 0.
    static PlanOptions FromEntry(const QJsonObject &entry);

    bool operator==(const PlanOptions &other) const;
    bool operator!=(const PlanOptions &other) const { return !(*this == other); }
};

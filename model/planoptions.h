#pragma once

#include <QJsonObject>

// Options of a plan beyond its rules. Both default to 0, which is the behaviour of plans that
// never had them; the server lists them only once a client set them.
struct PlanOptions
{
    int trial = 0;        // 1: verdicts are recorded as trials, nothing is done in the rooms
    int warning_days = 0; // warn-N-times counts the violations of the last N days; 0: all
    // The plan's server entry carried the options, so changes (also back to 0) are sent.
    bool stored = false;

    static constexpr int MaxWarningDays = 3650;

    // The same content posted by one member in several rooms: punished in each of them with
    // cross_room_mode once cross_room_count rooms (0: off) saw it within cross_room_s seconds.
    int cross_room_count = 0;
    int cross_room_s = 0;
    int cross_room_mode = 0;
    static constexpr int MaxCrossRoomCount = 500;
    static constexpr int MaxCrossRoomSeconds = 86400;
    bool IsCrossRoomOn() const;

    bool IsTrial() const { return trial == 1; }
    // Adds the options to a plan body when they matter: set, or stored on the server before.
    void AddTo(QJsonObject *body) const;
    // Reads them from a server entry; values out of range read as 0.
    static PlanOptions FromEntry(const QJsonObject &entry);

    bool operator==(const PlanOptions &other) const;
    bool operator!=(const PlanOptions &other) const { return !(*this == other); }
};

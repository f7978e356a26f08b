#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// Punishment mode of a plan; also the value each violation kind of a rule holds.
enum RemoveMemberType : int {
    RemoveNone = 0,        // violation kind switched off
    OnlyRemove = 1,        // remove the member
    RemoveAndNotice = 2,   // remove and post the notice
    NoticeTimesRemove = 3, // warn N times, then remove
    OnlyNotice = 4,        // warn only
    OnlyAddList = 5,       // only record the violation
};

namespace RemoveMode {

// The five punishment modes in plan order (1..5).
QList<RemoveMemberType> AllModes();
bool IsPunishment(int mode); // 1..5

// Name shown to the user ("直接踢人" ...); empty for anything but 1..5.
QString DisplayName(int mode);
// Key of the punishment object in a plan's JSON ("only_move" ...); empty for anything but 1..5.
QString PlanJsonKey(int mode);
// Local database column of the punishment; empty for mode 5 and invalid modes.
QString LocalColumn(int mode);

} // namespace RemoveMode

Q_DECLARE_METATYPE(RemoveMemberType)

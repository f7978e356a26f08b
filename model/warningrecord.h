#pragma once

#include <QMetaType>
#include <QString>

// Warnings given to one member in one room under one plan; inside a ViolationRecord it
// also carries the details of the punishment.
struct WarningRecord
{
    QString plan_name;
    QString room_id;
    QString wxid;
    int warning_time = 0;           // warnings already given
    int mode = 0;                   // RemoveMemberType of the punishment
    bool is_admin_report = false;   // reported by an administrator ("踢@")
    bool is_notice_posted = false;
    QString member_wxid;
    QString reason;
    QString detail;

    // Same member in the same room under the same plan (warning count not compared).
    bool IsSameMember(const WarningRecord &other) const;

    // Equal when plan, room, member and warning count are equal.
    bool operator==(const WarningRecord &other) const;
    bool operator!=(const WarningRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(WarningRecord)

/*
 * Defines member identity as wxid, room and plan, and equality as that identity plus warning_time.
 */
#include "model/warningrecord.h"

bool WarningRecord::IsSameMember(const WarningRecord &other) const
{
    return wxid == other.wxid && room_id == other.room_id && plan_name == other.plan_name;
}

bool WarningRecord::operator==(const WarningRecord &other) const
{
    return IsSameMember(other) && warning_time == other.warning_time;
}

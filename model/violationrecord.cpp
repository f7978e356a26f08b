#include "model/violationrecord.h"

#include "model/violationreason.h"

int ViolationRecord::ReasonCode() const
{
    return reason_code >= 0 ? reason_code : ViolationReason::CodeFromText(violation_reason);
}

bool ViolationRecord::operator==(const ViolationRecord &other) const
{
    return record_id == other.record_id && state == other.state
        && is_white_member == other.is_white_member && is_black_member == other.is_black_member
        && plan_id == other.plan_id && is_kick == other.is_kick
        && kick_status == other.kick_status && reason_code == other.reason_code
        && is_count_violation_times == other.is_count_violation_times && wxid == other.wxid
        && nick_name == other.nick_name && room_id == other.room_id
        && plan_name == other.plan_name && violation_reason == other.violation_reason
        && timestamp == other.timestamp && violation_times == other.violation_times
        && warning == other.warning && is_relation_punish == other.is_relation_punish
        && invite_wxid == other.invite_wxid && invite_nickname == other.invite_nickname
        && invite_headimgurl == other.invite_headimgurl && evidence == other.evidence
        && is_trial == other.is_trial && would_punish == other.would_punish
        && warning_days == other.warning_days;
}

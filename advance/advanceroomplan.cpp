/*
 * Builds an immutable snapshot of a plan. It copies the plan's values and stores each mode's
 * punishment by mode number. It derives the message-keyword and nickname mode lists in one fixed
 * order. It also sets three summary flags once, in the constructor, so that later checks read a
 * flag instead of walking the punishments again.
 */
#include "advance/advanceroomplan.h"

#include "model/removemembertype.h"

namespace {

bool isMode(int mode)
{
    return mode >= OnlyRemove && mode <= OnlyAddList;
}

} // namespace

CAdvanceRoomPlan::CAdvanceRoomPlan(const CPlanViolationCfg &plan)
    : m_planId(plan.GetPlanId())
    , m_planName(plan.GetPlanName())
    , m_roomList(plan.GetRoomList())
    , m_rule(plan.GetViolationRuleCfg())
    , m_options(plan.GetOptions())
    , m_keywords(KeywordModes(plan))
    , m_nicknames(NicknameModes(plan))
{
    // Each mode number from OnlyRemove to OnlyAddList fills slot mode - 1, so the five-slot array
    // is filled completely. m_nicknameSwitch ignores cfg.open, unlike the two open flags.
    for (int mode = OnlyRemove; mode <= OnlyAddList; ++mode) {
        const PunishmentCfg cfg = plan.GetPunishment(RemoveMemberType(mode));
        m_punishments[mode - 1] = cfg;
        m_openKeywordModes = m_openKeywordModes || (cfg.open && cfg.keyword_open);
        m_openNicknameModes = m_openNicknameModes || (cfg.open && cfg.nickname_open);
        m_nicknameSwitch = m_nicknameSwitch || cfg.nickname_open;
    }
}

PunishmentCfg CAdvanceRoomPlan::Punishment(int mode) const
{
    // A mode outside the range, such as 0 for a kind that is off, gives a default PunishmentCfg
    // instead of reading past the array.
    return isMode(mode) ? m_punishments[mode - 1] : PunishmentCfg();
}

QList<int> CAdvanceRoomPlan::KeywordModeOrder()
{
    // Lists built from this order keep it. A mode left out of a list does not shift the others,
    // and a list may be empty.
    return {RemoveAndNotice, OnlyRemove, NoticeTimesRemove, OnlyNotice, OnlyAddList};
}

QList<CKeywordMatcher::ModeKeywords> CAdvanceRoomPlan::KeywordModes(const CPlanViolationCfg &plan)
{
    QList<CKeywordMatcher::ModeKeywords> modes;
    const QList<int> order = KeywordModeOrder();
    for (int mode : order) {
        const PunishmentCfg cfg = plan.GetPunishment(RemoveMemberType(mode));
        // Both switches must be on. A mode with keyword_open set but open off adds no keywords.
        if (cfg.open && cfg.keyword_open)
            modes.append({mode, cfg.keywords});
    }
    return modes;
}

QList<CKeywordMatcher::ModeKeywords> CAdvanceRoomPlan::NicknameModes(const CPlanViolationCfg &plan)
{
    QList<CKeywordMatcher::ModeKeywords> modes;
    const QList<int> order = KeywordModeOrder();
    for (int mode : order) {
        const PunishmentCfg cfg = plan.GetPunishment(RemoveMemberType(mode));
        if (cfg.open && cfg.nickname_open)
            modes.append({mode, cfg.nicknames});
    }
    return modes;
}

/*
 * Maps each punishment mode 1..5 to its plan JSON key, local column and display name through one
 * table indexed by mode minus one. Each lookup checks the range first and returns an empty string
 * otherwise.
 */
#include "model/removemembertype.h"

namespace {

struct ModeInfo {
    const char *jsonKey;
    const char *column;
    const char *displayName;
};

// Indexed by mode - 1.
const ModeInfo kModes[] = {
    {"only_move", "only_remove", "直接踢人"},
    {"remove_and_notice", "remove_and_notice", "踢人并发送通告"},
    {"notice_times_remove", "notice_times_remove", "警告N次后踢人"},
    {"only_notice", "only_notice", "只发警告不踢人"},
    {"only_addlist", "", "仅记录违规"},
};

} // namespace

namespace RemoveMode {

QList<RemoveMemberType> AllModes()
{
    return {OnlyRemove, RemoveAndNotice, NoticeTimesRemove, OnlyNotice, OnlyAddList};
}

bool IsPunishment(int mode)
{
    // RemoveNone (0) falls outside the range, so it has no name, key or column.
    return mode >= OnlyRemove && mode <= OnlyAddList;
}

QString DisplayName(int mode)
{
    return IsPunishment(mode) ? QString::fromUtf8(kModes[mode - 1].displayName) : QString();
}

QString PlanJsonKey(int mode)
{
    return IsPunishment(mode) ? QString::fromLatin1(kModes[mode - 1].jsonKey) : QString();
}

QString LocalColumn(int mode)
{
    return IsPunishment(mode) ? QString::fromLatin1(kModes[mode - 1].column) : QString();
}

} // namespace RemoveMode

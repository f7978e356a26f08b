#pragma once

#include <QString>

// The texts a room posts, records and logs.
namespace RoomTexts {

// Notice template variables.
QString MentionVariable();  // "@[昵称]"
QString NicknameVariable(); // "[昵称]"
QString ReasonVariable();   // "[原因]"

// The reason as a notice shows it: any flooding reason becomes just "炸群".
QString NoticeReason(const QString &reason);
// The template with its variables replaced, in the order mention, name, reason. *mentions
// tells whether the text now holds a mention placeholder of the member.
QString FillNotice(const QString &text, const QString &memberName, const QString &reason, bool *mentions);

// The record's violation_reason: what became of the member. Empty for an empty reason.
// removing: the member is being removed (an administrator's report or modes 1 and 2);
// count and warningTime: the server's violation count and the mode-3 warning limit.
QString OutcomeText(const QString &reason, bool removing, bool noticePosted, int count, int warningTime,
                    bool ownerOrManager);

// Operation-log texts.
QString RemovedLog(const QString &nick, const QString &account, const QString &reason, const QString &detail,
                   const QString &roomName);
QString RemovedAndBlacklistedLog(const QString &nick, const QString &account, const QString &reason,
                                 const QString &roomName);
QString BlacklistedJoinerLog(const QString &nick, const QString &account, const QString &roomName);
QString ReportedWithoutPlanLog(const QString &nick, const QString &memberId, const QString &reason,
                               const QString &roomName);

// Marks in reason and outcome texts.
QString AdminReportMark(); // "被管理员"
QString FailureMark();     // "失败"

} // namespace RoomTexts

#pragma once

#include <QString>

// The texts a room and the manager post, record, log and show.
namespace RoomTexts {

// The operation log's type for what the plug-in did to a room or a list.
enum OpLogType : int { OpLogAction = 1 };
// The host tip's type for a failure the operator must see.
enum TipType : int { TipFailure = 1, TipNote = 1 };

// Notice template variables.
QString MentionVariable();  // "@[昵称]"
QString NicknameVariable(); // "[昵称]"
QString ReasonVariable();   // "[原因]"

// The flooding reason: too many characters (limit in characters) or too many rows.
QString FloodingReason(bool tooManyChars, int limit);
// The reason as a notice shows it: any flooding reason becomes just "炸群".
QString NoticeReason(const QString &reason);
// The template with its variables replaced, in the order mention, name, reason. *mentions
// tells whether the text now holds a mention placeholder of the member.
QString FillNotice(const QString &text, const QString &memberName, const QString &reason, bool *mentions);

// The record's violation_reason: what became of the member. Empty for an empty reason.
// removing: the member is being removed (an administrator's report or modes 1 and 2);
// count and warningTime: the server's violation count and the mode-3 warning limit.
// *removalFailed tells whether the text reports a removal that could not be made.
QString OutcomeText(const QString &reason, bool removing, bool noticePosted, int count, int warningTime,
                    bool ownerOrManager, bool *removalFailed = nullptr);

// Operation-log texts.
QString RemovedLog(const QString &nick, const QString &account, const QString &reason, const QString &detail,
                   const QString &roomName);
QString RemovedAndBlacklistedLog(const QString &nick, const QString &account, const QString &reason,
                                 const QString &roomName);
QString BlacklistedJoinerLog(const QString &nick, const QString &account, const QString &roomName);
QString ReportedWithoutPlanLog(const QString &nick, const QString &memberId, const QString &reason,
                               const QString &roomName);
// memberIds: joined by ";".
QString QueuedRemovalLog(const QString &memberIds, const QString &roomName);
QString BatchRemovedAndBlacklistedLog(const QString &nick, const QString &account, const QString &roomId);
QString RelationRemovedLog(const QString &memberIds, const QString &roomName, bool blacklisted);
// entries: "[nickname(id)]" per member, joined by ",".
QString ListedLog(const QString &entries, bool blackList);
// The operator undid what the plug-in did to the member in the room (a mistaken verdict).
QString UndoneLog(const QString &nick, const QString &memberId, const QString &roomName);

// The operation-log line and tip of a join wave: joiners joined the room within seconds.
QString JoinWaveText(const QString &roomName, int seconds, int joiners);

// The reason the host is given for removing a blacklisted member everywhere.
QString BlacklistedReason();

// Tips of failed server requests; a tip names the reply's message where it has room for one.
enum Tip {
    TipGetConfig,
    TipGetPlans,
    TipAddPlan,
    TipRenamePlan,
    TipDeletePlan,
    TipSetPlanRooms,
    TipDeleteRoom,
    TipSavePlanRules,
    TipSetPlanRule,
    TipPutConfig,
    TipAddRecord,
    TipGetRecords,
    TipGetRecordDetails,
    TipGetRelationPunishList,
    TipBatchKick,
    TipKickAfterWarnings,
    TipRelationPunish,
    TipMarkMistaken,
    TipGetStats,
};
QString TipText(Tip tip, const QString &message);
// The failure is also written to the error log.
bool TipIsLogged(Tip tip);

} // namespace RoomTexts

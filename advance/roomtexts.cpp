/*
 * Builds the user-facing texts of the removal feature: failure tips, notice templates with their
 * variables filled, outcome lines and operation-log lines. Most builders pass all their parts to
 * QString::arg in one call, so each value lands in its own placeholder. Tips come from a constant
 * table indexed directly by the enum value.
 */
#include "advance/roomtexts.h"

#include "model/violationreason.h"

#include "host/qkasendmsg.h"

namespace {

// One row of the tip table; text is UTF-8, and logged is what TipIsLogged reports.
struct TipEntry
{
    RoomTexts::Tip tip;
    const char *text; // "%1": the reply's message
    bool logged;
};

// Rows must stay in enum order, because tipEntry indexes by the tip value and never compares the
// tip field.
const TipEntry kTips[] = {
    {RoomTexts::TipGetConfig, "获取自动踢人配置信息失败，请稍后重试", false},
    {RoomTexts::TipGetPlans, "获取自动踢人方案列表失败，%1", false},
    {RoomTexts::TipAddPlan, "%1", false},
    {RoomTexts::TipRenamePlan, "%1", false},
    {RoomTexts::TipDeletePlan, "方案删除失败，%1", false},
    {RoomTexts::TipSetPlanRooms, "%1", false},
    {RoomTexts::TipDeleteRoom, "群删除失败，%1", false},
    {RoomTexts::TipSavePlanRules, "保存配置信息失败，%1", false},
    {RoomTexts::TipSetPlanRule, "%1", false},
    {RoomTexts::TipPutConfig, "上传配置信息失败，%1", true},
    {RoomTexts::TipAddRecord, "添加违规信息失败，%1", false},
    {RoomTexts::TipGetRecords, "获取违规列表失败，%1", false},
    {RoomTexts::TipGetRecordDetails, "%1", false},
    {RoomTexts::TipGetRelationPunishList, "获取连带惩罚列表失败，%1", false},
    {RoomTexts::TipBatchKick, "批量踢出失败", false},
    {RoomTexts::TipKickAfterWarnings, "踢出失败", false},
    {RoomTexts::TipRelationPunish, "连带惩罚失败，%1", false},
    {RoomTexts::TipMarkMistaken, "%1", false},
    {RoomTexts::TipGetStats, "获取统计数据失败，%1", false},
};

const TipEntry &tipEntry(RoomTexts::Tip tip)
{
    return kTips[tip];
}

// Checks only the row count against the last tip, not the order of the rows.
static_assert(sizeof(kTips) / sizeof(kTips[0]) == RoomTexts::TipGetStats + 1, "one text per tip");

} // namespace

namespace RoomTexts {

QString MentionVariable()
{
    return QStringLiteral("@[昵称]");
}

QString NicknameVariable()
{
    return QStringLiteral("[昵称]");
}

QString ReasonVariable()
{
    return QStringLiteral("[原因]");
}

QString FloodingReason(bool tooManyChars, int limit)
{
    const QString detail = tooManyChars ? QStringLiteral("字符大于%1字") : QStringLiteral("信息大于%1行");
    // Example: with tooManyChars true and limit 200, the result is the flooding phrase, a dash,
    // then the character detail with 200 in it.
    return ViolationReason::Phrase(ViolationReason::Flooding) + QLatin1Char('-') + detail.arg(limit);
}

QString NoticeReason(const QString &reason)
{
    const QString flooding = ViolationReason::Phrase(ViolationReason::Flooding);
    // Any reason containing the flooding phrase collapses to the bare phrase, dropping the dash
    // and limit that FloodingReason adds.
    return reason.contains(flooding) ? flooding : reason;
}

QString FillNotice(const QString &text, const QString &memberName, const QString &reason, bool *mentions)
{
    QString filled = text;
    // Checked before replacing, since the replacement removes the mention variable from the text.
    const bool hasMention = filled.contains(MentionVariable());
    // Must come before the nickname replacement: the mention variable contains the nickname
    // variable, so the reverse order would leave an '@' before the name and no mention marker.
    filled.replace(MentionVariable(), QString::fromLatin1(QKaSendMsg::atlistReplace));
    filled.replace(NicknameVariable(), memberName);
    filled.replace(ReasonVariable(), NoticeReason(reason));
    if (mentions)
        *mentions = hasMention;
    return filled;
}

QString OutcomeText(const QString &reason, bool removing, bool noticePosted, int count, int warningTime,
                    bool ownerOrManager, bool *removalFailed)
{
    if (removalFailed)
        *removalFailed = false;
    if (reason.isEmpty())
        return QString();
    // A posted notice without removal is only a warning, and removalFailed stays false.
    if (noticePosted && !removing)
        return QStringLiteral("因【%1】被警告").arg(reason);
    // From here on the text describes a removal, which counts as failed exactly when
    // ownerOrManager is false.
    if (removalFailed)
        *removalFailed = !ownerOrManager;
    // Example: noticePosted true, count 3, warningTime 1 and ownerOrManager false give the failing
    // warned-times text with 3. If count or warningTime is 0, the plain removal text is used
    // instead.
    if (noticePosted && count != 0 && warningTime != 0) {
        const QString text = ownerOrManager ? QStringLiteral("因【%1】被警告%2次移出群聊")
                                            : QStringLiteral("因【%1】被警告%2次移出群聊失败(非群主群)");
        return text.arg(reason, QString::number(count));
    }
    return (ownerOrManager ? QStringLiteral("因【%1】被移出群聊") : QStringLiteral("因【%1】移出群聊失败(非群主群)"))
        .arg(reason);
}

QString RemovedLog(const QString &nick, const QString &account, const QString &reason, const QString &detail,
                   const QString &roomName)
{
    // An empty detail adds nothing; otherwise the detail is wrapped in brackets after the reason.
    const QString shownDetail = detail.isEmpty() ? QString() : QStringLiteral("【%1】").arg(detail);
    return QStringLiteral("[自动踢人] %1(%2) 因【%3】%4被移出群聊：").arg(nick, account, reason, shownDetail)
        + roomName;
}

QString RemovedAndBlacklistedLog(const QString &nick, const QString &account, const QString &reason,
                                 const QString &roomName)
{
    return QStringLiteral("[自动踢人] %1(%2) 因【%3】被移出群聊并添加到黑名单").arg(nick, account, reason) + roomName;
}

QString BlacklistedJoinerLog(const QString &nick, const QString &account, const QString &roomName)
{
    return QStringLiteral("%1(%2) 因【在黑名单中】被移除群聊： %3").arg(nick, account, roomName);
}

QString JoinWaveText(const QString &roomName, int seconds, int joiners)
{
    // The numbers are turned into strings for the multi-value arg overload.
    return QStringLiteral("[自动踢人] 群聊“%1”%2秒内新进%3人，已按新成员规则管控")
        .arg(roomName, QString::number(seconds), QString::number(joiners));
}

QString ReportedWithoutPlanLog(const QString &nick, const QString &memberId, const QString &reason,
                               const QString &roomName)
{
    return QStringLiteral("%1(%2) 因【%3】被移除群聊： %4").arg(nick, memberId, reason, roomName);
}

QString QueuedRemovalLog(const QString &memberIds, const QString &roomName)
{
    return QStringLiteral("%1 因【批量踢出】被移除群聊： %2").arg(memberIds, roomName);
}

QString BatchRemovedAndBlacklistedLog(const QString &nick, const QString &account, const QString &roomId)
{
    // The fixed reason fills the third slot and roomId the fourth.
    return QStringLiteral("[自动踢人] %1(%2) 因【%3】%4被移出群聊并添加到黑名单：")
        .arg(nick, account, QStringLiteral("批量踢出"), roomId);
}

QString RelationRemovedLog(const QString &memberIds, const QString &roomName, bool blacklisted)
{
    return (blacklisted ? QStringLiteral("[自动踢人] %1 因【连带惩罚】被移出群聊并加入黑名单：%2")
                        : QStringLiteral("[自动踢人] %1 因【连带惩罚】被移出群聊：%2"))
        .arg(memberIds, roomName);
}

QString ListedLog(const QString &entries, bool blackList)
{
    return blackList ? QStringLiteral("[自动踢人] %1 因【%2】被加入黑名单").arg(entries, QStringLiteral("批量加入黑名单操作"))
                     : QStringLiteral("[自动踢人] %1 因【%2】被加入白名单").arg(entries, QStringLiteral("批量加入白名单操作"));
}

QString UndoneLog(const QString &nick, const QString &memberId, const QString &roomName)
{
    return QStringLiteral("[自动踢人] %1(%2) 的处理已撤销（误判）：%3").arg(nick, memberId, roomName);
}

QString BlacklistedReason()
{
    return QStringLiteral("是黑名单用户");
}

QString TipText(Tip tip, const QString &message)
{
    const QString text = QString::fromUtf8(tipEntry(tip).text);
    // A template without '%1' is returned unchanged and the message is dropped. Several tips are
    // just '%1', so the message is shown as is.
    return text.contains(QLatin1String("%1")) ? text.arg(message) : text;
}

bool TipIsLogged(Tip tip)
{
    return tipEntry(tip).logged;
}

} // namespace RoomTexts

#include "advance/roomtexts.h"

#include "host/qkasendmsg.h"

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

QString NoticeReason(const QString &reason)
{
    static const QString kFlooding = QStringLiteral("炸群");
    return reason.contains(kFlooding) ? kFlooding : reason;
}

QString FillNotice(const QString &text, const QString &memberName, const QString &reason, bool *mentions)
{
    QString filled = text;
    const bool hasMention = filled.contains(MentionVariable());
    filled.replace(MentionVariable(), QString::fromLatin1(QKaSendMsg::atlistReplace));
    filled.replace(NicknameVariable(), memberName);
    filled.replace(ReasonVariable(), NoticeReason(reason));
    if (mentions)
        *mentions = hasMention;
    return filled;
}

QString OutcomeText(const QString &reason, bool removing, bool noticePosted, int count, int warningTime,
                    bool ownerOrManager)
{
    if (reason.isEmpty())
        return QString();
    if (noticePosted && !removing)
        return QStringLiteral("因【%1】被警告").arg(reason);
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

QString ReportedWithoutPlanLog(const QString &nick, const QString &memberId, const QString &reason,
                               const QString &roomName)
{
    return QStringLiteral("%1(%2) 因【%3】被移除群聊： %4").arg(nick, memberId, reason, roomName);
}

QString AdminReportMark()
{
    return QStringLiteral("被管理员");
}

QString FailureMark()
{
    return QStringLiteral("失败");
}

} // namespace RoomTexts

/*
 * Converts the server's violation entries into ViolationRecord values in one of two forms. Read
 * walks the array and calls readEntry for each object. readEntry fills the fields that both forms
 * share, then fills either the detail fields with a composed reason sentence, or the summary
 * fields with reason texts and white or black marks taken from the given lists. Description builds
 * the sentence for one detailed violation from its state and kick fields.
 */
#include "http/violationrecordentry.h"

#include "model/removemembertype.h"
#include "model/violationreason.h"

#include "host/ihttptask.h"
#include "host/qkacfg.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

// Values of the detail state field that Description tells apart; any other state gives an empty
// description.
constexpr int kStateRemoved = 1;
constexpr int kStateWarned = 2;
constexpr int kOnlyRecorded = 2; // "is_kick" of a violation of mode 5

QString text(const QJsonObject &entry, const char *key)
{
    return IHttpTask::GetStringFromJsonObj(entry, QLatin1String(key));
}

int number(const QJsonObject &entry, const char *key)
{
    return IHttpTask::GetIntFromJsonObj(entry, QLatin1String(key));
}

QSet<QString> toSet(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

ViolationRecord readEntry(const QJsonObject &entry, ViolationRecordEntry::Form form,
                          const ViolationRecordEntry::MemberLists &lists)
{
    ViolationRecord record;
    record.wxid = text(entry, "violation_wxid");
    record.violation_times = number(entry, "violation_times");
    // Additions of newer servers; absent they keep their defaults.
    record.evidence = entry.value(QLatin1String("evidence")).toObject();
    // Only 1 counts as a trial. would_punish is read only for trial entries and is 0 otherwise.
    record.is_trial = number(entry, "is_trial") == 1 ? 1 : 0;
    record.would_punish = record.is_trial ? number(entry, "would_punish") : 0;
    record.is_mistaken = number(entry, "mistaken") == 1;
    record.is_black = number(entry, "is_black") == 1;
    // Trial entries start their reason text with this mark in both forms.
    const QString trialMark = QStringLiteral("【试运行】");
    if (form == ViolationRecordEntry::Detail) {
        // ctime arrives as text holding seconds since the epoch. Non-numeric text gives 0, so the
        // time shown is the start of the epoch in local time.
        const qint64 ctime = text(entry, "ctime").toLongLong();
        record.timestamp = QDateTime::fromSecsSinceEpoch(ctime).toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
        record.kick_status = number(entry, "kick_status");
        record.state = number(entry, "state");
        record.is_report = number(entry, "report") == 1 ? 1 : 0;
        const QString reason = ViolationReason::TextFromCode(number(entry, "violation_reason"));
        // A trial entry names the reason and the mode that would have punished. Other entries let
        // Description pick the sentence from the state, the kick status and is_kick.
        record.violation_reason = record.is_trial
            ? trialMark + QStringLiteral("因【%1】本会%2").arg(reason, RemoveMode::DisplayName(record.would_punish))
            : ViolationRecordEntry::Description(reason, record.violation_times, record.state, record.kick_status,
                                                number(entry, "is_kick"));
        // The evidence, picture and newcomer notes are each appended in parentheses when present,
        // in this order.
        const QString evidence = record.EvidenceText();
        if (!evidence.isEmpty())
            record.violation_reason += QStringLiteral("（%1）").arg(evidence);
        const QString picture = record.PictureText();
        if (!picture.isEmpty())
            record.violation_reason += QStringLiteral("（%1）").arg(picture);
        const QString newcomer = record.NewcomerText();
        if (!newcomer.isEmpty())
            record.violation_reason += QStringLiteral("（%1）").arg(newcomer);
        return record;
    }
    // The id arrives as text; a non-numeric id gives 0.
    record.record_id = text(entry, "id").toInt();
    record.room_id = text(entry, "room_id");
    record.nick_name = text(entry, "nickname");
    // Summaries carry the state under "status", while details carry it under "state".
    record.state = number(entry, "status");
    record.is_relation_punish = number(entry, "is_relation_punish") == 1 ? 1 : 0;
    // Tells a mode-5 entry (2: nothing done in the room) where the server says it.
    record.is_kick = number(entry, "is_kick");
    // violation_reasons holds a list of codes as one text, which TextFromCodeList turns into
    // reason texts.
    record.violation_reason = ViolationReason::TextFromCodeList(text(entry, "violation_reasons"));
    if (record.is_trial)
        record.violation_reason.prepend(trialMark);
    // Membership is tested against the lists passed in, so the default empty lists mark no one.
    record.is_white_member = lists.white.contains(record.wxid) ? 1 : 0;
    record.is_black_member = lists.black.contains(record.wxid) ? 1 : 0;
    record.invite_wxid = text(entry, "invite_wxid");
    record.invite_nickname = text(entry, "invite_nickname");
    record.invite_headimgurl = text(entry, "invite_headimgurl");
    return record;
}

} // namespace

namespace ViolationRecordEntry {

MemberLists MemberLists::Current()
{
    // Reads both lists from the configuration at the time of the call; duplicate ids collapse in
    // the sets.
    return MemberLists{toSet(QKaCfg::WhiteList()), toSet(QKaCfg::BlackList())};
}

QList<ViolationRecord> Read(const QJsonArray &data, Form form, const MemberLists &lists)
{
    QList<ViolationRecord> records;
    // Non-object elements are skipped, and objects keep the order of the array.
    for (const QJsonValue &value : data) {
        if (value.isObject())
            records.append(readEntry(value.toObject(), form, lists));
    }
    return records;
}

QString Description(const QString &reason, int times, int state, int kickStatus, int isKick)
{
    const QString because = QStringLiteral("因【") + reason + QStringLiteral("】");
    // A removed state without a failed kick gives the removal sentence, with the warning count
    // when times is positive. Example: times 3 gives the warned-then-removed sentence with the
    // count 3.
    if (state == kStateRemoved && kickStatus != ViolationRecord::kKickFailed) {
        return times > 0 ? because + QStringLiteral("被警告%1次后踢出").arg(times) : because + QStringLiteral("被踢出");
    }
    // A removed state whose kick failed gives the kick-failed sentence, again with the count when
    // times is positive.
    if (state == kStateRemoved) {
        return times > 0 ? because + QStringLiteral("被警告%1次后踢出失败(非群主群)").arg(times)
                         : because + QStringLiteral("踢出失败(非群主群)");
    }
    // A warned state with is_kick 2 was only recorded, so the sentence uses the display name of
    // OnlyAddList instead of the warned text.
    if (state == kStateWarned && isKick == kOnlyRecorded)
        return because + RemoveMode::DisplayName(OnlyAddList);
    if (state == kStateWarned)
        return because + QStringLiteral("被警告");
    return QString();
}

} // namespace ViolationRecordEntry

/*
 * Shapes violation-store rows into the JSON of the list, detail and full-record replies. Summaries
 * gives one entry per member and room along with a pager. Details sends ids, times and codes as
 * text, while Records sends them as numbers and adds plan, relation and parent fields. All three
 * share PutInviter and PutExtras, which add keys only when they carry a value, so entries without
 * them keep their plain form.
 */
#include "server/violationlist.h"

#include "server/membersummary.h"

namespace {

// Value of "status" in summaries and "state" in details: 1 when removed, 2 when kept.
constexpr int kStatusRemoved = 1;
constexpr int kStatusKept = 2;
constexpr int kOnlyRecorded = 2; // is_kick of a violation that was only recorded

// Ids and counts of the list and detail replies go out as decimal text, so 42 becomes "42".
QString Str(qint64 value)
{
    return QString::number(value);
}

// The additions a violation may carry, only where they apply, so older readers see old forms.
void PutExtras(QJsonObject *entry, const QJsonObject &evidence, int isTrial, int wouldPunish, bool isBlack,
               bool mistaken)
{
    if (isBlack)
        entry->insert(QStringLiteral("is_black"), 1);
    if (mistaken)
        entry->insert(QStringLiteral("mistaken"), 1);
    if (!evidence.isEmpty())
        entry->insert(QStringLiteral("evidence"), evidence);
    // would_punish is written only alongside is_trial, and is_trial only when the value is exactly
    // 1.
    if (isTrial == 1) {
        entry->insert(QStringLiteral("is_trial"), 1);
        entry->insert(QStringLiteral("would_punish"), wouldPunish);
    }
}

void PutInviter(QJsonObject *entry, const MemberRef &member)
{
    // Without an inviter wxid, none of the three keys is written. With one, all three are written,
    // even an empty nickname or picture.
    if (member.inviteWxid.isEmpty())
        return;
    entry->insert(QStringLiteral("invite_wxid"), member.inviteWxid);
    entry->insert(QStringLiteral("invite_nickname"), member.inviteNickname);
    entry->insert(QStringLiteral("invite_headimgurl"), member.inviteHeadimgurl);
}

} // namespace

QJsonObject CViolationList::Summaries(const QList<MemberSummary> &page, int total, const ViolationListQuery &query)
{
    // Computed in 64 bits so that total + pageSize - 1 cannot overflow int: 2501 entries at 1000 a
    // page give 3 pages. A page size of 0 gives one page when there is anything, otherwise none.
    int pages = total > 0 ? 1 : 0;
    if (query.pageSize > 0)
        pages = static_cast<int>((qint64(total) + query.pageSize - 1) / query.pageSize);
    QJsonArray data;
    for (const MemberSummary &s : page) {
        QStringList reasons;
        for (const int reason : s.reasons)
            reasons.append(QString::number(reason));
        // is_kick is 2 when the summary is only recorded and not only trial; otherwise it is the
        // summary's own isKick.
        QJsonObject entry{{QStringLiteral("id"), Str(s.lastId)},
                          {QStringLiteral("violation_wxid"), s.member.wxid},
                          {QStringLiteral("room_id"), s.roomId},
                          {QStringLiteral("nickname"), s.member.nickname},
                          {QStringLiteral("violation_times"), Str(s.times)},
                          {QStringLiteral("status"), Str(s.removed ? kStatusRemoved : kStatusKept)},
                          {QStringLiteral("is_relation_punish"), s.punishedOthers ? 1 : 0},
                          {QStringLiteral("is_kick"), s.OnlyRecorded() && !s.OnlyTrial() ? kOnlyRecorded : s.isKick},
                          {QStringLiteral("violation_reasons"), reasons.join(QLatin1Char(','))}};
        PutInviter(&entry, s.member);
        // is_trial is set only when OnlyTrial holds, and mistaken only when OnlyMistaken holds.
        PutExtras(&entry, s.evidence, s.OnlyTrial() ? 1 : 0, s.wouldPunish, s.isBlack, s.OnlyMistaken());
        data.append(entry);
    }
    return QJsonObject{{QStringLiteral("data"), data},
                       {QStringLiteral("pager"),
                        QJsonObject{{QStringLiteral("numPages"), pages}, {QStringLiteral("numRecords"), total}}}};
}

QJsonArray CViolationList::Details(const QList<ViolationRow> &rows)
{
    QJsonArray data;
    for (const ViolationRow &row : rows) {
        // A removal was attempted: the description tells success from failure through kick_status.
        const bool removal = row.kind == ViolationKind::Kick || row.isKick == 1;
        // state is 1 when a removal was attempted by kind or by isKick 1, whatever kick_status
        // says; otherwise it is 2.
        QJsonObject entry{{QStringLiteral("id"), Str(row.id)},
                          {QStringLiteral("violation_wxid"), row.member.wxid},
                          {QStringLiteral("room_id"), row.roomId},
                          {QStringLiteral("nickname"), row.member.nickname},
                          {QStringLiteral("ctime"), Str(row.ctime)},
                          {QStringLiteral("violation_reason"), Str(row.reason)},
                          {QStringLiteral("violation_times"), Str(row.times)},
                          {QStringLiteral("kick_status"), Str(row.kickStatus)},
                          {QStringLiteral("is_kick"), Str(row.isKick)},
                          {QStringLiteral("state"), Str(removal ? kStatusRemoved : kStatusKept)}};
        // isBlack and mistaken arrive as integers, and only the value 1 adds the key.
        PutExtras(&entry, row.evidence, row.isTrial, row.wouldPunish, row.isBlack == 1, row.mistaken == 1);
        // A removal report is no violation: the client keeps it out of the count it shows.
        if (!row.IsViolation())
            entry.insert(QStringLiteral("report"), 1);
        data.append(entry);
    }
    return data;
}

QJsonArray CViolationList::Records(const QList<ViolationRow> &rows)
{
    QJsonArray data;
    for (const ViolationRow &row : rows) {
        // Unlike Details, values go out as JSON numbers, with 64-bit ids and ctime passed through
        // double. is_relation_punish is derived from the row kind, not from a stored flag.
        QJsonObject entry{{QStringLiteral("id"), static_cast<double>(row.id)},
                          {QStringLiteral("plan_id"), static_cast<double>(row.planId)},
                          {QStringLiteral("plan_name"), row.planName},
                          {QStringLiteral("room_id"), row.roomId},
                          {QStringLiteral("violation_wxid"), row.member.wxid},
                          {QStringLiteral("nickname"), row.member.nickname},
                          {QStringLiteral("violation_reason"), row.reason},
                          {QStringLiteral("is_kick"), row.isKick},
                          {QStringLiteral("is_count_violation_times"), row.isCount},
                          {QStringLiteral("kick_status"), row.kickStatus},
                          {QStringLiteral("violation_times"), row.times},
                          {QStringLiteral("is_relation_punish"), row.kind == ViolationKind::Relation ? 1 : 0},
                          {QStringLiteral("parent_wxid"), row.parentWxid},
                          {QStringLiteral("ctime"), static_cast<double>(row.ctime)}};
        PutInviter(&entry, row.member);
        PutExtras(&entry, row.evidence, row.isTrial, row.wouldPunish, row.isBlack == 1, row.mistaken == 1);
        data.append(entry);
    }
    return data;
}

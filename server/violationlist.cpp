#include "server/violationlist.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kStatusRemoved = 1;
constexpr int kStatusKept = 2;
constexpr int kStatusMistaken = 3;
constexpr int kOnlyRecorded = 2; // is_kick of a violation that was only recorded

using MemberKey = QPair<QString, QString>; // room id, member id

struct Summary {
    QString roomId;
    MemberRef member; // latest known names and inviter
    qint64 lastId = 0;
    int times = 0;
    QList<int> reasons;
    bool removed = false;
    bool punishedOthers = false;
    QJsonObject evidence; // of the latest violation that has some
    bool onlyTrial = true;
    int wouldPunish = 0;  // of the latest trial verdict
    bool onlyMistaken = true;
    bool isBlack = false;
    bool onlyRecorded = true; // no violation of the entry did anything in the room
    int isKick = 0;           // of the latest violation that did something
};

void Remember(QString *target, const QString &value)
{
    if (!value.isEmpty())
        *target = value;
}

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
    if (isTrial == 1) {
        entry->insert(QStringLiteral("is_trial"), 1);
        entry->insert(QStringLiteral("would_punish"), wouldPunish);
    }
}

void PutInviter(QJsonObject *entry, const MemberRef &member)
{
    if (member.inviteWxid.isEmpty())
        return;
    entry->insert(QStringLiteral("invite_wxid"), member.inviteWxid);
    entry->insert(QStringLiteral("invite_nickname"), member.inviteNickname);
    entry->insert(QStringLiteral("invite_headimgurl"), member.inviteHeadimgurl);
}

bool MatchesKeyword(const MemberRef &member, const ViolationListQuery &query)
{
    const bool inId = member.wxid.contains(query.keyword, Qt::CaseInsensitive);
    const bool inName = member.nickname.contains(query.keyword, Qt::CaseInsensitive);
    switch (query.keywordType) {
    case ViolationListQuery::KeywordInId:
        return inId;
    case ViolationListQuery::KeywordInName:
        return inName;
    default:
        return inId || inName;
    }
}

// Entries whose violations were all undone show only under their own status.
bool MatchesStatus(const Summary &s, int status)
{
    if (status == 0)
        return true;
    if (status == kStatusMistaken || s.onlyMistaken)
        return status == kStatusMistaken && s.onlyMistaken;
    return status == (s.removed ? kStatusRemoved : kStatusKept);
}

} // namespace

QJsonObject CViolationList::Summaries(const QList<ViolationRow> &rows, const ViolationListQuery &query)
{
    QHash<MemberKey, Summary> summaries;
    QSet<MemberKey> removed;
    QSet<MemberKey> punishers;
    QSet<MemberKey> childrenOfParent;
    for (const ViolationRow &row : rows) {
        const MemberKey key(row.roomId, row.member.wxid);
        if (row.ReportsRemoval())
            removed.insert(key);
        if (!row.IsViolation())
            continue;
        Summary &s = summaries[key];
        s.roomId = row.roomId;
        s.member.wxid = row.member.wxid;
        Remember(&s.member.nickname, row.member.nickname);
        if (!row.member.inviteWxid.isEmpty()) {
            s.member.inviteWxid = row.member.inviteWxid;
            s.member.inviteNickname = row.member.inviteNickname;
            s.member.inviteHeadimgurl = row.member.inviteHeadimgurl;
        }
        s.lastId = row.id;
        s.isBlack = s.isBlack || row.isBlack == 1;
        if (row.isTrial != 1 && row.isKick != kOnlyRecorded) {
            s.onlyRecorded = false;
            s.isKick = row.isKick;
        }
        // An undone violation counts toward no warning.
        if (row.mistaken != 1) {
            ++s.times;
            s.onlyMistaken = false;
        }
        if (!row.evidence.isEmpty())
            s.evidence = row.evidence;
        if (row.isTrial == 1)
            s.wouldPunish = row.wouldPunish;
        else
            s.onlyTrial = false;
        if (!s.reasons.contains(row.reason))
            s.reasons.append(row.reason);
        if (row.kind == ViolationKind::Relation) {
            punishers.insert(MemberKey(row.roomId, row.parentWxid));
            if (row.parentWxid == query.parentWxid)
                childrenOfParent.insert(key);
        }
    }

    QList<Summary> selected;
    for (auto it = summaries.begin(); it != summaries.end(); ++it) {
        Summary &s = it.value();
        s.removed = removed.contains(it.key());
        s.punishedOthers = punishers.contains(it.key());
        if (!query.roomId.isEmpty() && s.roomId != query.roomId)
            continue;
        if (!query.wxid.isEmpty() && s.member.wxid != query.wxid)
            continue;
        if (!MatchesStatus(s, query.status))
            continue;
        if (query.reason > 0 && !s.reasons.contains(query.reason))
            continue;
        if (!query.keyword.isEmpty() && !MatchesKeyword(s.member, query))
            continue;
        if (!query.parentWxid.isEmpty() && !childrenOfParent.contains(it.key()))
            continue;
        selected.append(s);
    }
    std::sort(selected.begin(), selected.end(),
              [](const Summary &a, const Summary &b) { return a.lastId > b.lastId; });

    const int total = selected.size();
    int first = 0;
    int count = total;
    int pages = total > 0 ? 1 : 0;
    if (query.pageSize > 0) {
        const int page = std::max(query.page, 1);
        pages = (total + query.pageSize - 1) / query.pageSize;
        first = static_cast<int>(std::min<qint64>(static_cast<qint64>(page - 1) * query.pageSize, total));
        count = std::min(query.pageSize, total - first);
    }

    QJsonArray data;
    for (int i = first; i < first + count; ++i) {
        const Summary &s = selected.at(i);
        QStringList reasons;
        for (const int reason : s.reasons)
            reasons.append(QString::number(reason));
        QJsonObject entry{{QStringLiteral("id"), Str(s.lastId)},
                          {QStringLiteral("violation_wxid"), s.member.wxid},
                          {QStringLiteral("room_id"), s.roomId},
                          {QStringLiteral("nickname"), s.member.nickname},
                          {QStringLiteral("violation_times"), Str(s.times)},
                          {QStringLiteral("status"), Str(s.removed ? kStatusRemoved : kStatusKept)},
                          {QStringLiteral("is_relation_punish"), s.punishedOthers ? 1 : 0},
                          {QStringLiteral("is_kick"), s.onlyRecorded && !s.onlyTrial ? kOnlyRecorded : s.isKick},
                          {QStringLiteral("violation_reasons"), reasons.join(QLatin1Char(','))}};
        PutInviter(&entry, s.member);
        PutExtras(&entry, s.evidence, s.onlyTrial ? 1 : 0, s.wouldPunish, s.isBlack, s.onlyMistaken);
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

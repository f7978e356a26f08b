/*
 * Enforces one room's plan. Verdicts from analysis reach Add2BlackAndMoveout, which chooses a
 * notice, a removal, blacklisting or a trial record and sends a ViolationRecord through the owner;
 * the server's counted answer comes back to CheckWarnAndKick, which warns again or removes under
 * warn-N-times mode. The room id, plan snapshot, removed set, nickname check times and warnings
 * share m_stateMutex. Most methods copy the plan and room id under that lock and work on the
 * copies outside it, so one call sees one plan. m_removedMembers claims a member so two verdicts
 * cannot both remove them; leaving, or being seen in the room again, releases the claim.
 */
#include "advance/advancechatroom.h"

#include "advance/advanceroomowner.h"
#include "advance/joinbook.h"
#include "model/modelmetatypes.h"
#include "model/removemembertype.h"
#include "model/violationreason.h"
#include "advance/roomtexts.h"

#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <limits>

namespace {

// Record time stamps carry milliseconds, e.g. "2024-…" is avoided here: the pattern yields date,
// time and a three-digit millisecond field.
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss.zzz";
// A member punished for their name is not checked again for this long.
constexpr qint64 kNickCheckIntervalSecs = 10;

// What the server files the violation under. Only an administrator's report carries a name
// (the administrator's); every other reason is a fixed phrase.
int reasonCodeOf(const QString &reason, bool byAdmin)
{
    return byAdmin ? ViolationReason::AdminReport : ViolationReason::CodeFromText(reason);
}

// The member's name in the room: the display name when set, else the nickname.
QString memberRoomName(const QString &roomId, const QString &memberId)
{
    const QKaRoomMemInfo info = QKaBasic::RoomInfo(roomId).Member(memberId);
    const QString display = info.Field(QKaRoomMemInfo::FieldDisplayName);
    return display.isEmpty() ? info.Field(QKaRoomMemInfo::FieldNickName) : display;
}

// Local time as the record shows it. The zone offset is looked up once a second per thread:
// each lookup asks the system for the zone (a file check on some systems), and a zone
// change always falls on a whole second.
QString localTimestamp()
{
    // The minimum value is never a real second, so the first call on each thread always computes
    // the offset.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMs = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Floor division, so times before the epoch land in the right second: now = −1 gives (−1 −
    // 999) / 1000 = −1, where −1 / 1000 would give 0.
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != cachedSecond) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        cachedSecond = second;
    }
    // The cached offset is added and the result formatted as UTC, which prints local wall time
    // without a zone lookup on every call.
    return QDateTime::fromMSecsSinceEpoch(now + offsetMs, Qt::UTC).toString(QLatin1String(kTimeFormat));
}

// Sorted so members are handled in a fixed order whatever the container; it accepts any container
// of QString with const iterators, such as QSet or a key list.
template <typename Container> QStringList sortedIds(const Container &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// m_ownJoins is declared before m_joins, so get() already returns the new book when m_joins is
// initialised; the room uses its own book until SetJoinBook is called.
CAdvanceChatRoom::CAdvanceChatRoom(const QString &roomId, IAdvanceRoomOwner *owner, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_ownJoins(new CJoinBook)
    , m_joins(m_ownJoins.get())
    , m_roomId(roomId)
{
    RegisterModelMetaTypes();
}

CAdvanceChatRoom::~CAdvanceChatRoom() = default;

QString CAdvanceChatRoom::RoomId() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_roomId;
}

void CAdvanceChatRoom::SetRoomId(const QString &roomId)
{
    QMutexLocker lock(&m_stateMutex);
    m_roomId = roomId;
}

void CAdvanceChatRoom::SetPlan(const CPlanViolationCfg &plan)
{
    SetPlan(PlanPtr::create(plan));
}

void CAdvanceChatRoom::SetPlan(const PlanPtr &plan)
{
    // Declared before the locker, so it is destroyed after the lock is released even without the
    // explicit unlock.
    PlanPtr old;
    QMutexLocker lock(&m_stateMutex);
    old.swap(m_plan);
    m_plan = plan;
    lock.unlock(); // the old snapshot may be the last reference: free it outside the lock
}

void CAdvanceChatRoom::ClearPlan()
{
    SetPlan(PlanPtr());
}

// When there is no owner or the lookup fails, the plan is cleared, so keyword checks return 0 and
// verdicts stop acting (administrator reports aside).
bool CAdvanceChatRoom::ReloadPlan()
{
    CPlanViolationCfg plan;
    if (m_owner && m_owner->PlanOfRoom(RoomId(), &plan)) {
        SetPlan(plan);
        return true;
    }
    ClearPlan();
    return false;
}

CAdvanceChatRoom::PlanPtr CAdvanceChatRoom::Plan() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_plan;
}

void CAdvanceChatRoom::SetWarnings(const QList<WarningRecord> &warnings)
{
    QMutexLocker lock(&m_stateMutex);
    m_warnings = warnings;
}

QList<WarningRecord> CAdvanceChatRoom::Warnings() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_warnings;
}

GlobalSetting CAdvanceChatRoom::GetGlobalSetting() const
{
    return m_owner ? m_owner->GetGlobalSetting() : GlobalSetting();
}

bool CAdvanceChatRoom::IsRoomOwner(const QString &memberId) const
{
    return QKaBasic::IsRoomOwner(memberId, RoomId());
}

bool CAdvanceChatRoom::IsNeverJudged(const QString &memberId) const
{
    const QString roomId = RoomId();
    return memberId == QKaBasic::LoginUserID() || QKaBasic::IsRoomOwner(memberId, roomId)
        || QKaCfg::IsWhiteUser(memberId)
        || (GetGlobalSetting().exempt_managers == 1 && QKaBasic::IsRoomManager(memberId, roomId));
}

bool CAdvanceChatRoom::IsRemovedMember(const QString &memberId) const
{
    QMutexLocker lock(&m_stateMutex);
    return m_removedMembers.contains(memberId);
}

// The sender plays no part; the check reads one plan snapshot.
int CAdvanceChatRoom::IsMsgKeyWord(const QString &text, const QString &sender, QString *keyword) const
{
    Q_UNUSED(sender)
    return IsMsgKeyWord(Plan(), text, keyword);
}

int CAdvanceChatRoom::IsNickNameKeyWord(const QString &sender, QString *keyword) const
{
    return IsNickNameKeyWord(Plan(), sender, keyword);
}

// A null plan yields 0 and leaves *keyword untouched; otherwise *keyword gets whatever Find
// returns, even when nothing matched.
int CAdvanceChatRoom::IsMsgKeyWord(const PlanPtr &plan, const QString &text, QString *keyword) const
{
    if (!plan)
        return 0;
    const CKeywordMatcher::Match match = plan->MsgKeywords().Find(text);
    if (keyword)
        *keyword = match.keyword;
    return match.mode;
}

int CAdvanceChatRoom::IsNickNameKeyWord(const PlanPtr &plan, const QString &sender, QString *keyword) const
{
    if (!plan)
        return 0;
    const QKaRoomMemInfo info = QKaBasic::RoomInfo(RoomId()).Member(sender);
    // Nickname and display name are joined with a newline and searched with one Find call; the
    // member is looked up in the current room, not one fixed by the plan.
    const QString names = info.Field(QKaRoomMemInfo::FieldNickName) + QLatin1Char('\n')
        + info.Field(QKaRoomMemInfo::FieldDisplayName);
    QKaBasic::LogDebug(QStringLiteral("CAdvanceChatRoom::IsNickNameKeyWord ") + names);
    const CKeywordMatcher::Match match = plan->NicknameKeywords().Find(names);
    if (keyword)
        *keyword = match.keyword;
    return match.mode;
}

void CAdvanceChatRoom::Add2BlackAndMoveout(const QString &memberId, const QString &reason, int mode, bool byAdmin,
                                           const QString &detail, const QJsonObject &evidence)
{
    // Plan and room id are copied under one lock so a concurrent SetPlan or SetRoomId cannot pair
    // a plan with the wrong room.
    PlanPtr plan;
    QString roomId;
    {
        QMutexLocker lock(&m_stateMutex);
        plan = m_plan;
        roomId = m_roomId;
    }
    // Without a plan only an administrator's report acts: the member is removed and logged, with
    // no record sent; any other verdict is dropped.
    if (!plan) {
        if (byAdmin)
            reportedWithoutPlan(roomId, memberId, reason);
        return;
    }
    // Taken before the exemption checks, so an empty plan name is logged even when the member
    // turns out exempt.
    const QString planName = planNameFor(plan, roomId);

    // The account, the owner and the white list are never punished, not even on an administrator's
    // report.
    if (memberId == QKaBasic::LoginUserID() || IsRoomOwner(memberId) || QKaCfg::IsWhiteUser(memberId))
        return;
    // An administrator's report is not the plan's verdict: the options below leave it alone.
    if (!byAdmin && GetGlobalSetting().exempt_managers == 1 && QKaBasic::IsRoomManager(memberId, roomId))
        return;
    // A plan on trial only records; an administrator's report skips trial and is carried out.
    if (!byAdmin && plan->Options().IsTrial()) {
        recordTrial(plan, roomId, memberId, reason, mode, evidence);
        return;
    }
    // Whether the account itself may remove members; removal needs the owner or a manager role.
    const bool ownerOrManager = isOwnerOrManager(roomId);
    const bool removing = mode == OnlyRemove || mode == RemoveAndNotice;
    {
        // Test and claim together: two analyses of one member must not both remove them.
        QMutexLocker lock(&m_stateMutex);
        // An already claimed member gets nothing more: no notice and no record. Only a verdict
        // that will really remove claims the member, so OnlyNotice or OnlyAddList verdicts can
        // repeat for the same member.
        if (m_removedMembers.contains(memberId))
            return;
        if (ownerOrManager && (byAdmin || removing))
            m_removedMembers.insert(memberId);
    }
    // Taken before the removal, while the member is still in the room.
    const QString nickName = QKaBasic::NickName(memberId, roomId);

    bool noticePosted = false;
    // NoticeTimesRemove posts nothing here: its notice waits for the server's count in
    // CheckWarnAndKick. OnlyAddList posts no notice at all.
    if (mode == OnlyRemove || mode == RemoveAndNotice || mode == OnlyNotice)
        noticePosted = postNotice(plan, mode, roomId, memberId, reason, byAdmin, false);
    bool blacklisted = false;
    // True only for a plain removal without blacklisting, which gives state 1; a blacklisting
    // removal, or none, gives state 2.
    const bool plainRemoval
        = removeMember(roomId, memberId, reason, detail, byAdmin, removing, ownerOrManager, &blacklisted);
    bool removalFailed = false;
    // Called with a count of 0; besides the text it reports through removalFailed whether the
    // removal could not be done.
    const QString outcome =
        RoomTexts::OutcomeText(reason, byAdmin || removing, noticePosted, 0,
                               plan->Punishment(NoticeTimesRemove).warning_time, ownerOrManager, &removalFailed);

    ViolationRecord record;
    record.timestamp = localTimestamp();
    record.plan_name = planName;
    record.wxid = memberId;
    record.nick_name = nickName;
    record.violation_reason = outcome;
    record.room_id = roomId;
    record.state = plainRemoval ? 1 : 2;
    record.is_black_member = QKaCfg::IsBlackUser(memberId) ? 1 : 0;
    record.is_white_member = QKaCfg::IsWhiteUser(memberId) ? 1 : 0;
    record.plan_id = plan->PlanId();
    // 2 for OnlyAddList, 1 whenever a removal was asked for (even if the account lacked the
    // rights), else 0.
    record.is_kick = mode == OnlyAddList ? 2 : ((byAdmin || removing) ? 1 : 0);
    if (removalFailed)
        record.kick_status = ViolationRecord::kKickFailed;
    record.reason_code = reasonCodeOf(reason, byAdmin);
    // Only warn-N-times verdicts are counted by the server; its answer returns in CheckWarnAndKick
    // with violation_times set.
    record.is_count_violation_times = mode == NoticeTimesRemove;
    record.is_black = blacklisted;
    record.warning.plan_name = planName;
    record.warning.room_id = roomId;
    record.warning.wxid = memberId;
    record.warning.member_wxid = memberId;
    record.warning.mode = mode;
    record.warning.is_admin_report = byAdmin;
    record.warning.is_notice_posted = noticePosted;
    record.warning.reason = reason;
    record.warning.detail = detail;
    record.evidence = evidence;
    record.warning_days = plan->Options().warning_days;
    if (m_owner)
        m_owner->SendViolationRecordToServer(record);
}

void CAdvanceChatRoom::recordTrial(const PlanPtr &plan, const QString &roomId, const QString &memberId,
                                   const QString &reason, int mode, const QJsonObject &evidence)
{
    ViolationRecord record;
    record.timestamp = localTimestamp();
    record.plan_name = planNameFor(plan, roomId);
    record.plan_id = plan->PlanId();
    record.wxid = memberId;
    record.nick_name = QKaBasic::NickName(memberId, roomId);
    record.room_id = roomId;
    record.violation_reason = reason;
    record.reason_code = reasonCodeOf(reason, false);
    record.state = 2;
    record.is_black_member = QKaCfg::IsBlackUser(memberId) ? 1 : 0;
    record.is_white_member = QKaCfg::IsWhiteUser(memberId) ? 1 : 0;
    record.is_trial = 1;
    record.would_punish = mode;
    record.evidence = evidence;
    // Not counted, and the answer must not drive warn-N-times (see CheckWarnAndKick).
    record.warning.plan_name = record.plan_name;
    record.warning.room_id = roomId;
    record.warning.wxid = memberId;
    record.warning.member_wxid = memberId;
    record.warning.mode = mode;
    record.warning.reason = reason;
    if (m_owner)
        m_owner->SendViolationRecordToServer(record);
}

void CAdvanceChatRoom::PunishCrossRoom(const QString &memberId, int rooms, const QString &shown)
{
    // Acts only when the plan has cross-room checks on, the punishment of cross_room_mode is open,
    // and the member is unclaimed and still in the room; Add2BlackAndMoveout repeats the claim
    // test under the lock.
    const PlanPtr plan = Plan();
    if (!plan || !plan->Options().IsCrossRoomOn())
        return;
    const int mode = plan->Options().cross_room_mode;
    if (!plan->Punishment(mode).open || IsRemovedMember(memberId)
        || !QKaBasic::RoomInfo(RoomId()).HasMember(memberId))
        return;
    Add2BlackAndMoveout(memberId, ViolationReason::Phrase(ViolationReason::CrossRoom), mode, false, QString(),
                        QJsonObject{{QStringLiteral("rooms"), rooms}, {QStringLiteral("content"), shown}});
}

bool CAdvanceChatRoom::CheckConsecutiveMsg(const QKaRecvMsg &msg, RuleVerdict *deferred)
{
    // The rule is off when continue_config is 0; otherwise continue_config is also the punishment
    // mode. Managers are not exempted here; Add2BlackAndMoveout applies the global manager option.
    const PlanPtr plan = Plan();
    if (!plan)
        return false;
    const ViolationRuleCfg rule = plan->Rule();
    if (rule.continue_config == 0)
        return false;
    const QString sender = msg.SendUserId();
    if (sender == QKaBasic::LoginUserID() || IsRoomOwner(sender) || QKaCfg::IsWhiteUser(sender))
        return false;
    bool triggered = false;
    {
        QWriteLocker lock(&m_msgLock);
        // A write lock, since Add changes the window. The message's own time stamp is used, and
        // the window goes from seconds to milliseconds: sendSec 10 with msgCount 5 gives 10000 ms.
        triggered = m_msgWindow.Add(msg.timestamp, sender, qint64(rule.sendSec) * 1000, rule.msgCount);
    }
    if (!triggered)
        return false;
    const RuleVerdict verdict{
        ViolationReason::Phrase(ViolationReason::Consecutive), rule.continue_config, QString(),
        QJsonObject{{QStringLiteral("count"), rule.msgCount}, {QStringLiteral("window_s"), rule.sendSec}}};
    // Deferred only with the strictest option and a place to put it; false tells the caller to go
    // on with the message's analysis.
    if (deferred && plan->Options().IsStrictest()) {
        *deferred = verdict;
        return false;
    }
    Add2BlackAndMoveout(sender, verdict.reason, verdict.mode, false, verdict.detail, verdict.evidence);
    return true;
}

void CAdvanceChatRoom::CheckMembersNickName(const QHash<QString, QKaRoomMemInfo> &members)
{
    // Nothing happens unless the account can remove members. A null plan does not return here but
    // matches nothing further down.
    if (!isOwnerOrManager(RoomId()))
        return;
    const PlanPtr plan = Plan();
    if (plan && !plan->HasNicknameSwitch())
        return;
    const QString login = QKaBasic::LoginUserID();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList ids = sortedIds(members.keys());
    for (const QString &memberId : ids) {
        if (memberId == login || QKaCfg::IsWhiteUser(memberId))
            continue;
        {
            QMutexLocker lock(&m_stateMutex);
            const auto it = m_nickCheckTimes.constFind(memberId);
            // The time is recorded only after a match, so only a member punished for their name is
            // skipped for 10 seconds: punished at 100, skipped at 105, checked again at 110 (110 −
            // 100 is not below 10).
            if (it != m_nickCheckTimes.constEnd() && now - it.value() < kNickCheckIntervalSecs)
                continue;
        }
        QString keyword;
        const int mode = IsNickNameKeyWord(plan, memberId, &keyword);
        if (mode <= 0)
            continue;
        {
            QMutexLocker lock(&m_stateMutex);
            m_nickCheckTimes.insert(memberId, now);
        }
        Add2BlackAndMoveout(memberId, ViolationReason::Phrase(ViolationReason::NicknameKeyword), mode, false,
                            keyword, QJsonObject{{QStringLiteral("keyword"), keyword}});
    }
}

void CAdvanceChatRoom::OnMembersJoined(const QSet<QString> &memberIds)
{
    OnMembersJoined(memberIds, QDateTime::currentMSecsSinceEpoch());
}

void CAdvanceChatRoom::OnMembersJoined(const QSet<QString> &memberIds, qint64 atMs)
{
    const QString roomId = RoomId();
    const QStringList ids = sortedIds(memberIds);
    const PlanPtr plan = Plan();
    const PlanOptions options = plan ? plan->Options() : PlanOptions();
    // The join is noted even when the account cannot remove members, so join waves and newcomer
    // ages work in every room.
    const int waveJoiners = m_joins->Joined(roomId, ids, atMs, options.join_wave_count, options.join_wave_s);
    if (waveJoiners > 0)
        reportJoinWave(plan, roomId, waveJoiners);
    if (!isOwnerOrManager(roomId))
        return;
    for (const QString &memberId : ids) {
        // Only blacklisted members off the white list are removed. They are claimed before
        // deletion so no other verdict removes them again; no notice and no record follow, only a
        // log line.
        if (QKaCfg::IsWhiteUser(memberId) || !QKaCfg::IsBlackUser(memberId))
            continue;
        {
            QMutexLocker lock(&m_stateMutex);
            if (m_removedMembers.contains(memberId))
                continue;
            m_removedMembers.insert(memberId);
        }
        const QString nick = QKaBasic::NickName(memberId);
        QKaBasicPrivate::DelRoomMember(roomId, memberId, false);
        QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::BlacklistedJoinerLog(nick, QKaBasic::UserName(memberId),
                                                                     QKaBasic::NickName(roomId)));
    }
}

void CAdvanceChatRoom::OnMembersLeft(const QSet<QString> &memberIds)
{
    // The join book hears of every leave, but claims are dropped only when the account is owner or
    // manager.
    m_joins->Left(RoomId(), sortedIds(memberIds));
    if (!isOwnerOrManager(RoomId()))
        return;
    QMutexLocker lock(&m_stateMutex);
    for (const QString &memberId : memberIds)
        m_removedMembers.remove(memberId);
}

void CAdvanceChatRoom::ForgetRemovedPresent()
{
    {
        QMutexLocker lock(&m_stateMutex);
        // With nothing claimed, the room's member list is not fetched at all.
        if (m_removedMembers.isEmpty())
            return;
    }
    // Fetched outside the lock so the lookup does not hold the mutex; claims of members present in
    // the room are then dropped.
    const QKaChatRoomInfo info = QKaBasic::RoomInfo(RoomId());
    QMutexLocker lock(&m_stateMutex);
    for (auto it = m_removedMembers.begin(); it != m_removedMembers.end();) {
        if (info.HasMember(*it))
            it = m_removedMembers.erase(it);
        else
            ++it;
    }
}

void CAdvanceChatRoom::SetJoinBook(CJoinBook *book)
{
    // Null goes back to the room's own book.
    m_joins = book ? book : m_ownJoins.get();
}

CAdvanceChatRoom::Newcomer CAdvanceChatRoom::NewcomerAt(const PlanPtr &plan, const QString &memberId, qint64 atMs) const
{
    Newcomer newcomer;
    // The default result (not a newcomer) is returned when there is no plan, the plan ignores
    // joins, no join is on record, or the member is exempt.
    if (!plan || !plan->Options().WatchesJoins())
        return newcomer;
    const QString roomId = RoomId();
    CJoinBook::Join join;
    if (!m_joins->JoinOf(roomId, memberId, &join))
        return newcomer;
    if (memberId == QKaBasic::LoginUserID() || QKaCfg::IsWhiteUser(memberId)
        || QKaBasic::IsRoomOwnerOrRoomManager(memberId, roomId))
        return newcomer;
    const PlanOptions options = plan->Options();
    qint64 hours = options.newcomer_hours;
    // A join inside a wave, under a plan with wave checks, stretches probation to at least
    // MinWaveHours.
    if (join.inWave && options.HasJoinWaves())
        hours = std::max<qint64>(hours, PlanOptions::MinWaveHours);
    // The message's own time stamp against the join's: the clock the burst window uses.
    const qint64 ageMs = std::max<qint64>(0, atMs - join.atMs);
    if (ageMs >= hours * 3600 * 1000)
        return newcomer;
    newcomer.is = true;
    newcomer.ageSecs = int(ageMs / 1000);
    newcomer.mode = options.NewcomerMode();
    return newcomer;
}

void CAdvanceChatRoom::reportJoinWave(const PlanPtr &plan, const QString &roomId, int joiners) const
{
    const QString text = RoomTexts::JoinWaveText(QKaBasic::NickName(roomId), plan->Options().join_wave_s, joiners);
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, text);
    QKaBasic::ShowTipMsg(text, RoomTexts::TipNote, nullptr);
}

void CAdvanceChatRoom::CheckWarnAndKick(ViolationRecord record)
{
    // Answers are ignored for trial records, for other rooms, for another plan id (the plan
    // changed since the record was sent) and for modes other than warn-N-times.
    PlanPtr plan;
    QString roomId;
    {
        QMutexLocker lock(&m_stateMutex);
        plan = m_plan;
        roomId = m_roomId;
    }
    if (!plan || record.is_trial == 1 || record.room_id != roomId || record.plan_id != plan->PlanId()
        || record.warning.mode != NoticeTimesRemove)
        return;
    const int count = record.violation_times;
    const int warningTime = plan->Punishment(NoticeTimesRemove).warning_time;
    const QString memberId = record.wxid;
    const QString reason = record.warning.reason;
    const bool byAdmin = record.warning.is_admin_report;
    // With warning_time 3, answers counting 1, 2 and 3 post another warning; the fourth removes
    // the member.
    if (count <= warningTime) {
        postNotice(plan, NoticeTimesRemove, roomId, memberId, reason, byAdmin, false);
        return;
    }
    const bool ownerOrManager = isOwnerOrManager(roomId);
    // The farewell names the member as the room knew them.
    const QString name = memberRoomName(roomId, memberId);
    bool blacklisted = false;
    removeMember(roomId, memberId, reason, record.warning.detail, byAdmin, true, ownerOrManager, &blacklisted);
    bool removalFailed = false;
    // Only the removal-failed flag is used; the text is discarded.
    RoomTexts::OutcomeText(reason, true, record.warning.is_notice_posted, count, warningTime, ownerOrManager,
                           &removalFailed);
    postNotice(plan, NoticeTimesRemove, roomId, memberId, reason, byAdmin, true, name);
    if (m_owner) {
        QMap<QString, QStringList> kicked;
        kicked.insert(roomId, QStringList{memberId});
        // One room with one member; success is reported as the opposite of removalFailed.
        m_owner->BatchKickOneRoom(kicked, !removalFailed, count, reasonCodeOf(reason, byAdmin), blacklisted);
    }
}

bool CAdvanceChatRoom::isOwnerOrManager(const QString &roomId) const
{
    // Asks about the logged-in account's role in the room, not about any member.
    return QKaBasic::IsRoomOwnerOrRoomManager(QKaBasic::LoginUserID(), roomId);
}

bool CAdvanceChatRoom::postNotice(const PlanPtr &plan, int mode, const QString &roomId, const QString &memberId,
                                  const QString &reason, bool byAdmin, bool useKickText,
                                  const QString &knownName) const
{
    const PunishmentCfg cfg = plan->Punishment(mode);
    QString text = useKickText ? cfg.kickwords : cfg.warning;
    // An empty text or a closed punishment posts nothing, except that an administrator's report
    // falls back to an open, non-empty warn-N-times farewell.
    if (text.isEmpty() || !cfg.open) {
        // A report by an administrator falls back to the farewell of the warn-N-times mode.
        const PunishmentCfg warnMode = plan->Punishment(NoticeTimesRemove);
        if (!byAdmin || !warnMode.open || warnMode.kickwords.isEmpty())
            return false;
        text = warnMode.kickwords;
    }
    // Only a null name triggers a lookup; an empty but non-null name is used as it is.
    const QString name = knownName.isNull() ? memberRoomName(roomId, memberId) : knownName;
    bool mentions = false;
    const QString filled = RoomTexts::FillNotice(text, name, reason, &mentions);
    // The member is mentioned only when FillNotice reports the text asks for it.
    QKaBasic::SendRoomMsg(roomId, filled, mentions ? QStringList{memberId} : QStringList());
    return true;
}

bool CAdvanceChatRoom::removeMember(const QString &roomId, const QString &memberId, const QString &reason,
                                    const QString &detail, bool byAdmin, bool removing, bool ownerOrManager,
                                    bool *blacklisted)
{
    if (blacklisted)
        *blacklisted = false;
    // Without the role, or when no removal was asked for, nothing is done and false is returned.
    if (!ownerOrManager || !(byAdmin || removing))
        return false;
    {
        QMutexLocker lock(&m_stateMutex);
        m_removedMembers.insert(memberId);
    }
    // Names are taken before any deletion so the log can still show them.
    const QString nick = QKaBasic::NickName(memberId);
    const QString account = QKaBasic::UserName(memberId);
    const QString roomName = QKaBasic::NickName(roomId);
    // With blacklisting off the member leaves this room only, and true marks a plain removal.
    // Otherwise the member is deleted here directly only when the account is a manager,
    // DelAllRoomMember is called with the reason, room and detail, and false is returned with
    // *blacklisted set.
    if (GetGlobalSetting().is_insert_black == 0) {
        QKaBasicPrivate::DelRoomMember(roomId, memberId, false);
        QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::RemovedLog(nick, account, reason, detail, roomName));
        return true;
    }
    if (QKaBasic::IsRoomManager(QKaBasic::LoginUserID(), roomId))
        QKaBasicPrivate::DelRoomMember(roomId, memberId, false);
    QKaBasicPrivate::DelAllRoomMember(memberId, reason, roomId, detail, true, true);
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction, RoomTexts::RemovedAndBlacklistedLog(nick, account, reason, roomName));
    if (blacklisted)
        *blacklisted = true;
    return false;
}

QString CAdvanceChatRoom::planNameFor(const PlanPtr &plan, const QString &roomId) const
{
    // The plan's own name first, then the owner's name for the room; an empty name is still
    // returned, after two error lines.
    QString name = plan->PlanName();
    if (name.isEmpty() && m_owner)
        name = m_owner->PlanNameOfRoom(roomId);
    if (name.isEmpty()) {
        QKaBasic::LogError(QStringLiteral("Add2BlackAndMoveout,planName is Empty!"));
        QKaBasic::LogError(QStringLiteral("Add2BlackAndMoveout,planName is also Empty!"));
    }
    return name;
}

void CAdvanceChatRoom::reportedWithoutPlan(const QString &roomId, const QString &memberId, const QString &reason)
{
    // Removes without checking the account's role or any exemption, and sends no record; only the
    // log lines follow.
    const QString nick = QKaBasic::NickName(memberId);
    QKaBasicPrivate::DelRoomMember(roomId, memberId, false);
    QKaBasic::LogInfo(QStringLiteral("CAdvanceChatRoom::Add2BlackAndMoveout:m_roomId=%1 uid= %2").arg(roomId, memberId));
    QKaBasicPrivate::AddOPLog(RoomTexts::OpLogAction,
                              RoomTexts::ReportedWithoutPlanLog(nick, memberId, reason, QKaBasic::NickName(roomId)));
}

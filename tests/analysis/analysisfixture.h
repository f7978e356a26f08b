/*
 * Shared helpers for the room-analysis tests. reset loads a fixed world of three rooms into the
 * simulated platform, and plan turns short key=value words into violation plans. receive, text and
 * raw push messages through the platform and capture what it delivers. TestOwner stands in for the
 * manager that a room consults and reports to. A test calls reset first, then builds rooms with a
 * plan, acts on them, and finally reads journal() together with the owner's records and kicks.
 */
#pragma once

#include "advance/advancechatroom.h"
#include "advance/advancemsganalyzer.h"
#include "advance/advanceroomowner.h"
#include "model/planviolationcfg.h"
#include "testscenario.h"

#include "host/sim/actionjournal.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>

// The account owns room A, manages room B and is a plain member of room C.
namespace AnalysisFixture {

// The three room ids match the three rooms in world(). Records are checked against kPlanId and
// kPlanName, which basePlan sets.
inline const QString kRoomA = QStringLiteral("20001@chatroom");
inline const QString kRoomB = QStringLiteral("20002@chatroom");
inline const QString kRoomC = QStringLiteral("20003@chatroom");
inline const QString kAdmin = QStringLiteral("wxid_admin");
constexpr int kPlanId = 7;
inline const QString kPlanName = QStringLiteral("P1");

// wxid_bad is a friend with an alias and is on the blacklist, and wxid_good is whitelisted and
// sits in rooms A and C. U1 has a display name only in room A, and wxid_rude's nickname differs
// from its display name.
inline QJsonObject world()
{
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "rooms": [
        {"id": "20001@chatroom", "name": "Room A", "owner": "wxid_admin", "managers": ["wxid_mgr"],
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_mgr", "nickname": "Mgr"},
           {"wxid": "wxid_u1", "nickname": "U1", "display": "U1 in room"},
           {"wxid": "wxid_u2", "nickname": "U2"},
           {"wxid": "wxid_u3", "nickname": "U3"},
           {"wxid": "wxid_rude", "nickname": "坏人小王", "display": "普通人"},
           {"wxid": "wxid_bad", "nickname": "Bad"},
           {"wxid": "wxid_good", "nickname": "Good"}]},
        {"id": "20002@chatroom", "name": "Room B", "owner": "wxid_other", "managers": ["wxid_admin"],
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_bad", "nickname": "Bad"}]},
        {"id": "20003@chatroom", "name": "Room C", "owner": "wxid_other",
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_bad", "nickname": "Bad"},
           {"wxid": "wxid_good", "nickname": "Good"}]}
      ],
      "friends": [{"wxid": "wxid_bad", "nickname": "Bad", "alias": "bad_alias"}],
      "blacklist": ["wxid_bad"],
      "whitelist": ["wxid_good"]
    })";
    // On a parse error this would give an empty object, so every room lookup in the tests would
    // fail.
    return QJsonDocument::fromJson(json).object();
}

// Fresh world and empty journal.
inline bool reset(const QJsonObject &scenario = world(), QString *error = nullptr)
{
    // The default argument builds a fresh world() on every call.
    return TestScenario::LoadWorld(scenario, error);
}

inline CActionJournal *journal()
{
    return CSimAccess::Journal();
}

// The operations of the journal in order, e.g. "SendRoomMsg,DelRoomMember,AddOPLog".
inline QString journalOps()
{
    // Empty when the journal is empty, which is what the tests compare against QString().
    QStringList ops;
    const QList<QJsonObject> entries = journal()->entries();
    for (const QJsonObject &entry : entries)
        ops << entry.value(QStringLiteral("op")).toString();
    return ops.join(QLatin1Char(','));
}

// The room message the platform delivers for an input; type 0 when it refused it.
template <typename Input> QKaRecvMsg receive(Input &&input)
{
    CSimPlatform *platform = CSimAccess::Platform();
    // The spy is connected before the input runs, so it catches a message emitted while the input
    // executes. Nothing emitted later is waited for.
    QSignalSpy spy(platform, &CSimPlatform::sgnRecvMsg);
    // A refused input and an input that emitted nothing both give a default message. Only the
    // first emitted message is used.
    if (!input(platform) || spy.isEmpty())
        return QKaRecvMsg();
    return spy.first().first().value<QKaRecvMsg>();
}

inline QKaRecvMsg text(const QString &room, const QString &from, const QString &content,
                       const QStringList &atList = QStringList(), qint64 time = -1)
{
    return receive([&](CSimPlatform *p) { return p->receiveText(room, from, content, atList, time); });
}

inline QKaRecvMsg raw(const QString &room, const QString &from, int type, const QString &content)
{
    return receive([&](CSimPlatform *p) { return p->receiveRaw(room, from, type, content); });
}

// A plan of rooms A, B and C with every mode open and notices that show the variables.
// Violation kinds are all off.
inline CPlanViolationCfg basePlan()
{
    // All five modes are opened. Mode 2 gets a notice, mode 3 gets a warning, a farewell
    // (kickwords) and a limit of three warnings, and mode 4 gets a warning. Modes 1 and 5 carry no
    // text.
    CPlanViolationCfg plan;
    plan.SetPlanId(kPlanId);
    plan.SetPlanName(kPlanName);
    plan.SetRoomList({kRoomA, kRoomB, kRoomC});
    for (int mode = 1; mode <= 5; ++mode) {
        PunishmentCfg cfg;
        cfg.open = true;
        if (mode == 2)
            cfg.warning = QStringLiteral("@[昵称] 因[原因]被移出");
        if (mode == 3) {
            cfg.warning = QStringLiteral("[昵称] 警告：[原因]");
            cfg.kickwords = QStringLiteral("[昵称] 再见：[原因]");
            cfg.warning_time = 3;
        }
        if (mode == 4)
            cfg.warning = QStringLiteral("@[昵称] 请注意：[原因]");
        plan.SetPunishment(RemoveMemberType(mode), cfg);
    }
    ViolationRuleCfg rule;
    plan.SetViolationRuleCfg(rule);
    return plan;
}

// Applies "key=value" words to a plan: url, app, card, video, qr, file, note = mode;
// chars=mode/limit, rows=mode/limit, cont=mode/seconds/count; kwN=a|b and nickN=a|b set
// the keywords (switching the rule on) of mode N; closedN closes mode N; warnN=text.
// Options: newcomer=hours/mode, wave=count/seconds, strictest.
inline CPlanViolationCfg plan(const QString &words)
{
    CPlanViolationCfg plan = basePlan();
    ViolationRuleCfg rule = plan.GetViolationRuleCfg();
    PlanOptions options;
    // The words are split on spaces first, so no value, including a warn or kick text, may contain
    // a space.
    const QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // section keeps everything after the first '=' as the value. For example, "cont=4/10/10"
        // gives key cont and numbers 4, 10 and 10, which set continue_config to 4, sendSec to 10
        // and msgCount to 10.
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        const QStringList nums = value.split(QLatin1Char('/'));
        // Missing numbers read as 0, so "wave=5" leaves join_wave_s at 0.
        const int n = nums.value(0).toInt();
        if (key == "newcomer") { options.newcomer_hours = n; options.newcomer_mode = nums.value(1).toInt(); }
        else if (key == "wave") { options.join_wave_count = n; options.join_wave_s = nums.value(1).toInt(); }
        else if (key == "strictest") options.strictest = 1;
        else if (key == "url") rule.share_url_config = n;
        else if (key == "app") rule.app_config = n;
        else if (key == "card") rule.share_card_config = n;
        else if (key == "video") rule.video_config = n;
        else if (key == "qr") rule.qr_code_config = n;
        else if (key == "file") rule.file_config = n;
        else if (key == "note") rule.favnote_config = n;
        else if (key == "chars") { rule.remove_char_config = n; rule.remove_char_num = nums.value(1).toInt(); }
        else if (key == "rows") { rule.remove_msg_config = n; rule.raw_msg_config = nums.value(1).toInt(); }
        else if (key == "cont") {
            rule.continue_config = n;
            rule.sendSec = nums.value(1).toInt();
            rule.msgCount = nums.value(2).toInt();
        } else {
            // Any other key names its mode by its last character, so only single-digit modes work.
            // "closed4" has no '=' and gives mode 4 with an empty value, and a key ending in a
            // non-digit gives mode 0. The kick and times keys are also handled here: "times3=3"
            // sets warning_time.
            const int mode = key.right(1).toInt();
            PunishmentCfg cfg = plan.GetPunishment(RemoveMemberType(mode));
            // '|' becomes a newline because keyword lists are newline separated. The warn and kick
            // texts use the raw value.
            const QString list = QString(value).replace(QLatin1Char('|'), QLatin1Char('\n'));
            if (key.startsWith("kw")) { cfg.keyword_open = true; cfg.keywords = list; }
            else if (key.startsWith("nick")) { cfg.nickname_open = true; cfg.nicknames = list; }
            else if (key.startsWith("closed")) cfg.open = false;
            else if (key.startsWith("warn")) cfg.warning = value;
            else if (key.startsWith("kick")) cfg.kickwords = value;
            else if (key.startsWith("times")) cfg.warning_time = value.toInt();
            plan.SetPunishment(RemoveMemberType(mode), cfg);
        }
    }
    plan.SetViolationRuleCfg(rule);
    // Options are always replaced, even when the words set none.
    plan.SetOptions(options);
    return plan;
}

inline GlobalSetting globalSetting()
{
    GlobalSetting setting;
    // The whitelists contain mixed case, empty lines and an empty list entry.
    setting.url_white = QStringLiteral("example.com\nGood.ORG\n\n");
    setting.app_white = QStringLiteral("wx_allowed1,wx_allowed2");
    setting.publicwxid_list = QStringLiteral("gh_allowed,,gh_other");
    return setting;
}

// The manager's side for the rooms under test: keeps what the room hands over, and (when
// asked) counts each member's violations like the server and answers with the count.
class TestOwner : public QObject, public IAdvanceRoomOwner
{
    Q_OBJECT
public:
    // One BatchKickOneRoom call as received. The final bool argument is not kept.
    struct BatchKick
    {
        QMap<QString, QStringList> rooms;
        bool success = false;
        int count = 0;
        int reasonCode = 0;
    };

    // When true, every record sent is answered later on this object's thread: the room it names
    // gets CheckWarnAndKick with the counted record. The tests process events to deliver the
    // answer.
    bool answerRecords = false;

    // Only rooms in the current plan's room list have a plan. For any other room, *plan is left
    // untouched.
    bool PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_plan.GetRoomList().contains(roomId))
            return false;
        *plan = m_plan;
        return true;
    }
    QString PlanNameOfRoom(const QString &roomId) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_plan.GetRoomList().contains(roomId) ? m_plan.GetPlanName() : QString();
    }
    GlobalSetting GetGlobalSetting() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_setting;
    }
    void SendViolationRecordToServer(const ViolationRecord &record) override
    {
        ViolationRecord stored = record;
        {
            QMutexLocker lock(&m_mutex);
            // The count is kept per room and member, so a member's fourth record in room A carries
            // violation_times 4. This mirrors the count the server sends back.
            stored.violation_times = ++m_counts[record.room_id + QLatin1Char('/') + record.wxid];
            m_records.append(stored);
        }
        // The answer is queued after the mutex is released. It is delivered only when the event
        // loop runs.
        if (answerRecords)
            QMetaObject::invokeMethod(this, [this, stored] { answer(stored); }, Qt::QueuedConnection);
    }
    void BatchKickOneRoom(const QMap<QString, QStringList> &rooms, bool success, int count, int reasonCode,
                          bool) override
    {
        QMutexLocker lock(&m_mutex);
        m_kicks.append(BatchKick{rooms, success, count, reasonCode});
    }

    // Answers reach the room a record names, as the manager's do (GUI thread).
    void addRoom(CAdvanceChatRoom *room) { m_rooms.insert(room->RoomId(), room); }
    void answer(const ViolationRecord &stored)
    {
        // Answers for rooms that were never added are dropped.
        if (CAdvanceChatRoom *room = m_rooms.value(stored.room_id))
            room->CheckWarnAndKick(stored);
    }

    void setPlan(const CPlanViolationCfg &plan)
    {
        QMutexLocker lock(&m_mutex);
        m_plan = plan;
    }
    void setSetting(const GlobalSetting &setting)
    {
        QMutexLocker lock(&m_mutex);
        m_setting = setting;
    }
    QList<ViolationRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    QList<BatchKick> kicks() const
    {
        QMutexLocker lock(&m_mutex);
        return m_kicks;
    }

private:
    // Mutable so the const accessors can lock. It guards every member except m_rooms.
    mutable QMutex m_mutex;
    CPlanViolationCfg m_plan;
    GlobalSetting m_setting = globalSetting();
    QList<ViolationRecord> m_records;
    QHash<QString, int> m_counts;
    QList<BatchKick> m_kicks;
    QHash<QString, CAdvanceChatRoom *> m_rooms; // GUI thread only; not owned
};

} // namespace AnalysisFixture

#pragma once

// The manager against the simulated host and the real server in-process. The account owns
// rooms One and Two, manages room Three and is a plain member of room Four.
#include "advance/advancechatroommgr_p.h"
#include "model/modelmetatypes.h"
#include "testscenario.h"

#include "../http/httpfixture.h"
#include "../http/httpwait.h"

#include "db/removemembercfgdb.h"
#include "host/sim/actionjournal.h"
#include "host/httpmgr.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"
#include "http/roomremovememberhttpmgr.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <functional>

namespace MgrFixture {

inline const QString kRoom1 = QStringLiteral("30001@chatroom");
inline const QString kRoom2 = QStringLiteral("30002@chatroom");
inline const QString kRoom3 = QStringLiteral("30003@chatroom");
inline const QString kRoom4 = QStringLiteral("30004@chatroom");
inline const QString kAdmin = QStringLiteral("wxid_admin");

inline QJsonObject world()
{
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "rooms": [
        {"id": "30001@chatroom", "name": "Room One", "owner": "wxid_admin",
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_u2", "nickname": "U2"},
           {"wxid": "wxid_u3", "nickname": "U3"},
           {"wxid": "wxid_u4", "nickname": "U4"},
           {"wxid": "wxid_bad", "nickname": "Bad"},
           {"wxid": "wxid_good", "nickname": "Good"}]},
        {"id": "30002@chatroom", "name": "Room Two", "owner": "wxid_admin",
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_u2", "nickname": "U2"},
           {"wxid": "wxid_u3", "nickname": "U3"},
           {"wxid": "wxid_bad", "nickname": "Bad"}]},
        {"id": "30003@chatroom", "name": "Room Three", "owner": "wxid_other", "managers": ["wxid_admin"],
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_u2", "nickname": "U2"},
           {"wxid": "wxid_u3", "nickname": "U3"}]},
        {"id": "30004@chatroom", "name": "Room Four", "owner": "wxid_other",
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_u1", "nickname": "U1"},
           {"wxid": "wxid_bad", "nickname": "Bad"}]}
      ],
      "blacklist": ["wxid_bad"],
      "whitelist": ["wxid_good"]
    })";
    return QJsonDocument::fromJson(json).object();
}

inline CAdvanceChatRoomMgr *mgr()
{
    return CAdvanceChatRoomMgr::Instance();
}

// The manager's inside: enforcers, pools, the removal timer.
inline CAdvanceChatRoomMgrProbe probe()
{
    return CAdvanceChatRoomMgrProbe(mgr());
}

inline RoomRemoveMemberHttpMgr *http()
{
    return RoomRemoveMemberHttpMgr::Instance();
}

inline CActionJournal *journal()
{
    return CSimAccess::Journal();
}

inline CSimPlatform *platform()
{
    return CSimAccess::Platform();
}

// Texts of the journal entries of one operation, in order.
inline QStringList journalTexts(const QString &op, const QString &key = QStringLiteral("text"))
{
    QStringList texts;
    const QList<QJsonObject> entries = journal()->entries(op);
    for (const QJsonObject &entry : entries) {
        const QJsonValue value = entry.value(key);
        texts << (value.isArray() ? value.toVariant().toStringList().join(QLatin1Char(',')) : value.toVariant().toString());
    }
    return texts;
}

inline QStringList tips()
{
    return journalTexts(QStringLiteral("ShowTipMsg"));
}

// Until every request has been answered and the analyses have run, and their requests too.
inline bool settle(int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    do {
        if (!probe().WaitForAnalyses(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        QCoreApplication::processEvents();
        if (!HttpWait::Idle(http(), int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        QCoreApplication::processEvents();
    } while (http()->PendingTaskCount() > 0 && !deadline.hasExpired());
    return http()->PendingTaskCount() == 0;
}

inline bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// A room message as the platform delivers it; type 0 when it refused it.
template <typename Input> QKaRecvMsg receive(Input &&input)
{
    QSignalSpy spy(platform(), &CSimPlatform::sgnRecvMsg);
    if (!input(platform()) || spy.isEmpty())
        return QKaRecvMsg();
    return spy.first().first().value<QKaRecvMsg>();
}

inline QKaRecvMsg text(const QString &room, const QString &from, const QString &content)
{
    return receive([&](CSimPlatform *p) { return p->receiveText(room, from, content); });
}

// Punishment mode `mode` open with the keywords (one per line) and the notices.
inline PunishmentCfg keywordPunishment(const QString &keywords, const QString &warning = QString(),
                                       const QString &kickwords = QString(), int warningTime = 3)
{
    PunishmentCfg cfg;
    cfg.open = true;
    cfg.keyword_open = !keywords.isEmpty();
    cfg.keywords = keywords;
    cfg.warning = warning;
    cfg.kickwords = kickwords;
    cfg.warning_time = warningTime;
    return cfg;
}

// The server with the account logged in to the manager's world.
class CMgrEnv
{
public:
    bool SetUp(QString *error)
    {
        RegisterModelMetaTypes();
        if (!m_server.SetUp(error))
            return false;
        return Reset(error);
    }

    // Fresh manager state, world, journal and server plans.
    bool Reset(QString *error = nullptr)
    {
        settle();
        mgr()->Clear();
        probe().SetRemovalInterval(60 * 60 * 1000); // ticks driven by the tests unless they shorten it
        mgr()->Start();
        // Drop what an earlier test left queued.
        while (!probe().RemovalQueue().isEmpty())
            mgr()->OnDealDelRoomTimeOut();
        if (!DeleteServerPlans())
            return false;
        return TestScenario::LoadWorld(world(), error);
    }

    // Every plan of the account on the server is deleted.
    bool DeleteServerPlans()
    {
        QList<CPlanViolationCfg> plans;
        int code = -1;
        http()->GetPlanList([&](int c, const QList<CPlanViolationCfg> &list, const QString &) {
            code = c;
            plans = list;
        });
        if (!HttpWait::Idle(http()) || code != 0)
            return false;
        for (const CPlanViolationCfg &plan : qAsConst(plans))
            http()->DeletePlan(plan.GetPlanId(), [](int, int, const QString &) {});
        return HttpWait::Idle(http());
    }

    // Requests fail in transport until Mend.
    bool Break()
    {
        const AccountCredentials &c = m_server.Credentials();
        return CHttpMgr::SetServerSettings(QStringLiteral("http://127.0.0.1:1"), c.token, c.key);
    }
    bool Mend()
    {
        const AccountCredentials &c = m_server.Credentials();
        return CHttpMgr::SetServerSettings(m_server.BaseUrl(), c.token, c.key);
    }

    QJsonArray Violations()
    {
        QJsonArray records;
        QString error;
        m_server.Server().Violations(kAdmin, &records, &error);
        return records;
    }

    HttpFixture::CServerEnv &Server() { return m_server; }

private:
    HttpFixture::CServerEnv m_server;
};

// Creates a plan through the manager: the plan, its rooms, its punishments and rule.
inline bool addPlan(const QString &name, const QStringList &rooms,
                    const PunishmentMap &punishments = PunishmentMap(),
                    const ViolationRuleCfg &rule = ViolationRuleCfg())
{
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    QSignalSpy roomsSet(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed);
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    mgr()->InsertPlan(name);
    if (!settle() || added.count() != 1)
        return false;
    mgr()->SetRoomListToPlanByPlanName(name, rooms, true);
    if (!settle() || roomsSet.count() != 1)
        return false;
    mgr()->SaveViolationRuleCfgByPlanName(name, punishments, rule);
    return settle() && saved.count() == 1;
}

// Saves the plan's punishments and rule again, with the options.
inline bool saveOptions(const QString &name, const PunishmentMap &punishments, const ViolationRuleCfg &rule,
                        const PlanOptions &options)
{
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    mgr()->SaveViolationRuleCfgByPlanName(name, punishments, rule, &options);
    return settle() && saved.count() == 1;
}

} // namespace MgrFixture

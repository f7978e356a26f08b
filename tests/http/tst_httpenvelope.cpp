// Reply envelopes, transport failures and the requests' wire forms, against canned replies
// from a small local server.
#include "model/modelmetatypes.h"
#include "model/planjson.h"
#include "cannedserver.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/serversettings.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"
#include "httpfixture.h"
#include "httpwait.h"
#include "http/roomremovememberhttpmgr.h"
#include "server/servercrypto.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace HttpFixture;

namespace {

// For a body that is not JSON, or a plain reply carrying a "code", these tasks hand -1 to their
// handler. When the sealed data is empty or cannot be opened, they hand a per-task text.
const QStringList kSchemeA = {"GetPlanList", "ModifyPlan", "DeletePlan", "DeleteRoomFromPlan",
                              "GetViolationRecordList", "GetViolationRecordDetail"};
// These tasks pass a plain reply's code through to their handler. They get an empty message for an
// unreadable body, an unopenable seal or a transport failure.
const QStringList kSchemeB = {"GetConfigInfo", "PutConfigInfo", "AddPlan", "AddViolationRecord",
                              "PostBatchKickRoom", "PostRelationPunish"};

// This is the expected message when a reply's sealed data is empty or under the wrong key. value()
// gives an empty string for scheme B tasks, which is what their rows expect.
QString EmptyText(const QString &task)
{
    static const QHash<QString, QString> texts = {
        {"GetPlanList", QStringLiteral("自动踢人：获取计划列表时应答数据为空")},
        {"ModifyPlan", QStringLiteral("自动踢人：修改计划时应答数据为空")},
        {"DeletePlan", QStringLiteral("自动踢人：删除计划时应答数据为空")},
        {"DeleteRoomFromPlan", QStringLiteral("自动踢人：删除计划下的群时应答数据为空")},
        {"GetViolationRecordList", QStringLiteral("自动踢人：获取违规列表时应答数据为空")},
        {"GetViolationRecordDetail", QStringLiteral("自动踢人：获取违规详情时应答数据为空")},
    };
    return texts.value(task);
}

// This is the expected message for an HTTP error status and for every transport failure. It is
// empty for ModifyPlan and for all scheme B tasks, and a fixed text for the other five scheme A
// tasks.
QString TransportText(const QString &task)
{
    if (task == QLatin1String("ModifyPlan") || kSchemeB.contains(task))
        return QString();
    return QStringLiteral("访问出错");
}

// Scheme B tasks that hand no message to their handler.
bool TakesNoMessage(const QString &task)
{
    // The rows for these two tasks expect an empty message, even for codes 105, 401 and a sealed
    // server error.
    return task == QLatin1String("GetConfigInfo") || task == QLatin1String("PostRelationPunish");
}

QByteArray Compact(const QJsonObject &obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

// Captures what a single reply handler left behind. code starts at -2 so that a handler that never
// ran stays distinct from the -1 failure code. calls exposes handlers that run twice or not at
// all.
struct Outcome
{
    int calls = 0;
    int code = -2;
    QString message;
    QVariant payload;
};

} // namespace

// Every test talks to one CCannedServer through the RoomRemoveMemberHttpMgr singleton. Each test
// sets the canned reply, sends requests, then checks the handler arguments and the requests the
// server recorded.
class TestHttpEnvelope : public QObject
{
    Q_OBJECT

private:
    // Instance() serves a fresh object after Release(), which
    // clearDropsPendingRequestsWithoutCallingThem relies on.
    RoomRemoveMemberHttpMgr *mgr() { return RoomRemoveMemberHttpMgr::Instance(); }

    QByteArray Sealed(const QJsonObject &data, const QByteArray &key = QByteArray())
    {
        // The canned body is {"encdata": sealed text}. The default key is the one handed to the
        // client in initTestCase, so passing any other key yields a reply the client cannot open.
        return Compact({{"encdata", QString::fromLatin1(CServerCrypto::Seal(key.isEmpty() ? m_key : key, Compact(data)))}});
    }

    // Sends the named request with fixed arguments; the handler fills *out.
    void Send(const QString &task, Outcome *out)
    {
        // payload defaults to an empty QVariant, so handlers without a payload call done with two
        // arguments. Each call overwrites the last values and bumps the count.
        auto done = [out](int code, const QString &message, const QVariant &payload = QVariant()) {
            ++out->calls;
            out->code = code;
            out->message = message;
            out->payload = payload;
        };
        if (task == "GetConfigInfo") {
            // GetConfigInfo's handler has no message argument, so the recorded message is always
            // empty for this task.
            mgr()->GetConfigInfo([done](int code, const GlobalSetting &s) { done(code, QString(), QVariant::fromValue(s)); });
        } else if (task == "PutConfigInfo") {
            mgr()->PutConfigInfo(GlobalSetting(), [done](int code, const QString &m) { done(code, m); });
        } else if (task == "GetPlanList") {
            mgr()->GetPlanList([done](int code, const QList<CPlanViolationCfg> &plans, const QString &m) {
                done(code, m, QVariant::fromValue(plans));
            });
        } else if (task == "AddPlan") {
            CPlanViolationCfg plan;
            plan.SetPlanName(QStringLiteral("p"));
            // The negative id marks the plan that was sent. payloadOfFailures uses it to tell the
            // sent id apart from an id read out of a reply.
            plan.SetPlanId(-5);
            mgr()->AddPlan(plan, [done](int code, const CPlanViolationCfg &p, const QString &m) {
                done(code, m, p.GetPlanId());
            });
        } else if (task == "ModifyPlan") {
            // ModifyPlan takes ready-made JSON text; bodies() expects it on the wire unchanged,
            // and the handler's body string becomes the payload.
            mgr()->ModifyPlan(QStringLiteral("{\"id\":7,\"name\":\"n\"}"),
                              [done](int code, const QString &body, const QString &m) { done(code, m, body); });
        } else if (task == "DeletePlan") {
            mgr()->DeletePlan(7, [done](int code, int id, const QString &m) { done(code, m, id); });
        } else if (task == "DeleteRoomFromPlan") {
            mgr()->DeleteRoomFromPlan(kRoomA, QStringLiteral("7"), [done](int code, const QString &m) { done(code, m); });
        } else if (task == "GetViolationRecordList") {
            // With only the plan id set and the rest empty or zero, queries() expects plan_id as
            // the sole query item.
            mgr()->GetViolationRecordList(QStringLiteral("7"), QString(), QString(), 0, 0, QString(), 0, 0,
                                          [done](int code, const QList<ViolationRecord> &r, int, int, const QString &m) {
                                              done(code, m, QVariant::fromValue(r));
                                          });
        } else if (task == "GetViolationRecordDetail") {
            mgr()->GetViolationRecordDetail(QStringLiteral("7"), kRoomA, QStringLiteral("wxid_u1"),
                                            [done](int code, const QList<ViolationRecord> &r, const QString &m) {
                                                done(code, m, QVariant::fromValue(r));
                                            });
        } else if (task == "AddViolationRecord") {
            ViolationRecord r;
            r.plan_id = 7;
            r.plan_name = QStringLiteral("p");
            r.room_id = kRoomA;
            r.wxid = QStringLiteral("wxid_u1");
            mgr()->AddViolationRecord(r, [done](int code, const ViolationRecord &rec, const QString &m) {
                done(code, m, QVariant::fromValue(rec));
            });
        } else if (task == "PostBatchKickRoom") {
            mgr()->PostBatchKickRoom({{kRoomA, {QStringLiteral("wxid_u1")}}}, true, 0, 10, false,
                                     [done](int code, const QString &m, const RoomMemberMap &) { done(code, m); });
        } else if (task == "PostRelationPunish") {
            mgr()->PostRelationPunish(QStringLiteral("7"), kRoomA, QStringLiteral("wxid_u1"),
                                      {{QStringLiteral("wxid_u2"), QStringLiteral("U2")}}, true, 1,
                                      [done](int code, const QString &m, const MemberNameMap &) { done(code, m); });
        } else {
            // QFAIL only returns from Send. The caller goes on with an Outcome that was never
            // touched, so its checks fail as well.
            QFAIL(qPrintable("unknown task " + task));
        }
    }

    // Idle's result is ignored here. A request that never finishes shows up as calls == 0, because
    // Idle dropped it without calling its handler.
    Outcome Exchange(const QString &task)
    {
        Outcome out;
        Send(task, &out);
        HttpWait::Idle(mgr());
        return out;
    }

    // If the last body is not a JSON object, this gives an empty object, so comparisons fail
    // instead of crashing.
    QJsonObject LastBody() const { return QJsonDocument::fromJson(m_canned.LastRequest().body).object(); }

    QTemporaryDir m_dir;
    CCannedServer m_canned;
    // The 32 random bytes handed to the client as hex, and the default sealing key for Sealed.
    QByteArray m_key;

private slots:
    void initTestCase()
    {
        // Registering the metatypes lets QVariant payloads carry plan lists, record lists and
        // GlobalSetting for value<>() in the tests.
        RegisterModelMetaTypes();
        QVERIFY(m_dir.isValid());
        // The data root must be set before loadWorld and SetServerSettings, which store host data
        // under it.
        CHostStorage::setDataRoot(m_dir.path());
        QString error;
        QVERIFY2(CSimAccess::Platform()->loadWorld(World(), &error), qPrintable(error));
        QVERIFY(m_canned.Listen());
        // A new key each run; the fixed token "t0ken" is what requestsCarryTokenAndJson expects in
        // the Authorization header.
        m_key = CServerCrypto::RandomBytes(32);
        QVERIFY2(CHttpMgr::SetServerSettings(QStringLiteral("http://127.0.0.1:%1/").arg(m_canned.Port()),
                                             QStringLiteral("t0ken"), QString::fromLatin1(m_key.toHex()), &error),
                 qPrintable(error));
    }

    void init()
    {
        // Runs before every test function and every data row. The server answers again, the
        // trickle mode is off, the conditional reply is cleared (empty match text) and the
        // recorded requests are emptied.
        m_canned.SetSilent(false);
        m_canned.SetTrickle(false);
        m_canned.SetReplyWhen(QByteArray(), 200, QByteArray());
        m_canned.ClearRequests();
        // This puts the timeout back after tests that set it to 300, 200 or 5000.
        mgr()->SetTimeout(0);
    }

    void cleanupTestCase() { RoomRemoveMemberHttpMgr::Release(); }

    void envelope_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        // This is a well-formed sealed success reply under a key of 32 'k' bytes rather than
        // m_key. The client cannot open it, so the row expects the empty-data outcome, not
        // success.
        const QByteArray forged = Sealed({{"errcode", 0}}, QByteArray(32, 'k'));
        // Nine rows for each of the 12 tasks: 108 rows in all.
        for (const QString &task : kSchemeA + kSchemeB) {
            const bool a = kSchemeA.contains(task);
            const bool quiet = TakesNoMessage(task);
            // Prefixing the task keeps every row name unique across the tasks.
            const auto row = [&task](const char *name) -> QTestData & { return QTest::newRow(qPrintable(task + ": " + name)); };
            row("body not JSON") << task << 200 << QByteArray("<html>busy</html>") << -1
                                 << (a ? QStringLiteral("服务异常！") : QString());
            // A plain, unsealed code makes scheme A report -1, while scheme B passes the code
            // through. Unless the task is quiet, the message is the reply's msg with a fixed
            // suffix that depends on the code; for example, msg "x" with code 105 gives "x" plus
            // the suffix.
            row("plain code 105") << task << 200 << Compact({{"code", 105}, {"msg", "x"}}) << (a ? -1 : 105)
                                  << (quiet ? QString() : QStringLiteral("x(请检查电脑时间)"));
            row("plain code 401") << task << 200 << Compact({{"code", 401}, {"msg", "登录过期"}}) << (a ? -1 : 401)
                                  << (quiet ? QString() : QStringLiteral("登录过期token失效"));
            // A plain reply with code 0 is not treated as success: every task gets -1 and an empty
            // message, and the msg text is dropped.
            row("plain code 0") << task << 200 << Compact({{"code", 0}, {"msg", "ignored"}}) << -1 << QString();
            row("empty encdata") << task << 200 << Compact({{"encdata", ""}}) << -1 << EmptyText(task);
            row("encdata under another key") << task << 200 << forged << -1 << EmptyText(task);
            // With status 500, the JSON body is not used: every task gets -1 and its transport
            // message.
            row("HTTP error") << task << 500 << Compact({{"code", 500}, {"msg", "boom"}}) << -1 << TransportText(task);
            // The empty body tells envelope() to seal {"errcode":7,"message":"m"}. The code passes
            // through, and "m" reaches each handler that takes a message.
            row("server error code") << task << 200 << QByteArray() << 7 << (quiet ? QString() : QStringLiteral("m"));
            row("success") << task << 200 << QByteArray() << 0 << QString();
        }
    }

    void envelope()
    {
        QFETCH(QString, task);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (body.isEmpty()) // sealed data object with that code
            body = Sealed({{"errcode", code}, {"message", code == 0 ? QString() : QStringLiteral("m")}});
        m_canned.SetReply(status, body);

        const Outcome out = Exchange(task);
        QCOMPARE(out.calls, 1);
        QCOMPARE(out.code, code);
        QCOMPARE(out.message, message);
        // Exactly one request per exchange: none of these replies, failures included, causes a
        // second request.
        QCOMPARE(m_canned.Requests().size(), 1);
    }

    // Scheme A hands the payload only when there was a data object.
    void payloadOfFailures()
    {
        // A 500 with an empty body carries no data object. ModifyPlan's body payload comes back
        // empty and DeletePlan's id comes back as 0, not the 7 that was sent.
        m_canned.SetReply(500, QByteArray());
        QCOMPARE(Exchange("ModifyPlan").payload.toString(), QString());
        QCOMPARE(Exchange("DeletePlan").payload.toInt(), 0);
        // A sealed failure code comes with a data object, so the handlers get back the sent
        // ModifyPlan text and id 7.
        m_canned.SetReply(200, Sealed({{"errcode", 404}, {"message", "no"}}));
        QCOMPARE(Exchange("ModifyPlan").payload.toString(), QStringLiteral("{\"id\":7,\"name\":\"n\"}"));
        QCOMPARE(Exchange("DeletePlan").payload.toInt(), 7);
        // A failed add keeps the plan's id when nothing came back, and takes 0 from a data object without "id".
        QCOMPARE(Exchange("AddPlan").payload.toInt(), 0);
        // A 500 reply has no data object, so AddPlan hands back the -5 of the plan it sent.
        m_canned.SetReply(500, QByteArray());
        QCOMPARE(Exchange("AddPlan").payload.toInt(), -5);
    }

    // Every request reaches its handler once, whatever the transport does.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server never answers") << "silent";
        QTest::newRow("reply never ends") << "trickle";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("no server settings") << "unset";
    }

    void transportFailures()
    {
        QFETCH(QString, failure);
        // Settings are stored per logged-in user. They are saved here and written back after the
        // wait, because "refused" overwrites them and "unset" removes them.
        const QString wxid = QKaBasic::LoginUserID();
        const CServerSettings saved = CServerSettings::Load(wxid);
        QString error;
        if (failure == "silent" || failure == "trickle") {
            // Silent: the server takes the request and never answers. Trickle: the reply never
            // ends. The 300 ms timeout is what ends the requests in both cases.
            m_canned.SetSilent(failure == "silent");
            m_canned.SetTrickle(failure == "trickle");
            mgr()->SetTimeout(300);
        } else if (failure == "refused") {
            // A listener is opened on a free port and closed at once, so connecting to that port
            // is expected to be refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            QVERIFY(CHttpMgr::SetServerSettings(QStringLiteral("http://127.0.0.1:%1").arg(port), "t0ken",
                                                QString::fromLatin1(m_key.toHex()), &error));
        } else {
            // With no settings at all, the requests must still reach their handlers with a
            // failure, not vanish.
            QVERIFY(CServerSettings::Remove(wxid));
            QVERIFY(!CHttpMgr::HasServerSettings());
        }

        const QStringList tasks = kSchemeA + kSchemeB;
        QVector<Outcome> outcomes(tasks.size());
        for (int i = 0; i < tasks.size(); ++i)
            Send(tasks[i], &outcomes[i]);
        // All 12 requests count as pending before any answer arrives, including when there are no
        // settings to send with.
        QCOMPARE(mgr()->PendingTaskCount(), tasks.size());
        const bool idle = HttpWait::Idle(mgr());
        // Restored before QVERIFY(idle), which returns from the test on failure and would
        // otherwise leave the settings changed for later tests.
        QVERIFY(CServerSettings::Save(wxid, saved, &error));
        QVERIFY(idle);
        for (int i = 0; i < tasks.size(); ++i) {
            QCOMPARE(outcomes[i].calls, 1);
            // Every kind of transport failure gives -1, with the same per-task message as an HTTP
            // error.
            QCOMPARE(outcomes[i].code, -1);
            QCOMPARE(outcomes[i].message, TransportText(tasks[i]));
        }
    }

    void clearDropsPendingRequestsWithoutCallingThem()
    {
        m_canned.SetSilent(true);
        mgr()->SetTimeout(200);
        Outcome a, b;
        Send("GetPlanList", &a);
        Send("AddPlan", &b);
        // Waiting until both requests reach the server means Clear drops transfers already in
        // progress, not only queued ones.
        QTRY_COMPARE(m_canned.Requests().size(), 2);
        mgr()->Clear();
        QCOMPARE(mgr()->PendingTaskCount(), 0);
        // The count across all managers drops to zero as well.
        QCOMPARE(CHttpMgr::PendingTaskCountAll(), 0);
        // Past the point where the transfer timeout and the guard would have fired.
        QTest::qWait(600);
        // Clear drops the handlers without calling them, even after the timeout would have run
        // out.
        QCOMPARE(a.calls, 0);
        QCOMPARE(b.calls, 0);

        // Released with a request in flight: a new instance serves the next request.
        Outcome c;
        Send("GetPlanList", &c);
        RoomRemoveMemberHttpMgr::Release();
        // Delivering DeferredDelete destroys the released instance before the next Exchange gets a
        // new one from Instance().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_canned.SetSilent(false);
        m_canned.SetReply(200, Sealed({{"errcode", 0}, {"data", QJsonArray()}}));
        Outcome d = Exchange("GetPlanList");
        // c's handler left with the released instance and never ran; d went through the new
        // instance and succeeded.
        QCOMPARE(c.calls, 0);
        QCOMPARE(d.calls, 1);
        QCOMPARE(d.code, 0);
    }

    void requestsCarryTokenAndJson()
    {
        m_canned.SetReply(200, Sealed({{"errcode", 0}}));
        Exchange("AddPlan");
        const CCannedServer::Request post = m_canned.LastRequest();
        QCOMPARE(post.method, QByteArray("POST"));
        // Path() leaves out the query, while target in the GET check below is the whole request
        // target.
        QCOMPARE(post.Path(), QByteArray("/member-remove/addPlan"));
        QCOMPARE(post.headers.value("authorization"), QByteArray("Bearer t0ken"));
        QVERIFY(post.headers.value("content-type").startsWith("application/json"));
        Exchange("GetPlanList");
        QCOMPARE(m_canned.LastRequest().method, QByteArray("GET"));
        QCOMPARE(m_canned.LastRequest().target, QByteArray("/member-remove/plans"));
    }

    void queries_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("config") << "GetConfigInfo" << QByteArray("/config/get?config_name=room_member_remove");
        QTest::newRow("delete plan") << "DeletePlan" << QByteArray("/member-remove/delPlan?id=7");
        QTest::newRow("list without filters") << "GetViolationRecordList"
                                              << QByteArray("/member-remove/violationRecord?plan_id=7");
        QTest::newRow("detail") << "GetViolationRecordDetail"
                                << QByteArray("/member-remove/violationDetail?plan_id=7&room_id=10001@chatroom"
                                              "&violation_wxid=wxid_u1");
    }

    void queries()
    {
        QFETCH(QString, task);
        QFETCH(QByteArray, target);
        m_canned.SetReply(200, Sealed({{"errcode", 0}}));
        Exchange(task);
        // The target is percent-decoded before comparing, so the '@' in the room id is checked as
        // plain text.
        QCOMPARE(QUrl::fromPercentEncoding(m_canned.LastRequest().target).toUtf8(), target);
    }

    void listQueryKeepsItsOrder()
    {
        m_canned.SetReply(200, Sealed({{"errcode", 0}}));
        // The query does not follow the argument order: status and violation_reason come before
        // kw, and page and pagesize come last. The keyword's space and non-ASCII text are compared
        // after decoding.
        mgr()->GetRelationPunishList("p", "9", "r", "w", 2, 20, QStringLiteral("关键 词"), 1, 3,
                                     [](int, const QList<ViolationRecord> &, int, int, const QString &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(QUrl::fromPercentEncoding(m_canned.LastRequest().Query()),
                 QStringLiteral("parent_wxid=p&plan_id=9&room_id=r&wxid=w&status=1&violation_reason=3"
                                "&kw=关键 词&page=2&pagesize=20"));
    }

    void listSearchTypeFollowsTheKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("searchType");
        QTest::addColumn<QString>("query");
        // kw_type is added only when there is a keyword, and only for the id and name search
        // types. With an empty keyword, both kw and kw_type are left out, whatever the search
        // type.
        QTest::newRow("in ids") << "ab" << int(ViolationRecord::SearchById) << "plan_id=9&kw=ab&kw_type=16&page=1";
        QTest::newRow("in names") << "ab" << int(ViolationRecord::SearchByName) << "plan_id=9&kw=ab&kw_type=32&page=1";
        QTest::newRow("anywhere") << "ab" << int(ViolationRecord::SearchAny) << "plan_id=9&kw=ab&page=1";
        QTest::newRow("no keyword") << "" << int(ViolationRecord::SearchById) << "plan_id=9&page=1";
    }

    void listSearchTypeFollowsTheKeyword()
    {
        QFETCH(QString, keyword);
        QFETCH(int, searchType);
        QFETCH(QString, query);
        m_canned.SetReply(200, Sealed({{"errcode", 0}}));
        CGetViolationRecordList::Query list;
        list.planId = QStringLiteral("9");
        list.page = 1;
        list.keyword = keyword;
        list.searchType = searchType;
        mgr()->GetViolationRecordList(list, [](int, const QList<ViolationRecord> &, int, int, const QString &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(QUrl::fromPercentEncoding(m_canned.LastRequest().Query()), query);
    }

    void bodies()
    {
        m_canned.SetReply(200, Sealed({{"errcode", 0}}));

        GlobalSetting off;
        off.url_white = QStringLiteral("u");
        mgr()->PutConfigInfo(off, [](int, const QString &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        // The expected bytes list keys in QJsonObject's sorted order, uppercase before lowercase.
        // Every field other than url_white goes out as an empty string or 0.
        QCOMPARE(m_canned.LastRequest().body,
                 QByteArray("{\"config_name\":\"room_member_remove\",\"config_value\":{\"AutoAddPlanID\":\"\","
                            "\"app_white\":\"\",\"is_insert_black\":0,\"publicwxid_list\":\"\",\"url_white\":\"u\"}}"));

        Exchange("DeleteRoomFromPlan");
        // The plan id goes as the string "7", exactly as it was passed in.
        QCOMPARE(m_canned.LastRequest().body, QByteArray("{\"id\":\"7\",\"room_id\":\"10001@chatroom\"}"));

        Exchange("ModifyPlan");
        QCOMPARE(m_canned.LastRequest().body, QByteArray("{\"id\":7,\"name\":\"n\"}"));

        CPlanViolationCfg plan;
        plan.SetPlanName(QStringLiteral("新计划"));
        plan.SetRoomList({kRoomA, kRoomB});
        mgr()->AddPlan(plan, [](int, const CPlanViolationCfg &, const QString &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        // The plan has no id set, and the body for a new plan carries no "id" key at all.
        QCOMPARE(LastBody(), PlanJson::AddPlanJson(plan));
        QVERIFY(!LastBody().contains("id"));

        // Room B is given first, yet room A comes first in the expected body. Inviter fields come
        // from the loaded world per room, so wxid_u1 carries the admin in A and wxid_u5 in B.
        // wxid_u4 has no inviter and goes with its wxid only.
        mgr()->PostBatchKickRoom({{kRoomB, {"wxid_u1"}}, {kRoomA, {"wxid_u1", "wxid_u4"}}}, false, 3, 10, false,
                                 [](int, const QString &, const RoomMemberMap &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        const auto inviter = [](const char *wxid, const char *nick, const char *head) {
            return QJsonObject{{"invite_wxid", wxid}, {"invite_nickname", nick}, {"invite_headimgurl", head}};
        };
        // This merges more's keys into a copy of obj, so the expected member objects can be built
        // from shared pieces.
        const auto with = [](QJsonObject obj, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                obj.insert(it.key(), it.value());
            return obj;
        };
        const QJsonObject kick{
            {"room_ids",
             QJsonArray{QJsonObject{{"room_id", kRoomA},
                                    {"kick_status", 2},
                                    {"violation_times", 3},
                                    {"violation_wxids",
                                     QJsonArray{with({{"wxid", "wxid_u1"}},
                                                     inviter("wxid_admin", "Admin", "http://img.example/admin.png")),
                                                QJsonObject{{"wxid", "wxid_u4"}}}}},
                        QJsonObject{{"room_id", kRoomB},
                                    {"kick_status", 2},
                                    {"violation_times", 3},
                                    {"violation_wxids",
                                     QJsonArray{with({{"wxid", "wxid_u1"}},
                                                     inviter("wxid_u5", "U5", "http://img.example/u5.png"))}}}}},
            {"violation_reason", 10}};
        QCOMPARE(LastBody(), kick);

        // wxid_u2's inviter, wxid_u1, is a room A member, so its room A nickname and head go
        // along. wxid_u3's inviter, wxid_gone, is in no room, so nickname and head go as empty
        // strings.
        mgr()->PostRelationPunish("7", kRoomA, "wxid_u1", {{"wxid_u2", "U2"}, {"wxid_u3", "U3"}}, false, 1,
                                  [](int, const QString &, const MemberNameMap &) {});
        QVERIFY(HttpWait::Idle(mgr()));
        const QJsonObject relation{
            {"violation_sub_wxids",
             QJsonArray{with({{"wxid", "wxid_u2"}, {"nickname", "U2"}}, inviter("wxid_u1", "U1", "http://img.example/u1.png")),
                        with({{"wxid", "wxid_u3"}, {"nickname", "U3"}}, inviter("wxid_gone", "", ""))}},
            {"room_id", kRoomA},
            {"plan_id", "7"},
            {"violation_wxid", "wxid_u1"},
            {"is_kick", 1},
            {"kick_status", 2}};
        QCOMPARE(LastBody(), relation);
    }

    void violationBody_data()
    {
        QTest::addColumn<QString>("wxid");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("kickStatus");
        QTest::addColumn<QByteArray>("expected");
        // Row one: this reason text goes as code 4 with the inviter's fields, and kick_status 1
        // adds no key. Row two: an unknown reason text goes as 0, wxid_u4 adds no inviter keys,
        // and kick_status 2 is sent. plan_name never reaches the body.
        QTest::newRow("inviter, counted, removal not failed")
            << "wxid_u2" << QStringLiteral("因【发名片】被移出群聊") << 1
            << QByteArray("{\"invite_headimgurl\":\"http://img.example/u1.png\",\"invite_nickname\":\"U1\","
                          "\"invite_wxid\":\"wxid_u1\",\"is_count_violation_times\":1,\"is_kick\":1,\"nickname\":\"N\","
                          "\"plan_id\":7,\"room_id\":\"10001@chatroom\",\"violation_reason\":4,"
                          "\"violation_wxid\":\"wxid_u2\"}");
        QTest::newRow("no inviter, unknown reason, failed removal")
            << "wxid_u4" << QStringLiteral("别的原因") << 2
            << QByteArray("{\"is_count_violation_times\":1,\"is_kick\":1,\"kick_status\":2,\"nickname\":\"N\","
                          "\"plan_id\":7,\"room_id\":\"10001@chatroom\",\"violation_reason\":0,"
                          "\"violation_wxid\":\"wxid_u4\"}");
    }

    void violationBody()
    {
        QFETCH(QString, wxid);
        QFETCH(QString, reason);
        QFETCH(int, kickStatus);
        QFETCH(QByteArray, expected);
        // The reply gives the id as the text "9". The handler's record must come back with
        // record_id 9 and violation_times 4.
        m_canned.SetReply(200, Sealed({{"errcode", 0}, {"id", "9"}, {"current_violation_times", 4}}));
        ViolationRecord r;
        r.plan_id = 7;
        r.plan_name = QStringLiteral("p");
        r.room_id = kRoomA;
        r.wxid = wxid;
        r.nick_name = QStringLiteral("N");
        r.violation_reason = reason;
        r.is_kick = 1;
        r.kick_status = kickStatus;
        r.is_count_violation_times = true;
        ViolationRecord back;
        mgr()->AddViolationRecord(r, [&back](int, const ViolationRecord &rec, const QString &) { back = rec; });
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(m_canned.LastRequest().body, expected);
        QCOMPARE(back.record_id, 9);
        QCOMPARE(back.violation_times, 4);
    }

    // A server that predates a reason code refuses it as bad input: the record goes again under
    // code 0, with the same body otherwise, and the handler hears only the last answer.
    void refusedReasonIsSentAgain_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("refusedCode");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QList<int>>("sentCodes");
        QTest::addColumn<int>("code");
        const QString file = QStringLiteral("因【发文件】被移出群聊");
        // In these rows, the file reason goes as 15. A 400 refusal makes it go once more as 0,
        // while a 404 is not resent and its code reaches the handler. The link reason, 6, is not
        // resent after a 400.
        QTest::newRow("file refused") << file << 15 << 400 << QList<int>{15, 0} << 0;
        QTest::newRow("file accepted") << file << -1 << 0 << QList<int>{15} << 0;
        QTest::newRow("file, other failure") << file << 15 << 404 << QList<int>{15} << 404;
        QTest::newRow("link refused") << QStringLiteral("因【发链接】被移出群聊") << 6 << 400 << QList<int>{6} << 400;
    }

    void refusedReasonIsSentAgain()
    {
        QFETCH(QString, reason);
        QFETCH(int, refusedCode);
        QFETCH(int, refusal);
        QFETCH(QList<int>, sentCodes);
        QFETCH(int, code);
        m_canned.SetReply(200, Sealed({{"errcode", 0}, {"id", "9"}, {"current_violation_times", 4}}));
        // A request whose body contains this text gets the refusal; any other request, such as the
        // resend under 0, gets the success reply set just above.
        if (refusedCode >= 0)
            m_canned.SetReplyWhen("\"violation_reason\":" + QByteArray::number(refusedCode), 200,
                                  Sealed({{"errcode", refusal}, {"message", "refused"}}));
        ViolationRecord r;
        r.plan_id = 7;
        r.plan_name = QStringLiteral("p");
        r.room_id = kRoomA;
        r.wxid = QStringLiteral("wxid_u2"); // has an inviter in the room
        r.violation_reason = reason;
        r.is_kick = 1;
        int calls = 0;
        int gotCode = -2;
        ViolationRecord back;
        mgr()->AddViolationRecord(r, [&](int c, const ViolationRecord &rec, const QString &) {
            ++calls;
            gotCode = c;
            back = rec;
        });
        QVERIFY(HttpWait::Idle(mgr()));
        const QList<CCannedServer::Request> requests = m_canned.Requests();
        QList<int> sent;
        for (const CCannedServer::Request &request : requests) {
            QJsonObject body = QJsonDocument::fromJson(request.body).object();
            sent << body.take("violation_reason").toInt();
            // Each body, with violation_reason removed, must equal the first request's body, so a
            // resend changes nothing but the code.
            QJsonObject first = QJsonDocument::fromJson(requests.first().body).object();
            first.remove("violation_reason");
            QCOMPARE(body, first);
            QCOMPARE(body.value("invite_wxid").toString(), QStringLiteral("wxid_u1"));
        }
        QCOMPARE(sent, sentCodes);
        QCOMPARE(calls, 1);
        QCOMPARE(gotCode, code);
        // The handler's record keeps the reason text, even when the record went out under code 0.
        QCOMPARE(back.violation_reason, reason);
        if (code == 0)
            QCOMPARE(back.record_id, 9);
    }

    // A room's next record goes only once the one before has its answer (the server counts in
    // arrival order); other rooms do not wait. Clear drops the waiting ones with the rest.
    void recordsOfOneRoomGoOneAtATime()
    {
        // A silent server with a long timeout keeps the first requests unanswered while the queue
        // is checked.
        m_canned.SetSilent(true);
        mgr()->SetTimeout(5000);
        const auto record = [](const QString &room, const QString &wxid) {
            ViolationRecord r;
            r.plan_id = 7;
            r.room_id = room;
            r.wxid = wxid;
            r.violation_reason = QStringLiteral("发链接");
            return r;
        };
        const auto sentMembers = [this] {
            QStringList members;
            for (const CCannedServer::Request &request : m_canned.Requests())
                members << QJsonDocument::fromJson(request.body).object().value("violation_wxid").toString();
            members.sort();
            return members;
        };
        int calls = 0;
        const auto count = [&calls](int, const ViolationRecord &, const QString &) { ++calls; };
        mgr()->AddViolationRecord(record(kRoomA, "a1"), count);
        mgr()->AddViolationRecord(record(kRoomA, "a2"), count);
        mgr()->AddViolationRecord(record(kRoomB, "b1"), count);
        QTRY_COMPARE(m_canned.Requests().size(), 2);
        // The extra wait lets a request for a2 arrive if one was wrongly sent while a1 had no
        // answer.
        QTest::qWait(50);
        // The members are sorted before comparing, because a1 and b1 may arrive in either order.
        QCOMPARE(sentMembers(), (QStringList{"a1", "b1"}));
        // Clear drops a1 and b1 in flight and a2 still queued; none of their handlers runs.
        mgr()->Clear();
        QCOMPARE(calls, 0);

        // Nothing of room A is left waiting: its next record goes at once, and the one after it
        // follows the answer.
        m_canned.ClearRequests();
        m_canned.SetSilent(false);
        m_canned.SetReply(200, Sealed({{"errcode", 0}, {"id", "9"}, {"current_violation_times", 1}}));
        QStringList answered;
        const auto note = [&answered](int, const ViolationRecord &rec, const QString &) { answered << rec.wxid; };
        mgr()->AddViolationRecord(record(kRoomA, "a3"), note);
        mgr()->AddViolationRecord(record(kRoomA, "a4"), note);
        QVERIFY(HttpWait::Idle(mgr()));
        // a4 waits for a3's answer, so the answers come in the order the records were added.
        QCOMPARE(answered, (QStringList{"a3", "a4"}));
        QCOMPARE(sentMembers(), (QStringList{"a3", "a4"}));
        QCOMPARE(calls, 0);
    }

    void planListEntries()
    {
        // The first entry's id is text, not a number, and ends up 0. Its room list "a,,b," splits
        // on commas with empty parts dropped. The third entry is not an object and is skipped.
        const QJsonArray data{QJsonObject{{"id", "x"}, {"name", "a"}, {"room_wxids", "a,,b,"}},
                              QJsonObject{{"id", 12}, {"name", "b"}, {"room_wxids", ""}, {"qr_code_config", 2}},
                              QJsonValue("not an object")};
        m_canned.SetReply(200, Sealed({{"errcode", 3}, {"message", "partial"}, {"data", data}}));
        const Outcome out = Exchange("GetPlanList");
        QCOMPARE(out.code, 3);
        QCOMPARE(out.message, QStringLiteral("partial"));
        const auto plans = out.payload.value<QList<CPlanViolationCfg>>();
        QCOMPARE(plans.size(), 2); // filled also for a failure code
        QCOMPARE(plans[0].GetPlanId(), 0);
        QCOMPARE(plans[0].GetRoomList(), QStringList({"a", "b"}));
        QCOMPARE(plans[1].GetPlanId(), 12);
        QVERIFY(plans[1].GetRoomList().isEmpty());
        QCOMPARE(plans[1].GetViolationRuleCfg().qr_code_config, 2);
    }

    void configReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("insertBlack");
        QTest::addColumn<QString>("urls");
        // In these rows, a switch value of 2 reads as 0, "1" as text reads as 1, and a numeric
        // url_white becomes "7". Settings stay at defaults when is_insert_black is missing or an
        // errcode key is present, even a 0 one. Only errcode 404 changes the code.
        QTest::newRow("switch 2 is off") << QByteArray("{\"is_insert_black\":2,\"url_white\":\"u\"}") << 0 << 0 << "u";
        QTest::newRow("switch as text") << QByteArray("{\"is_insert_black\":\"1\",\"url_white\":7}") << 0 << 1 << "7";
        QTest::newRow("no switch: defaults") << QByteArray("{\"url_white\":\"u\"}") << 0 << 0 << "";
        QTest::newRow("errcode 0: defaults") << QByteArray("{\"errcode\":0,\"is_insert_black\":1}") << 0 << 0 << "";
        QTest::newRow("errcode") << QByteArray("{\"errcode\":404,\"message\":\"no\"}") << 404 << 0 << "";
    }

    void configReplies()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, code);
        QFETCH(int, insertBlack);
        QFETCH(QString, urls);
        m_canned.SetReply(200, Sealed(QJsonDocument::fromJson(data).object()));
        const Outcome out = Exchange("GetConfigInfo");
        QCOMPARE(out.calls, 1);
        QCOMPARE(out.code, code);
        const GlobalSetting s = out.payload.value<GlobalSetting>();
        QCOMPARE(s.is_insert_black, insertBlack);
        QCOMPARE(s.url_white, urls);
    }

    void violationListAndDetailEntries()
    {
        // Numbers given as text are read as ints. In "3,6,99" only the first two codes contribute
        // to the expected reason text.
        const QJsonObject listData{
            {"errcode", 0},
            {"data", QJsonArray{QJsonObject{{"violation_wxid", "wxid_u4"}, {"id", "15"}, {"room_id", "r"},
                                            {"nickname", "n"}, {"violation_times", "3"}, {"status", "1"},
                                            {"is_relation_punish", 1}, {"violation_reasons", "3,6,99"}}}},
            {"pager", QJsonObject{{"numPages", 4}, {"numRecords", 31}}}};
        m_canned.SetReply(200, Sealed(listData));
        int pages = 0, total = 0;
        QList<ViolationRecord> records;
        mgr()->GetViolationRecordList("7", "", "", 1, 10, "", 0, 0,
                                      [&](int, const QList<ViolationRecord> &r, int p, int t, const QString &) {
                                          records = r;
                                          pages = p;
                                          total = t;
                                      });
        QVERIFY(HttpWait::Idle(mgr()));
        QCOMPARE(pages, 4);
        QCOMPARE(total, 31);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].record_id, 15);
        QCOMPARE(records[0].violation_times, 3);
        QCOMPARE(records[0].state, 1);
        QCOMPARE(records[0].is_relation_punish, 1);
        QCOMPARE(records[0].violation_reason, QStringLiteral("发二维码、发链接"));
        // is_white_member is not in the reply. It is 1 because wxid_u4 is on the loaded world's
        // whitelist.
        QCOMPARE(records[0].is_white_member, 1);

        // ctime is sent as text seconds. The expected timestamp is that instant in local time in
        // the yyyyMMdd HH:mm:ss format.
        const qint64 ctime = 1700000000;
        m_canned.SetReply(200, Sealed({{"errcode", 0},
                                       {"data", QJsonArray{QJsonObject{{"violation_wxid", "wxid_u4"},
                                                                       {"ctime", QString::number(ctime)},
                                                                       {"violation_reason", "12"},
                                                                       {"violation_times", "0"},
                                                                       {"kick_status", "2"},
                                                                       {"state", "1"}}}}}));
        const Outcome out = Exchange("GetViolationRecordDetail");
        const auto details = out.payload.value<QList<ViolationRecord>>();
        QCOMPARE(details.size(), 1);
        // Reason code 12 with kick_status 2 comes back as one fixed reason text, which is the
        // value expected here.
        QCOMPARE(details[0].violation_reason, QStringLiteral("因【被管理员举报】踢出失败(非群主群)"));
        QCOMPARE(details[0].timestamp,
                 QDateTime::fromSecsSinceEpoch(ctime).toString(QStringLiteral("yyyyMMdd HH:mm:ss")));
    }
};

// The GUI-less main provides a QCoreApplication, which the event-loop waits in HttpWait and QTRY
// rely on.
QTEST_GUILESS_MAIN(TestHttpEnvelope)
#include "tst_httpenvelope.moc"

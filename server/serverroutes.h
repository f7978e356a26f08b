#pragma once

#include "server/accountstore.h"
#include "server/httpmessage.h"
#include "server/configstore.h"
#include "server/planstore.h"
#include "server/statsstore.h"
#include "server/storeresult.h"
#include "server/violationstore.h"

#include <QJsonObject>

#include <functional>


// The HTTP endpoints: authentication, request checks, the reply envelope and the request log.
class CServerRoutes
{
public:
    CServerRoutes(CAccountStore &accounts, CServerDb &db);

    // Answers one complete request (unknown path or method: a plain 404).
    HttpResponse Handle(const HttpRequest &req);
    // The plain error reply to a request the transport refused, logged like any other.
    static HttpResponse TransportError(int status, const HttpRequest &partial);

    // A plain error reply: {"code": code, "msg": message}, without "encdata".
    static std::string PlainError(int code, const QString &message);

private:
    // Gives the data object of the reply (with "errcode" and "message" unless the endpoint says otherwise).
    using Route = std::function<QJsonObject(const ServerAccount &, const HttpRequest &)>;

    HttpResponse Serve(const HttpRequest &req, const Route &route);
    bool Authenticate(const HttpRequest &req, ServerAccount *account);

    QJsonObject GetConfig(const ServerAccount &account, const HttpRequest &req);
    QJsonObject SetConfig(const ServerAccount &account, const HttpRequest &req);
    QJsonObject Plans(const ServerAccount &account, const HttpRequest &req);
    QJsonObject AddPlan(const ServerAccount &account, const HttpRequest &req);
    QJsonObject ModifyPlan(const ServerAccount &account, const HttpRequest &req);
    QJsonObject DeletePlan(const ServerAccount &account, const HttpRequest &req);
    QJsonObject DeletePlanRoom(const ServerAccount &account, const HttpRequest &req);
    QJsonObject AddViolation(const ServerAccount &account, const HttpRequest &req);
    QJsonObject ViolationRecords(const ServerAccount &account, const HttpRequest &req);
    QJsonObject ViolationDetail(const ServerAccount &account, const HttpRequest &req);
    QJsonObject Kick(const ServerAccount &account, const HttpRequest &req);
    QJsonObject RelationPunish(const ServerAccount &account, const HttpRequest &req);
    QJsonObject AllViolations(const ServerAccount &account, const HttpRequest &req);
    QJsonObject MarkMistaken(const ServerAccount &account, const HttpRequest &req);
    QJsonObject Stats(const ServerAccount &account, const HttpRequest &req);

    CAccountStore &m_accounts;
    CConfigStore m_configs;
    CPlanStore m_plans;
    CViolationStore m_violations;
    CStatsStore m_stats;
};

// Helpers shared by the route files.
namespace ServerReply {
// The data object of a reply: "errcode" and "message" of the result, plus the payload keys.
QJsonObject Data(const StoreResult &result, const QJsonObject &payload = QJsonObject());
QJsonObject BadRequest(const QString &message);
// Parses the body as one JSON object; on failure returns false and fills the error reply.
bool Body(const HttpRequest &req, QJsonObject *object, QJsonObject *errorReply);
// A query item as text (empty when absent).
QString Query(const HttpRequest &req, const char *key);
// A query item as a count (0 when absent); false when it is present but not a decimal number.
bool QueryCount(const HttpRequest &req, const char *key, int *value);
void Log(const std::string &method, const std::string &path, int status, int errcode);
} // namespace ServerReply

#pragma once

#include "server/accountstore.h"
#include "server/configstore.h"
#include "server/planstore.h"
#include "server/storeresult.h"
#include "server/violationstore.h"

#include <QJsonObject>

#include <functional>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The HTTP endpoints: authentication, request checks, the reply envelope and the request log.
class CServerRoutes
{
public:
    static constexpr size_t MaxBodySize = 1024 * 1024;

    CServerRoutes(CAccountStore &accounts, CServerDb &db);

    void Install(httplib::Server &server);

    // A plain error reply: {"code": code, "msg": message}, without "encdata".
    static std::string PlainError(int code, const QString &message);

private:
    // Gives the data object of the reply (with "errcode" and "message" unless the endpoint says otherwise).
    using Route = std::function<QJsonObject(const ServerAccount &, const httplib::Request &)>;

    void Serve(const httplib::Request &req, httplib::Response &res, const Route &route);
    bool Authenticate(const httplib::Request &req, ServerAccount *account);

    QJsonObject GetConfig(const ServerAccount &account, const httplib::Request &req);
    QJsonObject SetConfig(const ServerAccount &account, const httplib::Request &req);
    QJsonObject Plans(const ServerAccount &account, const httplib::Request &req);
    QJsonObject AddPlan(const ServerAccount &account, const httplib::Request &req);
    QJsonObject ModifyPlan(const ServerAccount &account, const httplib::Request &req);
    QJsonObject DeletePlan(const ServerAccount &account, const httplib::Request &req);
    QJsonObject DeletePlanRoom(const ServerAccount &account, const httplib::Request &req);
    QJsonObject AddViolation(const ServerAccount &account, const httplib::Request &req);
    QJsonObject ViolationRecords(const ServerAccount &account, const httplib::Request &req);
    QJsonObject ViolationDetail(const ServerAccount &account, const httplib::Request &req);
    QJsonObject Kick(const ServerAccount &account, const httplib::Request &req);
    QJsonObject RelationPunish(const ServerAccount &account, const httplib::Request &req);
    QJsonObject AllViolations(const ServerAccount &account, const httplib::Request &req);

    CAccountStore &m_accounts;
    CConfigStore m_configs;
    CPlanStore m_plans;
    CViolationStore m_violations;
};

// Helpers shared by the route files.
namespace ServerReply {
// The data object of a reply: "errcode" and "message" of the result, plus the payload keys.
QJsonObject Data(const StoreResult &result, const QJsonObject &payload = QJsonObject());
QJsonObject BadRequest(const QString &message);
// Parses the body as one JSON object; on failure returns false and fills the error reply.
bool Body(const httplib::Request &req, QJsonObject *object, QJsonObject *errorReply);
// A query item as text (empty when absent).
QString Query(const httplib::Request &req, const char *key);
// A query item as a count (0 when absent); false when it is present but not a decimal number.
bool QueryCount(const httplib::Request &req, const char *key, int *value);
void Log(const std::string &method, const std::string &path, int status, int errcode);
} // namespace ServerReply

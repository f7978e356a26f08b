#include "server/serverroutes.h"

#include "server/bodyreader.h"
#include "server/servercrypto.h"
#include "server/serverlog.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char *const kJsonType = "application/json; charset=utf-8";
const QString kErrcode = QStringLiteral("errcode");
const QString kMessage = QStringLiteral("message");

std::string Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Text fit for one log line: no control characters, bounded length.
std::string Printable(const std::string &text)
{
    std::string out;
    for (const char c : text.substr(0, 200))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

QString HttpErrorText(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("接口不存在");
    case 413:
        return QStringLiteral("请求数据过大");
    case 400:
        return QStringLiteral("请求格式错误");
    default:
        return QStringLiteral("请求失败");
    }
}

} // namespace

namespace ServerReply {

QJsonObject Data(const StoreResult &result, const QJsonObject &payload)
{
    QJsonObject data = payload;
    data.insert(kErrcode, result.code);
    data.insert(kMessage, result.message);
    return data;
}

QJsonObject BadRequest(const QString &message)
{
    return Data(StoreResult::Fail(StoreResult::BadRequest, message));
}

bool Body(const httplib::Request &req, QJsonObject *object, QJsonObject *errorReply)
{
    QString error;
    if (CBodyReader::Parse(req.body, object, &error))
        return true;
    *errorReply = BadRequest(error);
    return false;
}

QString Query(const httplib::Request &req, const char *key)
{
    return req.has_param(key) ? QString::fromStdString(req.get_param_value(key)) : QString();
}

bool QueryCount(const httplib::Request &req, const char *key, int *value)
{
    *value = 0;
    const QString text = Query(req, key);
    if (text.isEmpty())
        return true;
    if (text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toInt();
    return true;
}

void Log(const std::string &method, const std::string &path, int status, int errcode)
{
    std::string line = Printable(method) + ' ' + Printable(path) + ' ' + std::to_string(status);
    if (errcode != 0)
        line += " errcode=" + std::to_string(errcode);
    CServerLog::Write(line);
}

} // namespace ServerReply

CServerRoutes::CServerRoutes(CAccountStore &accounts, CServerDb &db)
    : m_accounts(accounts)
    , m_configs(db)
    , m_plans(db)
    , m_violations(db)
{
}

std::string CServerRoutes::PlainError(int code, const QString &message)
{
    return Compact(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}});
}

bool CServerRoutes::Authenticate(const httplib::Request &req, ServerAccount *account)
{
    const std::string header = req.get_header_value("Authorization");
    const QString value = QString::fromStdString(header).trimmed();
    const QString scheme = QStringLiteral("Bearer ");
    if (!value.startsWith(scheme, Qt::CaseInsensitive))
        return false;
    return m_accounts.Resolve(value.mid(scheme.size()).trimmed(), account);
}

void CServerRoutes::Serve(const httplib::Request &req, httplib::Response &res, const Route &route)
{
    // Every reply the client must read goes out as HTTP 200; the code inside tells success from failure.
    res.status = 200;
    ServerAccount account;
    if (!Authenticate(req, &account)) {
        res.set_content(PlainError(StoreResult::Unauthorized, QStringLiteral("未登录或登录已过期")), kJsonType);
        ServerReply::Log(req.method, req.path, res.status, StoreResult::Unauthorized);
        return;
    }
    const QJsonObject data = route(account, req);
    const QByteArray sealed = CServerCrypto::Seal(account.key, QJsonDocument(data).toJson(QJsonDocument::Compact));
    if (sealed.isEmpty()) {
        res.set_content(PlainError(StoreResult::Internal, QStringLiteral("服务器内部错误")), kJsonType);
        ServerReply::Log(req.method, req.path, res.status, StoreResult::Internal);
        return;
    }
    res.set_content(Compact(QJsonObject{{QStringLiteral("encdata"), QString::fromLatin1(sealed)}}), kJsonType);
    ServerReply::Log(req.method, req.path, res.status, data.value(kErrcode).toInt());
}

void CServerRoutes::Install(httplib::Server &server)
{
    using Method = QJsonObject (CServerRoutes::*)(const ServerAccount &, const httplib::Request &);
    const auto bind = [this](Method method) {
        return [this, method](const httplib::Request &req, httplib::Response &res) {
            Serve(req, res, [this, method](const ServerAccount &a, const httplib::Request &r) {
                return (this->*method)(a, r);
            });
        };
    };
    server.Get("/config/get", bind(&CServerRoutes::GetConfig));
    server.Post("/config/set", bind(&CServerRoutes::SetConfig));
    server.Get("/member-remove/plans", bind(&CServerRoutes::Plans));
    server.Post("/member-remove/addPlan", bind(&CServerRoutes::AddPlan));
    server.Post("/member-remove/modifyPlan", bind(&CServerRoutes::ModifyPlan));
    server.Get("/member-remove/delPlan", bind(&CServerRoutes::DeletePlan));
    server.Post("/member-remove/delPlanRoom", bind(&CServerRoutes::DeletePlanRoom));
    server.Post("/member-remove/addViolation", bind(&CServerRoutes::AddViolation));
    server.Get("/member-remove/violationRecord", bind(&CServerRoutes::ViolationRecords));
    server.Get("/member-remove/violationDetail", bind(&CServerRoutes::ViolationDetail));
    server.Post("/member-remove/kick", bind(&CServerRoutes::Kick));
    server.Post("/member-remove/relationPunish", bind(&CServerRoutes::RelationPunish));
    server.Get("/member-remove/allViolations", bind(&CServerRoutes::AllViolations));

    server.set_payload_max_length(MaxBodySize);
    // Failures before a route runs (unknown path, oversized body, malformed request) get a plain error.
    server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (res.body.empty())
            res.set_content(PlainError(res.status, HttpErrorText(res.status)), kJsonType);
        ServerReply::Log(req.method.empty() ? "-" : req.method, req.path.empty() ? "-" : req.path, res.status, 0);
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        // The error handler that runs next writes the log line.
        res.set_content(PlainError(StoreResult::Internal, QStringLiteral("服务器内部错误")), kJsonType);
    });
}

QJsonObject CServerRoutes::GetConfig(const ServerAccount &account, const httplib::Request &req)
{
    const QString name = ServerReply::Query(req, "config_name");
    if (name.isEmpty())
        return ServerReply::BadRequest(QStringLiteral("缺少字段：config_name"));
    QJsonObject value;
    const StoreResult result = m_configs.Get(account.id, name, &value);
    // On success the reply is the settings object itself.
    return result.IsOk() ? value : ServerReply::Data(result);
}

QJsonObject CServerRoutes::SetConfig(const ServerAccount &account, const httplib::Request &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    const QString name = reader.String(QStringLiteral("config_name"));
    const QJsonObject value = reader.Object(QStringLiteral("config_value"));
    if (reader.Ok() && name.isEmpty())
        reader.Fail(QStringLiteral("缺少字段：config_name"));
    // The stored object is later answered as a whole; "errcode" in it would read as a failure.
    if (reader.Ok() && value.contains(kErrcode))
        reader.Fail(QStringLiteral("字段类型错误：config_value"));
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    return ServerReply::Data(m_configs.Set(account.id, name, value));
}

QJsonObject CServerRoutes::Plans(const ServerAccount &account, const httplib::Request &)
{
    QJsonArray plans;
    const StoreResult result = m_plans.List(account.id, &plans);
    return ServerReply::Data(result, result.IsOk() ? QJsonObject{{QStringLiteral("data"), plans}} : QJsonObject());
}

QJsonObject CServerRoutes::AddPlan(const ServerAccount &account, const httplib::Request &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    qint64 id = 0;
    const StoreResult result = m_plans.Add(account.id, body, &id);
    return ServerReply::Data(result,
                             result.IsOk() ? QJsonObject{{QStringLiteral("id"), QString::number(id)}} : QJsonObject());
}

QJsonObject CServerRoutes::ModifyPlan(const ServerAccount &account, const httplib::Request &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    return ServerReply::Data(m_plans.Modify(account.id, body));
}

QJsonObject CServerRoutes::DeletePlan(const ServerAccount &account, const httplib::Request &req)
{
    qint64 id = 0;
    if (!CBodyReader::ParseId(ServerReply::Query(req, "id"), &id))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：id"));
    return ServerReply::Data(m_plans.Delete(account.id, id));
}

QJsonObject CServerRoutes::DeletePlanRoom(const ServerAccount &account, const httplib::Request &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    const qint64 id = reader.Id(QStringLiteral("id"));
    const QString room = reader.String(QStringLiteral("room_id"));
    if (reader.Ok() && room.isEmpty())
        reader.Fail(QStringLiteral("缺少字段：room_id"));
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    return ServerReply::Data(m_plans.DeleteRoom(account.id, id, room));
}

/*
 * Matches each request against a fixed method-and-path table and runs the chosen handler inside
 * Serve. Serve resolves the bearer token to an account, calls the handler, and seals its JSON with
 * that account's key into an encdata body. An outage the database records during either step turns
 * the reply into a 503. A refused token or a failed seal gets an unsealed code/msg body.
 * ServerReply holds the shared helpers: errcode/message replies, body and query parsing, and one
 * sanitised log line per request.
 */
#include "server/serverroutes.h"

#include "server/bodyreader.h"
#include "server/servercrypto.h"
#include "server/serverdb.h"
#include "server/serverlog.h"


#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kErrcode = QStringLiteral("errcode");
const QString kMessage = QStringLiteral("message");

// Compact JSON text, used for both the plain error bodies and the sealed envelope.
std::string CompactText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Text fit for one log line: no control characters, bounded length.
std::string Printable(const std::string &text)
{
    // Keeps only the first 200 bytes and turns bytes below 0x20 and DEL into '?', so a path
    // holding a newline cannot split the log line. Bytes from 0x80 up pass unchanged.
    std::string out;
    for (const char c : text.substr(0, 200))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

QString HttpErrorText(int status)
{
    // 400 and 505 share one text, as do 414 and 431; any status not listed gets the generic
    // default text.
    switch (status) {
    case 404:
        return QStringLiteral("接口不存在");
    case 413:
        return QStringLiteral("请求数据过大");
    case 400:
    case 505:
        return QStringLiteral("请求格式错误");
    case 408:
        return QStringLiteral("请求超时");
    case 414:
    case 431:
        return QStringLiteral("请求头过大");
    case 501:
        return QStringLiteral("不支持的传输编码");
    case 503:
        return QStringLiteral("服务器繁忙");
    default:
        return QStringLiteral("请求失败");
    }
}

} // namespace

namespace ServerReply {

QJsonObject Data(const StoreResult &result, const QJsonObject &payload)
{
    // The payload is copied and errcode and message are set over it, so a payload key of either
    // name is replaced by the result's value.
    QJsonObject data = payload;
    data.insert(kErrcode, result.code);
    data.insert(kMessage, result.message);
    return data;
}

QJsonObject BadRequest(const QString &message)
{
    return Data(StoreResult::Fail(StoreResult::BadRequest, message));
}

bool Body(const HttpRequest &req, QJsonObject *object, QJsonObject *errorReply)
{
    QString error;
    // On failure the parser's message becomes a ready BadRequest reply that the handler returns as
    // it is.
    if (CBodyReader::Parse(req.body, object, &error))
        return true;
    *errorReply = BadRequest(error);
    return false;
}

QString Query(const HttpRequest &req, const char *key)
{
    // An absent parameter and an empty one both give an empty string.
    return req.HasParam(key) ? QString::fromStdString(req.Param(key)) : QString();
}

bool QueryCount(const HttpRequest &req, const char *key, int *value)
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
    // An errcode of 0 is left off, so a success logs as "GET /config/get 200" with no errcode
    // suffix.
    if (errcode != 0)
        line += " errcode=" + std::to_string(errcode);
    CServerLog::Write(line);
}

} // namespace ServerReply

// Every feature store is built on the same database object.
CServerRoutes::CServerRoutes(CAccountStore &accounts, CServerDb &db)
    : m_accounts(accounts)
    , m_configs(db)
    , m_plans(db)
    , m_violations(db)
    , m_stats(db)
{
}

std::string CServerRoutes::PlainError(int code, const QString &message)
{
    // Unsealed error body with code and msg keys, used where there is no account key to seal with
    // or where sealing failed.
    return CompactText(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}});
}

bool CServerRoutes::Authenticate(const HttpRequest &req, ServerAccount *account)
{
    const std::string header = req.Header("authorization");
    const QString value = QString::fromStdString(header).trimmed();
    const QString scheme = QStringLiteral("Bearer ");
    // The scheme is matched case-insensitively and the token is trimmed: "bearer  abc " resolves
    // "abc". A header without the scheme fails without asking the account store.
    if (!value.startsWith(scheme, Qt::CaseInsensitive))
        return false;
    return m_accounts.Resolve(value.mid(scheme.size()).trimmed(), account);
}

HttpResponse CServerRoutes::Serve(const HttpRequest &req, const Route &route)
{
    // Every reply the client must read goes out as HTTP 200; the code inside tells success from failure.
    HttpResponse res;
    ServerAccount account;
    // A database out of reach is told apart from a refused token or a failed write.
    CServerDb::ClearOutage();
    const bool authenticated = Authenticate(req, &account);
    // Checked before the token result, because a lookup that failed only for lack of the database
    // would otherwise be answered as an expired login.
    if (CServerDb::HadOutage())
        return TransportError(503, req);
    if (!authenticated) {
        res.body = PlainError(StoreResult::Unauthorized, QStringLiteral("未登录或登录已过期"));
        ServerReply::Log(req.method, req.path, res.status, StoreResult::Unauthorized);
        return res;
    }
    // A handler's own failures come back as an errcode inside data and are still sealed and sent
    // as HTTP 200.
    const QJsonObject data = route(account, req);
    // A handler whose store lost the database is answered with 503 even though it built a reply.
    if (CServerDb::HadOutage())
        return TransportError(503, req);
    // Sealed with the key of the account the token resolved to; an empty result means sealing
    // failed.
    const QByteArray sealed = CServerCrypto::Seal(account.key, QJsonDocument(data).toJson(QJsonDocument::Compact));
    if (sealed.isEmpty()) {
        res.body = PlainError(StoreResult::Internal, QStringLiteral("服务器内部错误"));
        ServerReply::Log(req.method, req.path, res.status, StoreResult::Internal);
        return res;
    }
    res.body = CompactText(QJsonObject{{QStringLiteral("encdata"), QString::fromLatin1(sealed)}});
    // The logged errcode is read from the unsealed data. GetConfig's success reply carries no
    // errcode, so it logs as 0.
    ServerReply::Log(req.method, req.path, res.status, data.value(kErrcode).toInt());
    return res;
}

HttpResponse CServerRoutes::Handle(const HttpRequest &req)
{
    using Method = QJsonObject (CServerRoutes::*)(const ServerAccount &, const HttpRequest &);
    struct Entry {
        const char *method;
        const char *path;
        Method handler;
    };
    // Matching is exact on both method and path, so a known path called with the other method
    // falls through to 404.
    static const Entry kRoutes[] = {
        {"GET", "/config/get", &CServerRoutes::GetConfig},
        {"POST", "/config/set", &CServerRoutes::SetConfig},
        {"GET", "/member-remove/plans", &CServerRoutes::Plans},
        {"POST", "/member-remove/addPlan", &CServerRoutes::AddPlan},
        {"POST", "/member-remove/modifyPlan", &CServerRoutes::ModifyPlan},
        {"GET", "/member-remove/delPlan", &CServerRoutes::DeletePlan},
        {"POST", "/member-remove/delPlanRoom", &CServerRoutes::DeletePlanRoom},
        {"POST", "/member-remove/addViolation", &CServerRoutes::AddViolation},
        {"GET", "/member-remove/violationRecord", &CServerRoutes::ViolationRecords},
        {"GET", "/member-remove/violationDetail", &CServerRoutes::ViolationDetail},
        {"POST", "/member-remove/kick", &CServerRoutes::Kick},
        {"POST", "/member-remove/relationPunish", &CServerRoutes::RelationPunish},
        {"GET", "/member-remove/allViolations", &CServerRoutes::AllViolations},
        {"POST", "/member-remove/mistaken", &CServerRoutes::MarkMistaken},
        {"GET", "/member-remove/stats", &CServerRoutes::Stats},
    };
    for (const Entry &entry : kRoutes) {
        if (req.method == entry.method && req.path == entry.path) {
            const Method handler = entry.handler;
            // The member pointer is bound to this in a lambda, so Serve can call the handler as a
            // plain Route.
            return Serve(req, [this, handler](const ServerAccount &a, const HttpRequest &r) { return (this->*handler)(a, r); });
        }
    }
    return TransportError(404, req);
}

HttpResponse CServerRoutes::TransportError(int status, const HttpRequest &partial)
{
    HttpResponse res;
    res.status = status;
    // Unlike Serve's replies, here the HTTP status itself carries the error. 500 uses the internal
    // errcode and message; any other status is also the code in the body.
    res.body = status == 500 ? PlainError(StoreResult::Internal, QStringLiteral("服务器内部错误"))
                             : PlainError(status, HttpErrorText(status));
    // A method or path missing from a partially parsed request is logged as "-", and the errcode
    // is always logged as 0.
    ServerReply::Log(partial.method.empty() ? "-" : partial.method, partial.path.empty() ? "-" : partial.path, status, 0);
    return res;
}

QJsonObject CServerRoutes::GetConfig(const ServerAccount &account, const HttpRequest &req)
{
    const QString name = ServerReply::Query(req, "config_name");
    // An absent config_name and an empty one are both answered as missing.
    if (name.isEmpty())
        return ServerReply::BadRequest(QStringLiteral("缺少字段：config_name"));
    QJsonObject value;
    const StoreResult result = m_configs.Get(account.id, name, &value);
    // On success the reply is the settings object itself.
    return result.IsOk() ? value : ServerReply::Data(result);
}

QJsonObject CServerRoutes::SetConfig(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    const QString name = reader.String(QStringLiteral("config_name"));
    const QJsonObject value = reader.Object(QStringLiteral("config_value"));
    // Each check runs only while the reader is still Ok, so the first failure's message is the one
    // reported.
    if (reader.Ok() && name.isEmpty())
        reader.Fail(QStringLiteral("缺少字段：config_name"));
    // The stored object is later answered as a whole; "errcode" in it would read as a failure.
    if (reader.Ok() && value.contains(kErrcode))
        reader.Fail(QStringLiteral("字段类型错误：config_value"));
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    return ServerReply::Data(m_configs.Set(account.id, name, value));
}

QJsonObject CServerRoutes::Plans(const ServerAccount &account, const HttpRequest &)
{
    QJsonArray plans;
    const StoreResult result = m_plans.List(account.id, &plans);
    // A failed listing answers errcode and message with no data key.
    return ServerReply::Data(result, result.IsOk() ? QJsonObject{{QStringLiteral("data"), plans}} : QJsonObject());
}

QJsonObject CServerRoutes::AddPlan(const ServerAccount &account, const HttpRequest &req)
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

QJsonObject CServerRoutes::ModifyPlan(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    return ServerReply::Data(m_plans.Modify(account.id, body));
}

QJsonObject CServerRoutes::DeletePlan(const ServerAccount &account, const HttpRequest &req)
{
    qint64 id = 0;
    // The id comes from the query string, and whatever ParseId rejects is reported as a type error
    // on id.
    if (!CBodyReader::ParseId(ServerReply::Query(req, "id"), &id))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：id"));
    return ServerReply::Data(m_plans.Delete(account.id, id));
}

QJsonObject CServerRoutes::DeletePlanRoom(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    const qint64 id = reader.Id(QStringLiteral("id"));
    const QString room = reader.String(QStringLiteral("room_id"));
    // An empty room_id is reported as missing only when id was read cleanly, so an earlier id
    // error is the one kept.
    if (reader.Ok() && room.isEmpty())
        reader.Fail(QStringLiteral("缺少字段：room_id"));
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    return ServerReply::Data(m_plans.DeleteRoom(account.id, id, room));
}

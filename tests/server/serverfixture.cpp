#include "serverfixture.h"

#include "server/servercrypto.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
constexpr int kStartTimeoutMs = 10000;
} // namespace

int ApiReply::Code() const
{
    return sealed ? object.value(QStringLiteral("errcode")).toInt() : object.value(QStringLiteral("code")).toInt(-1);
}

QString ApiReply::Message() const
{
    return sealed ? object.value(QStringLiteral("message")).toString() : object.value(QStringLiteral("msg")).toString();
}

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    Stop();
}

QString ServerProcess::DbPath() const
{
    return m_dir.filePath(QStringLiteral("server.db"));
}

bool ServerProcess::Start()
{
    m_process.setProgram(QStringLiteral(QKA_SERVER_EXE));
    m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--db"), DbPath(), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0")});
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!m_process.waitForReadyRead(kStartTimeoutMs))
            return false;
        line += m_process.readAllStandardOutput();
    }
    const QByteArray prefix("listening on http://127.0.0.1:");
    if (!line.startsWith(prefix))
        return false;
    m_port = line.mid(prefix.size()).trimmed().toInt();
    return m_port > 0;
}

int ServerProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    StdErr();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void ServerProcess::Kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    StdErr();
}

QByteArray ServerProcess::StdErr()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

int ServerProcess::Run(const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(QStringLiteral(QKA_SERVER_EXE), args);
    if (!process.waitForFinished(kStartTimeoutMs))
        return -1;
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Account ServerProcess::AddAccount(const QString &wxid)
{
    QByteArray out;
    QByteArray err;
    Account account;
    if (Run({QStringLiteral("account"), QStringLiteral("add"), wxid, QStringLiteral("--db"), DbPath()}, &out, &err) != 0)
        return account;
    const QJsonObject line = QJsonDocument::fromJson(out).object();
    account.wxid = line.value(QStringLiteral("wxid")).toString();
    account.token = line.value(QStringLiteral("token")).toString();
    account.key = QByteArray::fromHex(line.value(QStringLiteral("key")).toString().toLatin1());
    return account;
}

ApiReply ApiClient::Decode(int status, const std::string &body) const
{
    ApiReply reply;
    reply.httpStatus = status;
    reply.rawBody = body;
    const QJsonObject outer = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    if (!outer.contains(QStringLiteral("encdata"))) {
        reply.object = outer;
        return reply;
    }
    QByteArray plain;
    if (CServerCrypto::Open(m_account.key, outer.value(QStringLiteral("encdata")).toString().toLatin1(), &plain)) {
        reply.sealed = true;
        reply.object = QJsonDocument::fromJson(plain).object();
    }
    return reply;
}

ApiReply ApiClient::Get(const QString &path, const QUrlQuery &query) const
{
    httplib::Client client("127.0.0.1", m_port);
    const httplib::Headers headers{{"Authorization", "Bearer " + m_account.token.toStdString()}};
    QString target = path;
    if (!query.isEmpty())
        target += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    const auto result = client.Get(target.toStdString(), headers);
    return result ? Decode(result->status, result->body) : ApiReply();
}

ApiReply ApiClient::GetWithAuthorization(const QString &path, const QString &authorization) const
{
    httplib::Client client("127.0.0.1", m_port);
    httplib::Headers headers;
    if (!authorization.isEmpty())
        headers.emplace("Authorization", authorization.toStdString());
    const auto result = client.Get(path.toStdString(), headers);
    return result ? Decode(result->status, result->body) : ApiReply();
}

ApiReply ApiClient::PostRaw(const QString &path, const std::string &body) const
{
    httplib::Client client("127.0.0.1", m_port);
    const httplib::Headers headers{{"Authorization", "Bearer " + m_account.token.toStdString()}};
    const auto result = client.Post(path.toStdString(), headers, body, "application/json");
    return result ? Decode(result->status, result->body) : ApiReply();
}

ApiReply ApiClient::Post(const QString &path, const QJsonObject &body) const
{
    return PostRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

qint64 ApiClient::AddPlan(const QJsonObject &body) const
{
    const ApiReply reply = Post(QStringLiteral("/member-remove/addPlan"), body);
    if (!reply.sealed || reply.Code() != 0)
        return 0;
    return reply.object.value(QStringLiteral("id")).toString().toLongLong();
}

int ApiClient::AddViolation(qint64 planId, const QString &room, const QString &wxid, int reason, int isKick,
                            int isCount, int kickStatus) const
{
    QJsonObject body{{QStringLiteral("plan_id"), planId},
                     {QStringLiteral("room_id"), room},
                     {QStringLiteral("violation_wxid"), wxid},
                     {QStringLiteral("violation_reason"), reason},
                     {QStringLiteral("nickname"), QStringLiteral("nick_") + wxid},
                     {QStringLiteral("is_kick"), isKick},
                     {QStringLiteral("is_count_violation_times"), isCount}};
    if (kickStatus != 0)
        body.insert(QStringLiteral("kick_status"), kickStatus);
    const ApiReply reply = Post(QStringLiteral("/member-remove/addViolation"), body);
    if (!reply.sealed || reply.Code() != 0)
        return -1;
    return reply.object.value(QStringLiteral("current_violation_times")).toInt(-1);
}

QJsonObject ApiClient::List(qint64 planId, const QUrlQuery &extra) const
{
    QUrlQuery query(extra);
    query.addQueryItem(QStringLiteral("plan_id"), QString::number(planId));
    const ApiReply reply = Get(QStringLiteral("/member-remove/violationRecord"), query);
    return reply.sealed && reply.Code() == 0 ? reply.object : QJsonObject();
}

QString DumpDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    QString dump;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    for (const char *table : {"accounts", "configs", "plans", "violations"}) {
        const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY 1;";
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            dump += QStringLiteral("no table %1\n").arg(QLatin1String(table));
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                dump += QString::fromUtf8(text ? text : "NULL") + QLatin1Char('|');
            }
            dump += QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return dump;
}

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

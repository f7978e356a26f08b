/*
 * HTTP handlers of the violation routes. Each parses a JSON body or query string through
 * CBodyReader, checks its values, calls the violation store and wraps the StoreResult with
 * ServerReply. The helpers fail a reader only while it is still Ok, so its error names the first
 * field that went wrong, and a handler replies BadRequest with it before touching the store. List
 * and page sizes are capped by kMaxListEntries or a per-route maximum.
 */
#include "server/serverroutes.h"

#include "server/bodyreader.h"
#include "server/membersummary.h"
#include "server/violationlist.h"

#include "server/httpmessage.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>

namespace {

// Keys read by more than one route.
const QString kPlanId = QStringLiteral("plan_id");
const QString kRoomId = QStringLiteral("room_id");
const QString kViolationWxid = QStringLiteral("violation_wxid");
const QString kReason = QStringLiteral("violation_reason");
const QString kIsKick = QStringLiteral("is_kick");
const QString kKickStatus = QStringLiteral("kick_status");

// The reason codes the server files violations under: 0 for a reason without a code, 1-13, 14 for
// the same content across rooms and 15 for a file.
constexpr int kKnownReasons[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The code is returned even when it fails the check, so callers must test Ok before using it. The
// accepted 0-15 matches the 16 reason rows the statistics keep.
int Reason(CBodyReader &reader)
{
    const int code = reader.Int(kReason);
    if (reader.Ok() && std::find(std::begin(kKnownReasons), std::end(kKnownReasons), code) == std::end(kKnownReasons))
        reader.Fail(QStringLiteral("字段取值错误：%1").arg(kReason));
    return code;
}

// A required text that must not be empty.
QString NonEmpty(CBodyReader &reader, const QString &key)
{
    // An empty text fails the reader here. Ok is checked first, so an earlier failure keeps its
    // message.
    const QString value = reader.String(key);
    if (reader.Ok() && value.isEmpty())
        reader.Fail(QStringLiteral("缺少字段：%1").arg(key));
    return value;
}

void ReadInviter(CBodyReader &reader, MemberRef *member)
{
    // All three inviter fields are optional and read independently.
    member->inviteWxid = reader.OptString(QStringLiteral("invite_wxid"));
    member->inviteNickname = reader.OptString(QStringLiteral("invite_nickname"));
    member->inviteHeadimgurl = reader.OptString(QStringLiteral("invite_headimgurl"));
}

// Member objects {"wxid", "nickname"?, inviter keys?} of an array.
bool ReadMembers(CBodyReader &outer, const QString &key, QList<MemberRef> *members)
{
    // An element's error is reported on outer as "key：error". The first bad element stops reading,
    // and members keeps the ones appended before it.
    const QJsonArray array = outer.Array(key);
    if (!outer.Ok())
        return false;
    for (const QJsonValue &value : array) {
        if (!value.isObject()) {
            outer.Fail(QStringLiteral("字段类型错误：%1").arg(key));
            return false;
        }
        CBodyReader reader(value.toObject());
        MemberRef member;
        member.wxid = NonEmpty(reader, QStringLiteral("wxid"));
        member.nickname = reader.OptString(QStringLiteral("nickname"));
        ReadInviter(reader, &member);
        if (!reader.Ok()) {
            outer.Fail(QStringLiteral("%1：%2").arg(key, reader.Error()));
            return false;
        }
        members->append(member);
    }
    return true;
}

// A short list of non-negative whole numbers.
bool isCodeList(const QJsonValue &value)
{
    // At most 32 entries, each a JSON number that converts to a non-negative int; the codes are
    // not compared with kKnownReasons. [3, 7] passes, while [3, -1] or ["3"] fail.
    constexpr int kMaxCodes = 32;
    if (!value.isArray() || value.toArray().size() > kMaxCodes)
        return false;
    const QJsonArray codes = value.toArray();
    for (const QJsonValue &code : codes) {
        int number = 0;
        if (!code.isDouble() || !CBodyReader::ToInt(code, &number) || number < 0)
            return false;
    }
    return true;
}

// The evidence object of a violation: only the known keys, texts as texts (at most 1024
// characters) and counts as non-negative integers, so what is stored is what lists hand out.
QJsonObject ReadEvidence(CBodyReader &outer)
{
    const QString key = QStringLiteral("evidence");
    // Absent evidence is no error and yields an empty object, which PutExtras then leaves out of
    // replies.
    if (!outer.Has(key))
        return {};
    const QJsonObject object = outer.Object(key);
    if (!outer.Ok())
        return {};
    static const QStringList texts = {QStringLiteral("keyword"), QStringLiteral("host"), QStringLiteral("appid"),
                                      QStringLiteral("account"), QStringLiteral("qr_text"),
                                      QStringLiteral("content"), QStringLiteral("ocr_text")};
    static const QStringList counts = {QStringLiteral("count"), QStringLiteral("window_s"), QStringLiteral("chars"),
                                       QStringLiteral("rows"), QStringLiteral("newcomer_s"),
                                       QStringLiteral("rooms")};
    // Lists of reason codes: the other rules a message broke.
    static const QStringList codeLists = {QStringLiteral("also")};
    constexpr int kMaxText = 1024;
    // The text read in a picture is cut short by the client; anything longer is no client's.
    const QString ocrText = QStringLiteral("ocr_text");
    constexpr int kMaxOcrText = 512;
    QJsonObject evidence;
    // Unknown keys are dropped silently. A known key with the wrong type, a text over its limit or
    // a negative count fails the whole request. {"count": 3, "foo": 1} gives {"count": 3}, and a
    // 600-character ocr_text fails.
    for (auto it = object.begin(); it != object.end(); ++it) {
        int number = 0;
        const int maxText = it.key() == ocrText ? kMaxOcrText : kMaxText;
        if (texts.contains(it.key()) && it.value().isString() && it.value().toString().size() <= maxText) {
            evidence.insert(it.key(), it.value());
        } else if (counts.contains(it.key()) && CBodyReader::ToInt(it.value(), &number) && number >= 0) {
            // The count is stored as the converted int, not as the JSON value that was sent.
            evidence.insert(it.key(), number);
        } else if (codeLists.contains(it.key()) && isCodeList(it.value())) {
            // A code list is stored as sent once isCodeList accepts it.
            evidence.insert(it.key(), it.value());
        } else if (texts.contains(it.key()) || counts.contains(it.key()) || codeLists.contains(it.key())) {
            outer.Fail(QStringLiteral("字段类型错误：evidence.%1").arg(it.key()));
            return {};
        }
    }
    return evidence;
}

} // namespace

QJsonObject CServerRoutes::AddViolation(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    // Every field is read before the range checks. Each check runs only while the reader is still
    // Ok, so the reply names the first bad field.
    CBodyReader reader(body);
    ViolationInput input;
    input.planId = reader.Id(kPlanId);
    input.roomId = NonEmpty(reader, kRoomId);
    input.member.wxid = NonEmpty(reader, kViolationWxid);
    input.reason = Reason(reader);
    input.member.nickname = reader.OptString(QStringLiteral("nickname"));
    input.isKick = reader.OptInt(kIsKick, 0);
    input.isCount = reader.OptInt(QStringLiteral("is_count_violation_times"), 0);
    input.kickStatus = reader.OptInt(kKickStatus, 0);
    ReadInviter(reader, &input.member);
    input.evidence = ReadEvidence(reader);
    input.isTrial = reader.OptInt(QStringLiteral("is_trial"), 0);
    input.wouldPunish = reader.OptInt(QStringLiteral("would_punish"), 0);
    input.warningDays = reader.OptInt(QStringLiteral("warning_days"), 0);
    input.isBlack = reader.OptInt(QStringLiteral("is_black"), 0);
    // is_trial and is_black must be 0 or 1, and warning_days must not be negative.
    if (reader.Ok() && (input.isTrial < 0 || input.isTrial > 1))
        reader.Fail(QStringLiteral("字段类型错误：is_trial"));
    if (reader.Ok() && (input.isBlack < 0 || input.isBlack > 1))
        reader.Fail(QStringLiteral("字段类型错误：is_black"));
    if (reader.Ok() && input.warningDays < 0)
        reader.Fail(QStringLiteral("字段类型错误：warning_days"));
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    qint64 id = 0;
    int times = 0;
    const StoreResult result = m_violations.Add(account.id, input, &id, &times);
    if (!result.IsOk())
        return ServerReply::Data(result);
    // The new id goes out as text and the member's current violation count as a number.
    return ServerReply::Data(result, QJsonObject{{QStringLiteral("id"), QString::number(id)},
                                                 {QStringLiteral("current_violation_times"), times}});
}

QJsonObject CServerRoutes::ViolationRecords(const ServerAccount &account, const HttpRequest &req)
{
    qint64 planId = 0;
    // plan_id comes from the query string, and text that ParseId rejects is a bad request.
    if (!CBodyReader::ParseId(ServerReply::Query(req, "plan_id"), &planId))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：plan_id"));
    ViolationListQuery query;
    query.roomId = ServerReply::Query(req, "room_id");
    query.wxid = ServerReply::Query(req, "wxid");
    query.keyword = ServerReply::Query(req, "kw");
    query.parentWxid = ServerReply::Query(req, "parent_wxid");
    // Each of these query values is parsed into the field it points at. The first one that
    // QueryCount rejects names itself in the reply.
    const std::pair<const char *, int *> counts[] = {{"status", &query.status},
                                                     {"violation_reason", &query.reason},
                                                     {"kw_type", &query.keywordType},
                                                     {"page", &query.page},
                                                     {"pagesize", &query.pageSize}};
    for (const auto &count : counts) {
        if (!ServerReply::QueryCount(req, count.first, count.second))
            return ServerReply::BadRequest(QStringLiteral("字段类型错误：%1").arg(QLatin1String(count.first)));
    }
    // kw_type must be one of the three KeywordType values.
    if (query.keywordType != ViolationListQuery::KeywordAny && query.keywordType != ViolationListQuery::KeywordInId
        && query.keywordType != ViolationListQuery::KeywordInName)
        return ServerReply::BadRequest(QStringLiteral("字段取值错误：kw_type"));
    // A page size of 0 or less becomes page 1 of 1000 entries. A larger one is cut to 1000 and
    // keeps the requested page number.
    if (query.pageSize <= 0 || query.pageSize > kMaxListEntries) {
        if (query.pageSize <= 0)
            query.page = 1;
        query.pageSize = kMaxListEntries;
    }
    QList<MemberSummary> page;
    int total = 0;
    const StoreResult result = m_violations.Summaries(account.id, planId, query, &page, &total);
    if (!result.IsOk())
        return ServerReply::Data(result);
    return ServerReply::Data(result, CViolationList::Summaries(page, total, query));
}

QJsonObject CServerRoutes::ViolationDetail(const ServerAccount &account, const HttpRequest &req)
{
    qint64 planId = 0;
    if (!CBodyReader::ParseId(ServerReply::Query(req, "plan_id"), &planId))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：plan_id"));
    // violation_wxid is required, while room_id is passed on as read, which may be empty. At most
    // kMaxListEntries rows are returned.
    const QString wxid = ServerReply::Query(req, "violation_wxid");
    if (wxid.isEmpty())
        return ServerReply::BadRequest(QStringLiteral("缺少字段：violation_wxid"));
    QList<ViolationRow> rows;
    const StoreResult result
        = m_violations.Rows(account.id, planId, ServerReply::Query(req, "room_id"), wxid, &rows, kMaxListEntries);
    if (!result.IsOk())
        return ServerReply::Data(result);
    return ServerReply::Data(result, QJsonObject{{QStringLiteral("data"), CViolationList::Details(rows)}});
}

QJsonObject CServerRoutes::Kick(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    // A bad or absent reason fails reader before any room is read, and the loop then stops on its
    // first turn.
    const int reason = Reason(reader);
    const QJsonArray rooms = reader.Array(QStringLiteral("room_ids"));
    QList<KickReport> reports;
    for (const QJsonValue &value : rooms) {
        if (!reader.Ok())
            break;
        if (!value.isObject()) {
            reader.Fail(QStringLiteral("字段类型错误：room_ids"));
            break;
        }
        // Each room object needs room_id, violation_times, kick_status and violation_wxids, with
        // optional is_black of 0 or 1. Its error reaches reader prefixed with room_ids.
        CBodyReader roomReader(value.toObject());
        KickReport report;
        report.roomId = NonEmpty(roomReader, kRoomId);
        report.times = roomReader.Int(QStringLiteral("violation_times"));
        report.kickStatus = roomReader.Int(kKickStatus);
        report.isBlack = roomReader.OptInt(QStringLiteral("is_black"), 0);
        if (report.isBlack != 0 && report.isBlack != 1)
            roomReader.Fail(QStringLiteral("字段类型错误：is_black"));
        // The return value is not needed, because ReadMembers' failure shows through
        // roomReader.Ok().
        ReadMembers(roomReader, QStringLiteral("violation_wxids"), &report.members);
        if (!roomReader.Ok())
            reader.Fail(QStringLiteral("room_ids：%1").arg(roomReader.Error()));
        reports.append(report);
    }
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    // All rooms go to AddKicks in one call under the one reason.
    return ServerReply::Data(m_violations.AddKicks(account.id, reports, reason));
}

QJsonObject CServerRoutes::RelationPunish(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    const qint64 planId = reader.Id(kPlanId);
    const QString roomId = NonEmpty(reader, kRoomId);
    const QString parent = NonEmpty(reader, kViolationWxid);
    // Unlike AddViolation, is_kick and kick_status are required here.
    const int isKick = reader.Int(kIsKick);
    const int kickStatus = reader.Int(kKickStatus);
    QList<MemberRef> members;
    // Sub-members are read only while the reader is Ok, so an earlier error is not replaced.
    if (reader.Ok())
        ReadMembers(reader, QStringLiteral("violation_sub_wxids"), &members);
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    return ServerReply::Data(m_violations.AddRelation(account.id, planId, roomId, parent, members, isKick, kickStatus));
}

QJsonObject CServerRoutes::AllViolations(const ServerAccount &account, const HttpRequest &req)
{
    // One page per request, so that no reply grows with the history: "after" (the "next" of the
    // previous page, absent or 0 at first) and "limit" (records per page).
    constexpr int kMaxPage = 1000;
    // 4 << 20 = 4194304, passed to the store together with the row limit.
    constexpr qint64 kPageBytes = 4 << 20;
    qint64 after = 0;
    const QString afterText = ServerReply::Query(req, "after");
    // An empty or "0" after starts from the first record; any other text must parse as an id.
    if (!afterText.isEmpty() && afterText != QLatin1String("0") && !CBodyReader::ParseId(afterText, &after))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：after"));
    int limit = 0;
    if (!ServerReply::QueryCount(req, "limit", &limit))
        return ServerReply::BadRequest(QStringLiteral("字段类型错误：limit"));
    // A limit of 0 or less means the full 1000: 50 stays 50, and 5000 becomes 1000.
    limit = limit <= 0 ? kMaxPage : std::min(limit, kMaxPage);
    QList<ViolationRow> rows;
    bool more = false;
    const StoreResult result = m_violations.AllViolations(account.id, after, limit, kPageBytes, &rows, &more);
    if (!result.IsOk())
        return ServerReply::Data(result);
    QJsonObject payload{{QStringLiteral("data"), CViolationList::Records(rows)}};
    // next is the last row's id, written only when the store reports more rows; its absence ends
    // paging.
    if (more && !rows.isEmpty())
        payload.insert(QStringLiteral("next"), static_cast<double>(rows.last().id));
    return ServerReply::Data(result, payload);
}

QJsonObject CServerRoutes::MarkMistaken(const ServerAccount &account, const HttpRequest &req)
{
    QJsonObject body;
    QJsonObject error;
    if (!ServerReply::Body(req, &body, &error))
        return error;
    CBodyReader reader(body);
    // Both room_id and violation_wxid are required. The reply carries how many entries were marked
    // and is_black as 0 or 1.
    const QString roomId = NonEmpty(reader, kRoomId);
    const QString wxid = NonEmpty(reader, kViolationWxid);
    if (!reader.Ok())
        return ServerReply::BadRequest(reader.Error());
    int marked = 0;
    bool isBlack = false;
    const StoreResult result = m_violations.MarkMistaken(account.id, roomId, wxid, &marked, &isBlack);
    if (!result.IsOk())
        return ServerReply::Data(result);
    return ServerReply::Data(result, QJsonObject{{QStringLiteral("count"), marked},
                                                 {QStringLiteral("is_black"), isBlack ? 1 : 0}});
}

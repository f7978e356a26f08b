#include "http/getviolationrecordlist.h"

#include "model/violationreason.h"
#include "host/qkacfg.h"
#include "http/envelopereply.h"

#include <QJsonArray>

namespace {

ViolationRecord RecordFromEntry(const QJsonObject &entry)
{
    ViolationRecord record;
    record.wxid = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("violation_wxid"));
    record.record_id = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("id")).toInt();
    record.room_id = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("room_id"));
    record.nick_name = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("nickname"));
    record.violation_times = IHttpTask::GetIntFromJsonObj(entry, QStringLiteral("violation_times"));
    record.state = IHttpTask::GetIntFromJsonObj(entry, QStringLiteral("status"));
    record.is_relation_punish = IHttpTask::GetIntFromJsonObj(entry, QStringLiteral("is_relation_punish")) == 1 ? 1 : 0;
    record.violation_reason = ViolationReason::TextFromCodeList(
        IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("violation_reasons")));
    record.is_white_member = QKaCfg::IsWhiteUser(record.wxid) ? 1 : 0;
    record.is_black_member = QKaCfg::IsBlackUser(record.wxid) ? 1 : 0;
    record.invite_wxid = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("invite_wxid"));
    record.invite_nickname = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("invite_nickname"));
    record.invite_headimgurl = IHttpTask::GetStringFromJsonObj(entry, QStringLiteral("invite_headimgurl"));
    return record;
}

} // namespace

CGetViolationRecordList::CGetViolationRecordList(QObject *parent)
    : IHttpTask(parent)
{
}

QString CGetViolationRecordList::UrlPath() const
{
    return QStringLiteral("/member-remove/violationRecord");
}

QNetworkReply *CGetViolationRecordList::SendRequest(QNetworkAccessManager *nam)
{
    // Empty texts and counts of 0 mean "no filter" and are left out.
    if (!m_query.parentWxid.isEmpty())
        SetQueryItem(QStringLiteral("parent_wxid"), m_query.parentWxid);
    SetQueryItem(QStringLiteral("plan_id"), m_query.planId);
    if (!m_query.roomId.isEmpty())
        SetQueryItem(QStringLiteral("room_id"), m_query.roomId);
    if (!m_query.wxid.isEmpty())
        SetQueryItem(QStringLiteral("wxid"), m_query.wxid);
    if (m_query.status > 0)
        SetQueryItem(QStringLiteral("status"), QString::number(m_query.status));
    if (m_query.reason > 0)
        SetQueryItem(QStringLiteral("violation_reason"), QString::number(m_query.reason));
    if (!m_query.keyword.isEmpty())
        SetQueryItem(QStringLiteral("kw"), m_query.keyword);
    if (m_query.page > 0)
        SetQueryItem(QStringLiteral("page"), QString::number(m_query.page));
    if (m_query.pageSize > 0)
        SetQueryItem(QStringLiteral("pagesize"), QString::number(m_query.pageSize));
    return Get(nam, GetRequest);
}

void CGetViolationRecordList::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Unwrap(*this, reply, QStringLiteral("访问出错"),
                                                         QStringLiteral("自动踢人：获取违规列表时应答数据为空"));
    QList<ViolationRecord> records;
    const QJsonArray data = result.data.value(QStringLiteral("data")).toArray();
    for (const QJsonValue &value : data) {
        if (value.isObject())
            records.append(RecordFromEntry(value.toObject()));
    }
    const QJsonObject pager = result.data.value(QStringLiteral("pager")).toObject();
    m_handler(result.code, records, GetIntFromJsonObj(pager, QStringLiteral("numPages")),
              GetIntFromJsonObj(pager, QStringLiteral("numRecords")), result.message);
}

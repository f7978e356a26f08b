#include "http/getviolationrecorddetail.h"

#include "model/violationreason.h"
#include "http/envelopereply.h"

#include <QDateTime>
#include <QJsonArray>

namespace {
constexpr int kStateRemoved = 1;
constexpr int kStateWarned = 2;
constexpr int kKickFailed = 2;
}

CGetViolationRecordDetail::CGetViolationRecordDetail(QObject *parent)
    : IHttpTask(parent)
{
}

void CGetViolationRecordDetail::SetMember(const QString &planId, const QString &roomId, const QString &wxid)
{
    m_planId = planId;
    m_roomId = roomId;
    m_wxid = wxid;
}

QString CGetViolationRecordDetail::Description(const QString &reason, int times, int state, int kickStatus)
{
    const QString because = QStringLiteral("因【") + reason + QStringLiteral("】");
    if (state == kStateRemoved && kickStatus != kKickFailed) {
        return times > 0 ? because + QStringLiteral("被警告%1次后踢出").arg(times) : because + QStringLiteral("被踢出");
    }
    if (state == kStateRemoved) {
        return times > 0 ? because + QStringLiteral("被警告%1次后踢出失败(非群主群)").arg(times)
                         : because + QStringLiteral("踢出失败(非群主群)");
    }
    if (state == kStateWarned)
        return because + QStringLiteral("被警告");
    return QString();
}

QString CGetViolationRecordDetail::UrlPath() const
{
    return QStringLiteral("/member-remove/violationDetail");
}

QNetworkReply *CGetViolationRecordDetail::SendRequest(QNetworkAccessManager *nam)
{
    SetQueryItem(QStringLiteral("plan_id"), m_planId);
    SetQueryItem(QStringLiteral("room_id"), m_roomId);
    SetQueryItem(QStringLiteral("violation_wxid"), m_wxid);
    return Get(nam, GetRequest);
}

void CGetViolationRecordDetail::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    const CEnvelopeReply result = CEnvelopeReply::Unwrap(*this, reply, QStringLiteral("访问出错"),
                                                         QStringLiteral("自动踢人：获取违规详情时应答数据为空"));
    QList<ViolationRecord> records;
    const QJsonArray data = result.data.value(QStringLiteral("data")).toArray();
    for (const QJsonValue &value : data) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        ViolationRecord record;
        record.wxid = GetStringFromJsonObj(entry, QStringLiteral("violation_wxid"));
        const qint64 ctime = GetStringFromJsonObj(entry, QStringLiteral("ctime")).toLongLong();
        record.timestamp = QDateTime::fromSecsSinceEpoch(ctime).toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
        record.violation_times = GetIntFromJsonObj(entry, QStringLiteral("violation_times"));
        record.kick_status = GetIntFromJsonObj(entry, QStringLiteral("kick_status"));
        record.state = GetIntFromJsonObj(entry, QStringLiteral("state"));
        const QString reason =
            ViolationReason::TextFromCode(GetIntFromJsonObj(entry, QStringLiteral("violation_reason")));
        record.violation_reason = Description(reason, record.violation_times, record.state, record.kick_status);
        records.append(record);
    }
    m_handler(result.code, records, result.message);
}

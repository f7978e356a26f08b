/*
 * Asks for the plug-in setting named by GetTqrConfigName and fills a GlobalSetting from the
 * reply's data object. An empty or error reply gives the handler the default setting together with
 * the reply's code. Any other reply reports code 0, even when fields are missing.
 */
#include "http/getconfiginfo.h"

#include "host/qkabasic.h"

#include <QJsonDocument>

namespace {
const QString kConfigErrcode = QStringLiteral("errcode");
const QString kInsertBlack = QStringLiteral("is_insert_black");
}

CGetConfigInfo::CGetConfigInfo(Handler handler)
    : TEnvelopeTask(EnvelopePolicy::GetConfigInfo, std::move(handler))
{
    AddQuery(QStringLiteral("config_name"), GetTqrConfigName());
}

void CGetConfigInfo::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    const QJsonObject &obj = reply.data;
    QKaBasic::LogDebug(QStringLiteral("CGetConfigInfo:") + QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    GlobalSetting setting;
    // A reply that carries "errcode" is an error reply, whatever the code.
    if (obj.isEmpty() || obj.contains(kConfigErrcode)) {
        handler(reply.code, setting);
        return;
    }
    // Without "is_insert_black" no field is read, and the default setting is reported with code 0.
    if (obj.contains(kInsertBlack)) {
        // Only the value 1 sets a flag; 2 or -1, for example, become 0.
        setting.is_insert_black = GetIntFromJsonObj(obj, kInsertBlack) == 1 ? 1 : 0;
        setting.url_white = GetStringFromJsonObj(obj, QStringLiteral("url_white"));
        setting.app_white = GetStringFromJsonObj(obj, QStringLiteral("app_white"));
        setting.AutoAddPlanID = GetStringFromJsonObj(obj, QStringLiteral("AutoAddPlanID"));
        setting.publicwxid_list = GetStringFromJsonObj(obj, QStringLiteral("publicwxid_list"));
        setting.qr_white = GetIntFromJsonObj(obj, QStringLiteral("qr_white")) == 1 ? 1 : 0;
        setting.exempt_managers = GetIntFromJsonObj(obj, QStringLiteral("exempt_managers")) == 1 ? 1 : 0;
    }
    handler(0, setting);
}

#include "http/getconfiginfo.h"

#include "host/qkabasic.h"
#include "http/envelopereply.h"

#include <QJsonDocument>

namespace {
const QString kErrcode = QStringLiteral("errcode");
const QString kInsertBlack = QStringLiteral("is_insert_black");
}

CGetConfigInfo::CGetConfigInfo(QObject *parent)
    : CHttpTaskGetPluginCfg(parent)
{
}

QString CGetConfigInfo::UrlPath() const
{
    return QStringLiteral("/config/get");
}

QNetworkReply *CGetConfigInfo::SendRequest(QNetworkAccessManager *nam)
{
    SetQueryItem(QStringLiteral("config_name"), GetTqrConfigName());
    return Get(nam, GetRequest);
}

void CGetConfigInfo::HandleReply(QNetworkReply *reply)
{
    if (!m_handler)
        return;
    QJsonObject obj;
    ParseReply(reply, obj);
    QKaBasic::LogDebug(QStringLiteral("CGetConfigInfo:") + QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    GlobalSetting setting;
    if (obj.isEmpty()) {
        QKaBasic::LogInfo(QStringLiteral("get config error{}"));
        m_handler(-1, setting);
        return;
    }
    if (obj.contains(kErrcode)) {
        QKaBasic::LogInfo(QStringLiteral("get config error")
                          + QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
        m_handler(GetIntFromJsonObj(obj, kErrcode), setting);
        return;
    }
    if (obj.contains(kInsertBlack)) {
        setting.is_insert_black = GetIntFromJsonObj(obj, kInsertBlack) == 1 ? 1 : 0;
        setting.url_white = GetStringFromJsonObj(obj, QStringLiteral("url_white"));
        setting.app_white = GetStringFromJsonObj(obj, QStringLiteral("app_white"));
        setting.AutoAddPlanID = GetStringFromJsonObj(obj, QStringLiteral("AutoAddPlanID"));
        setting.publicwxid_list = GetStringFromJsonObj(obj, QStringLiteral("publicwxid_list"));
        setting.qr_white = GetIntFromJsonObj(obj, QStringLiteral("qr_white")) == 1 ? 1 : 0;
        setting.exempt_managers = GetIntFromJsonObj(obj, QStringLiteral("exempt_managers")) == 1 ? 1 : 0;
    }
    m_handler(0, setting);
}

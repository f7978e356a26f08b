#include "model/globalsetting.h"

namespace {

const QLatin1String kInsertBlack("is_insert_black");
const QLatin1String kUrlWhite("url_white");
const QLatin1String kAppWhite("app_white");
const QLatin1String kAutoAddPlanId("AutoAddPlanID");
const QLatin1String kPublicWxids("publicwxid_list");

} // namespace

QJsonObject GlobalSetting::ToJson() const
{
    QJsonObject obj;
    obj.insert(kInsertBlack, is_insert_black != 0 ? 1 : 0);
    obj.insert(kUrlWhite, url_white);
    obj.insert(kAppWhite, app_white);
    obj.insert(kAutoAddPlanId, AutoAddPlanID);
    obj.insert(kPublicWxids, publicwxid_list);
    return obj;
}

GlobalSetting GlobalSetting::FromJson(const QJsonObject &obj)
{
    GlobalSetting s;
    if (obj.isEmpty() || !obj.contains(kInsertBlack))
        return s;
    s.is_insert_black = obj.value(kInsertBlack).toInt(0) == 1 ? 1 : 0;
    s.url_white = obj.value(kUrlWhite).toString();
    s.app_white = obj.value(kAppWhite).toString();
    s.AutoAddPlanID = obj.value(kAutoAddPlanId).toString();
    s.publicwxid_list = obj.value(kPublicWxids).toString();
    return s;
}

bool GlobalSetting::operator==(const GlobalSetting &other) const
{
    return is_insert_black == other.is_insert_black && app_white == other.app_white
        && url_white == other.url_white && AutoAddPlanID == other.AutoAddPlanID
        && publicwxid_list == other.publicwxid_list;
}

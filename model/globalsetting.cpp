/*
 * Converts GlobalSetting to and from the configuration's JSON object and compares two settings
 * field by field. ToJson always writes the switch and the four texts, and writes the two newer
 * switches only when they are on. FromJson reads a missing or non-1 switch as off.
 */
#include "model/globalsetting.h"

namespace {

const QLatin1String kInsertBlack("is_insert_black");
const QLatin1String kUrlWhite("url_white");
const QLatin1String kAppWhite("app_white");
const QLatin1String kAutoAddPlanId("AutoAddPlanID");
const QLatin1String kPublicWxids("publicwxid_list");
// Options written only when on, so a setting without them is stored as before.
const QLatin1String kQrWhite("qr_white");
const QLatin1String kExemptManagers("exempt_managers");

} // namespace

QJsonObject GlobalSetting::ToJson() const
{
    QJsonObject obj;
    // Any non-zero value is written as 1, so FromJson reads it back as on.
    obj.insert(kInsertBlack, is_insert_black != 0 ? 1 : 0);
    obj.insert(kUrlWhite, url_white);
    obj.insert(kAppWhite, app_white);
    obj.insert(kAutoAddPlanId, AutoAddPlanID);
    obj.insert(kPublicWxids, publicwxid_list);
    if (qr_white == 1)
        obj.insert(kQrWhite, 1);
    if (exempt_managers == 1)
        obj.insert(kExemptManagers, 1);
    return obj;
}

GlobalSetting GlobalSetting::FromJson(const QJsonObject &obj)
{
    GlobalSetting s;
    // Without the switch key, the object is taken as never stored and every default is kept, even
    // when other keys are present.
    if (obj.isEmpty() || !obj.contains(kInsertBlack))
        return s;
    s.is_insert_black = obj.value(kInsertBlack).toInt(0) == 1 ? 1 : 0;
    s.url_white = obj.value(kUrlWhite).toString();
    s.app_white = obj.value(kAppWhite).toString();
    s.AutoAddPlanID = obj.value(kAutoAddPlanId).toString();
    s.publicwxid_list = obj.value(kPublicWxids).toString();
    // Absent keys read as 0, which matches ToJson leaving them out when they are off.
    s.qr_white = obj.value(kQrWhite).toInt(0) == 1 ? 1 : 0;
    s.exempt_managers = obj.value(kExemptManagers).toInt(0) == 1 ? 1 : 0;
    return s;
}

bool GlobalSetting::operator==(const GlobalSetting &other) const
{
    return is_insert_black == other.is_insert_black && app_white == other.app_white
        && url_white == other.url_white && AutoAddPlanID == other.AutoAddPlanID
        && publicwxid_list == other.publicwxid_list && qr_white == other.qr_white
        && exempt_managers == other.exempt_managers;
}

#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Settings shared by all plans, stored in the server configuration.
struct GlobalSetting
{
    int is_insert_black = 0; // 0/1: blacklist members that advanced mode removes
    QString app_white;       // appids joined with ","
    QString url_white;       // one entry per line
    QString AutoAddPlanID;   // plan that newly joined rooms are added to
    QString publicwxid_list; // public accounts whose cards are allowed, joined with ","
    int qr_white = 0;        // 0/1: QR codes that only name white-listed hosts or accounts are allowed
    int exempt_managers = 0; // 0/1: a room's owner and managers are never punished there

    // The configuration value object; "is_insert_black" is 1 exactly when the switch is on.
    QJsonObject ToJson() const;
    // An object without "is_insert_black" gives the default setting; the switch is on only for 1.
    static GlobalSetting FromJson(const QJsonObject &obj);

    bool operator==(const GlobalSetting &other) const;
    bool operator!=(const GlobalSetting &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(GlobalSetting)

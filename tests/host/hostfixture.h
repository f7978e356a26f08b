#pragma once

#include "host/sim/actionjournal.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

// A small world: the account owns room A, manages room B, and is a plain member of room C.
namespace HostFixture {

inline const QString kRoomA = QStringLiteral("10001@chatroom");
inline const QString kRoomB = QStringLiteral("10002@chatroom");
inline const QString kRoomC = QStringLiteral("10003@chatroom");

inline QJsonObject world()
{
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "friends": [{"wxid": "wxid_friend", "nickname": "Friend", "alias": "friend_alias"}],
      "rooms": [
        {"id": "10001@chatroom", "name": "Room A", "owner": "wxid_admin", "managers": ["wxid_mgr"],
         "members": [
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_mgr", "nickname": "Mgr"},
           {"wxid": "wxid_u1", "nickname": "U1", "display": "U1 in room", "inviter": "wxid_admin"},
           {"wxid": "wxid_u2", "nickname": "U2", "inviter": "wxid_u1"}]},
        {"id": "10002@chatroom", "name": "Room B", "owner": "wxid_other", "managers": ["wxid_admin", "wxid_mgr2"],
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_admin", "nickname": "Admin"},
           {"wxid": "wxid_mgr2", "nickname": "Mgr2"},
           {"wxid": "wxid_u1", "nickname": "U1"}]},
        {"id": "10003@chatroom", "name": "Room C", "owner": "wxid_other",
         "members": [
           {"wxid": "wxid_other", "nickname": "Other"},
           {"wxid": "wxid_u1", "nickname": "U1"}]}
      ],
      "blacklist": ["wxid_bad"],
      "whitelist": ["wxid_good"],
      "account_settings": {"KPPageUserCfg.is_video": true, "KPPageUserCfg.bomb_row_count": 10}
    })";
    return QJsonDocument::fromJson(json).object();
}

// Fresh world and empty journal on the process-wide facade.
inline bool reset(QString *error = nullptr)
{
    // Queued platform events of an earlier world would arrive in the new one.
    QCoreApplication::sendPostedEvents();
    CSimAccess::Journal()->clear();
    return CSimAccess::Platform()->loadWorld(world(), error);
}

} // namespace HostFixture

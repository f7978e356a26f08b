#pragma once

// The simulated host for the record, room and invitation widgets. The account owns room One
// and manages room Two; in room One the member u1 was invited by the inviter, u1 invited u2
// and u3, u2 invited u4, u5 and u6 invited each other; "good" (invited by u1) is white-listed,
// "bad" black-listed. One member's nickname looks like markup.
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "host/sim/simplatform.h"
#include "model/violationrecord.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace RecordsFixture {

inline const QString kRoom1 = QStringLiteral("40001@chatroom");
inline const QString kRoom2 = QStringLiteral("40002@chatroom");
inline const QString kRoom3 = QStringLiteral("40003@chatroom");
inline const QString kAdmin = QStringLiteral("wxid_admin");
inline const QString kMarkupName = QStringLiteral("<b>粗体</b>&amp;");

inline QJsonObject world()
{
    const char *json = R"({
      "account": {"wxid": "wxid_admin", "nickname": "管理员"},
      "friends": [{"wxid": "wxid_u1", "nickname": "张三"}],
      "rooms": [
        {"id": "40001@chatroom", "name": "产品交流群", "owner": "wxid_admin",
         "members": [
           {"wxid": "wxid_admin", "nickname": "管理员"},
           {"wxid": "wxid_inviter", "nickname": "邀请人"},
           {"wxid": "wxid_u1", "nickname": "张三", "display": "三哥", "inviter": "wxid_inviter"},
           {"wxid": "wxid_u2", "nickname": "李四", "inviter": "wxid_u1"},
           {"wxid": "wxid_u3", "nickname": "<b>粗体</b>&amp;", "inviter": "wxid_u1"},
           {"wxid": "wxid_u4", "nickname": "赵六", "inviter": "wxid_u2"},
           {"wxid": "wxid_u5", "nickname": "孙七", "inviter": "wxid_u6"},
           {"wxid": "wxid_u6", "nickname": "周八", "inviter": "wxid_u5"},
           {"wxid": "wxid_good", "nickname": "白名单成员", "inviter": "wxid_u1"},
           {"wxid": "wxid_bad", "nickname": "黑名单成员"}]},
        {"id": "40002@chatroom", "name": "技术讨论群", "owner": "wxid_other", "managers": ["wxid_admin"],
         "members": [
           {"wxid": "wxid_other", "nickname": "群主甲"},
           {"wxid": "wxid_admin", "nickname": "管理员"},
           {"wxid": "wxid_u1", "nickname": "张三"},
           {"wxid": "wxid_u2", "nickname": "李四"}]},
        {"id": "40003@chatroom", "name": "闲聊群", "owner": "wxid_other",
         "members": [
           {"wxid": "wxid_other", "nickname": "群主甲"},
           {"wxid": "wxid_admin", "nickname": "管理员"},
           {"wxid": "wxid_u8", "nickname": "吴九", "inviter": "wxid_other"}]}
      ],
      "blacklist": ["wxid_bad"],
      "whitelist": ["wxid_good"]
    })";
    return QJsonDocument::fromJson(json).object();
}

// Fresh world and journal, with the host's files in a temporary folder.
inline bool reset(const QTemporaryDir &dir, QString *error = nullptr)
{
    CHostStorage::setDataRoot(dir.path());
    QCoreApplication::sendPostedEvents();
    CSimAccess::Journal()->clear();
    const bool ok = CSimAccess::Platform()->loadWorld(world(), error);
    QCoreApplication::sendPostedEvents();
    CSimAccess::Journal()->clear();
    return ok;
}

inline ViolationRecord record(const QString &wxid, const QString &room, int times = 1,
                              const QString &reason = QStringLiteral("发二维码"), bool relations = false,
                              const QString &time = QStringLiteral("2026-12-01 10:00:00.000"), int state = 2)
{
    ViolationRecord r;
    r.wxid = wxid;
    r.room_id = room;
    r.violation_times = times;
    r.violation_reason = reason;
    r.is_relation_punish = relations ? 1 : 0;
    r.timestamp = time;
    r.state = state;
    r.nick_name = wxid;
    return r;
}

} // namespace RecordsFixture

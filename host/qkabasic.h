#pragma once

#include "host/qkachatroominfo.h"
#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"
#include "host/qkauserinfo.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QStringList>

class IHostPlatform;
class QWidget;

// The host facade: identity, rooms, actions, pictures, logs, and the platform's events as
// signals. One per process (Instance/Release). The operations are static so they may be
// called either way (QKaBasic::NickName(...) or QKaBasic::Instance()->NickName(...)), from
// any thread. Signals are emitted on the thread the facade lives on (the GUI thread).
// Calls that change the platform or talk to the operator are recorded by the platform.
// The platform comes from the factory the host application (or a test) sets; without one the
// facade stands for a host where nobody is logged in.
class QKaBasic : public QObject
{
    Q_OBJECT
public:
    static QKaBasic *Instance();
    static void Release();

    // Makes the platform of every facade Instance() creates from now on (after a Release
    // too); the facade owns it. A facade that stands without a platform takes one at once.
    // Set it before the facade is used from other threads.
    using PlatformFactory = IHostPlatform *(*)();
    static void SetPlatformFactory(PlatformFactory factory);
    // Shows ShowTipMsg's tips on the GUI thread (the host's widgets library sets it when it
    // is loaded); without one a tip is only recorded and signalled.
    using TipPresenter = void (*)(const QString &text, int type, QWidget *anchor);
    static void SetTipPresenter(TipPresenter presenter);

    // Identity
    static QString LoginUserID();          // empty while logged out
    static bool IsUserLogin();
    static bool IsFriend(const QString &wxid);
    // With a room id: the member's name in that room. Without: the contact's or room's name.
    static QString NickName(const QString &id, const QString &roomId = QString());
    static QString UserName(const QString &wxid);            // account name (alias, else the id)
    static QString UserRoomName(const QString &wxid, const QString &roomId); // display name in the room
    static QKaUserInfo UserInfo(const QString &wxid);
    // GUI thread only (a placeholder picture drawn from the name).
    static QPixmap GetUserHeadImg(const QString &wxid);
    static QStringList GetAllOwnerIdList();                  // rooms the account owns
    // The account's rooms holding wxid; with managedOnly only those it owns or manages.
    static QStringList UserRoomIDList(const QString &wxid, bool managedOnly = false);

    // Rooms
    static QKaChatRoomInfo RoomInfo(const QString &roomId);
    static bool IsRoomOwner(const QString &userId, const QString &roomId);
    static bool IsRoomManager(const QString &userId, const QString &roomId);
    static bool IsRoomOwnerOrRoomManager(const QString &userId, const QString &roomId);

    // Actions. A removal needs the account to be owner or manager of the room and the member
    // to be present (not the owner; a manager only by the owner); members removed are
    // reported by a later sgnRoomMemDecrease. addToBlack blacklists the member even when the
    // removal itself is refused.
    static bool DelRoomMember(const QString &roomId, const QString &memberId, bool addToBlack);
    static bool DelRoomMemberList(const QString &roomId, const QStringList &memberIds);
    // Blacklists the member when asked, then removes them from every room of the account
    // where that is allowed. Returns those rooms. reason, text and flag are only journalled.
    static QStringList DelAllRoomMember(const QString &memberId, const QString &reason, const QString &roomId,
                                        const QString &text, bool addToBlack, bool flag);
    // The text may hold QKaSendMsg::atlistReplace placeholders for the members of atList.
    static bool SendRoomMsg(const QString &roomId, const QString &text, const QStringList &atList = QStringList());
    static void ShowTipMsg(const QString &text, int type = 1, QWidget *parent = nullptr);
    static void PluginDoWork(const QString &target, const QJsonObject &object, bool flag);

    // Pictures
    static QString GetImage(const QString &key);             // local file, empty until saved
    static QString CreateMsgImageName(const QString &key);   // where that picture is kept
    // The text without the mentions ("@" + room name + U+2005, a space or the end) of atList.
    static QString RemoveAtUserListFromMsg(const QString &content, const QString &roomId, const QStringList &atList);

    // Logs
    static void LogInfo(const QString &text);
    static void LogError(const QString &text);
    static void LogDebug(const QString &text);
    static void AddOPLog(int type, const QString &text);
    static void UploadKeyPoint(const QString &key);

signals:
    void sgnRecvMsg(const QKaRecvMsg &msg);
    void sgnNewImageSaved(const QString &cdn_url, const QString &local_file);
    void sgnRoomMemInfo(const QString &roomid, const QHash<QString, QKaRoomMemInfo> &memdetails);
    void sgnRoomMemIncrease(const QString &room_id, const QSet<QString> &member_wxids);
    void sgnRoomMemDecrease(const QString &room_id, const QSet<QString> &member_wxids);
    void sgnNewRoom(const QString &roomid);
    // For a host application's own display; queued to the facade's thread.
    void sgnTipMsg(const QString &text, int type);
    void sgnPluginDoWork(const QString &target, const QJsonObject &object, bool flag);

private:
    friend class QKaCfg;
    friend class QKaUserCfg;
    friend class CSimAccess;

    explicit QKaBasic(QObject *parent = nullptr);
    ~QKaBasic() override;

    static IHostPlatform *platform();
    void install(IHostPlatform *platform);
    void journal(const QString &op, const QList<QPair<QString, QJsonValue>> &args);

    IHostPlatform *m_platform = nullptr;
    bool m_offline = true;
    // Keeps effect and journal entry of one call together, so the journal order is the effect order.
    QMutex m_callMutex;
};

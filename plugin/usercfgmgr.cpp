/*
 * Acts as the plug-in's event hub: a singleton created on first use that owns a CChatRoomMgr and a
 * CRemoveSchemeMgr. StartWork connects the host's signals. Room messages and member events go
 * through CChatRoomMgr to the advanced manager, saved images and new rooms go to it directly, and
 * text from friends in one-to-one chats is checked for a removal command. StopWork disconnects and
 * clears the scheme store, and Release deletes the hub together with its child managers.
 */
#include "plugin/usercfgmgr.h"

#include "advance/advancechatroommgr.h"
#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "plugin/chatroommgr.h"
#include "plugin/removemembercommand.h"
#include "plugin/removeschememgr.h"

namespace {
// The instance is deleted only by Release, and Instance builds a new one after that.
CUserCfgMgr *g_instance = nullptr;
const QString kCommandScheme = QStringLiteral("vr://");
// Type number passed to AddOPLog for removal-by-command entries.
constexpr int kOpLogType = 1;
}

CUserCfgMgr *CUserCfgMgr::Instance()
{
    if (!g_instance)
        g_instance = new CUserCfgMgr;
    return g_instance;
}

void CUserCfgMgr::Release()
{
    // Deleting the hub also deletes both child managers, since they were created with it as
    // parent.
    delete g_instance;
    g_instance = nullptr;
}

CUserCfgMgr::CUserCfgMgr()
    : QObject(nullptr)
{
}

// Qt drops the host's connections to the hub and its receiver as they go.
CUserCfgMgr::~CUserCfgMgr() = default;

CChatRoomMgr *CUserCfgMgr::ChatRoomMgr()
{
    if (!m_chatRoomMgr)
        m_chatRoomMgr = new CChatRoomMgr(this);
    return m_chatRoomMgr;
}

CRemoveSchemeMgr *CUserCfgMgr::RemoveSchemeMgr()
{
    if (!m_removeSchemeMgr)
        m_removeSchemeMgr = new CRemoveSchemeMgr(this);
    return m_removeSchemeMgr;
}

void CUserCfgMgr::disconnectHost()
{
    QKaBasic *basic = QKaBasic::Instance();
    // Drops every connection from the host object to the receiver and to the hub, in either
    // direction of use.
    if (m_chatRoomMgr)
        disconnect(basic, nullptr, m_chatRoomMgr, nullptr);
    disconnect(basic, nullptr, this, nullptr);
}

void CUserCfgMgr::StartWork()
{
    // Disconnecting first means that a second StartWork leaves each signal connected once rather
    // than twice.
    disconnectHost();
    QKaBasic *basic = QKaBasic::Instance();
    CChatRoomMgr *rooms = ChatRoomMgr();
    connect(basic, &QKaBasic::sgnRecvMsg, this, &CUserCfgMgr::OnRecvMsg);
    connect(basic, &QKaBasic::sgnNewImageSaved, this, &CUserCfgMgr::OnNewImageSaved);
    connect(basic, &QKaBasic::sgnRoomMemInfo, rooms, &CChatRoomMgr::OnRoomMemInfo);
    connect(basic, &QKaBasic::sgnRoomMemIncrease, rooms, &CChatRoomMgr::OnRoomMemIncrease);
    connect(basic, &QKaBasic::sgnRoomMemDecrease, rooms, &CChatRoomMgr::OnRoomMemDecrease);
    connect(basic, &QKaBasic::sgnNewRoom, this, &CUserCfgMgr::OnNewRoom);
    CAdvanceChatRoomMgr::Instance()->ForgetMissedLeaves();
}

void CUserCfgMgr::StopWork()
{
    disconnectHost();
    // Only the scheme cache is cleared; the room receiver object stays, and the next StartWork
    // reconnects it.
    if (m_removeSchemeMgr)
        m_removeSchemeMgr->Clear();
}

bool CUserCfgMgr::IsWhiteUser(const QString &wxid)
{
    return QKaCfg::IsWhiteUser(wxid);
}

bool CUserCfgMgr::IsBlackUser(const QString &wxid)
{
    return QKaCfg::IsBlackUser(wxid);
}

void CUserCfgMgr::OnRecvMsg(const QKaRecvMsg &msg)
{
    // Any message with a room id goes to the room receiver whatever its type; the rest of the
    // method handles one-to-one chats.
    if (!msg.SendRoomId().isEmpty()) {
        ChatRoomMgr()->OnRecvRoomMsg(msg);
        return;
    }
    const QString sender = msg.SendUserId();
    if (!QKaBasic::IsFriend(sender))
        return;
    // A quick prefix test before parsing; Parse repeats it and also requires the command host, uid
    // and rid.
    if (msg.type != QKaRecvMsg::Text || !msg.content.startsWith(kCommandScheme))
        return;
    const CRemoveMemberCommand command = CRemoveMemberCommand::Parse(msg.content);
    if (command.IsNull())
        return;
    runRemoveCommand(sender, command);
}

void CUserCfgMgr::runRemoveCommand(const QString &senderId, const CRemoveMemberCommand &command)
{
    const QString memberId = command.MemberId();
    const QString roomId = command.RoomId();
    // Being a friend gives no right in a room: only the room's owner or managers, or a
    // white-listed friend, may order a removal, and never of the account, the owner or a
    // white-listed member.
    if (!mayCommand(senderId, roomId) || isProtected(memberId, roomId)) {
        QKaBasic::LogInfo(QStringLiteral("CUserCfgMgr::OnRecvMsg:refused removal command, sender = %1, roomId = %2")
                              .arg(senderId, roomId));
        return;
    }
    // The blacklist flag comes from the command's own value, not from the scheme store's
    // "add_to_black" setting.
    if (!QKaBasic::DelRoomMember(roomId, memberId, command.AddToBlack())) {
        QKaBasic::LogInfo(QStringLiteral("CUserCfgMgr::OnRecvMsg:removal by command failed, sender = %1, roomId = %2, "
                                         "member = %3")
                              .arg(senderId, roomId, memberId));
        return;
    }
    // Only a removal the host reports as done is written to the operation log, naming the member,
    // the sender and the room.
    const QString line = QStringLiteral("%1(%2) 被好友 %3(%4)通过指令移除群聊： %5")
                             .arg(QKaBasic::NickName(memberId, QString()), QKaBasic::UserName(memberId),
                                  QKaBasic::NickName(senderId, QString()), QKaBasic::UserName(senderId),
                                  QKaBasic::NickName(roomId, QString()));
    QKaBasic::AddOPLog(kOpLogType, line);
}

bool CUserCfgMgr::mayCommand(const QString &senderId, const QString &roomId)
{
    // An empty sender is refused before any host lookup.
    if (senderId.isEmpty())
        return false;
    // Rights are checked per room: either the sender's role in the target room or the white list
    // grants them.
    return QKaBasic::IsRoomOwnerOrRoomManager(senderId, roomId) || QKaCfg::IsWhiteUser(senderId);
}

bool CUserCfgMgr::isProtected(const QString &memberId, const QString &roomId)
{
    // A room manager who is not the owner gets no protection here, and can be removed by command.
    return memberId == QKaBasic::LoginUserID() || QKaBasic::IsRoomOwner(memberId, roomId)
        || QKaCfg::IsWhiteUser(memberId);
}

void CUserCfgMgr::OnNewImageSaved(const QString &cdn_url, const QString &local_file)
{
    // Only the CDN url is forwarded; the local file path is ignored.
    Q_UNUSED(local_file)
    CAdvanceChatRoomMgr::Instance()->OnImageSaved(cdn_url);
}

void CUserCfgMgr::OnNewRoom(const QString &roomid)
{
    if (roomid.isEmpty())
        return;
    CAdvanceChatRoomMgr *mgr = CAdvanceChatRoomMgr::Instance();
    // A new room is added only when the global setting names an auto-add plan and that plan's name
    // can be found. An empty id or unknown plan leaves the room alone.
    const QString autoAddPlanId = mgr->GetGlobalSetting().AutoAddPlanID;
    if (autoAddPlanId.isEmpty())
        return;
    const QString planName = mgr->GetPlanNameByPlanIdText(autoAddPlanId);
    if (planName.isEmpty())
        return;
    QStringList rooms = mgr->GetRoomListByPlanName(planName);
    // A room already in the plan is not appended again, so repeated new-room signals add no
    // duplicates.
    if (rooms.contains(roomid))
        return;
    rooms.append(roomid);
    // The whole updated list is written back to the plan, not just the new room.
    mgr->SetRoomListToPlanByPlanName(planName, rooms, true);
}

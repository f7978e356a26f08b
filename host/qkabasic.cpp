/*
 * Implements the host facade: a process-wide QKaBasic, created on the first Instance() call under
 * a mutex, which forwards queries to an installed IHostPlatform and relays that platform's signals
 * as its own. Until a platform factory yields a platform it stands on COfflinePlatform, which
 * SetPlatformFactory can replace later. Actions that change rooms, send messages or log operations
 * hold m_callMutex while they call the platform and record a journal entry through its record, so
 * entries are written one at a time. Tips and plug-in requests reach receivers through queued
 * calls on the facade's thread.
 */
#include "host/qkabasic.h"

#include "host/headimage.h"
#include "host/hostlog.h"
#include "host/hostplatform.h"
#include "host/offlineplatform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace {
QMutex g_instanceMutex;
QKaBasic *g_instance = nullptr;
QKaBasic::PlatformFactory g_platformFactory = nullptr; // guarded by g_instanceMutex
// Set as the widgets library loads and unloads, maybe before anything else here is built:
// a constant-initialised atomic needs no construction order.
std::atomic<QKaBasic::TipPresenter> g_tipPresenter{nullptr};

// Registering these types by name lets signals carry them across threads through queued
// connections.
void registerHostTypes()
{
    qRegisterMetaType<QKaRecvMsg>("QKaRecvMsg");
    qRegisterMetaType<QKaRoomMemInfo>("QKaRoomMemInfo");
    qRegisterMetaType<QKaChatRoomInfo>("QKaChatRoomInfo");
    qRegisterMetaType<QKaUserInfo>("QKaUserInfo");
    qRegisterMetaType<QHash<QString, QKaRoomMemInfo>>("QHash<QString,QKaRoomMemInfo>");
    qRegisterMetaType<QSet<QString>>("QSet<QString>");
}

// Turns an id list into a JSON array value for journal arguments.
QJsonValue ids(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}
}

QKaBasic::QKaBasic(QObject *parent)
    : QObject(parent)
{
    registerHostTypes();
}

QKaBasic::~QKaBasic() = default;

void QKaBasic::install(IHostPlatform *platform)
{
    // The previous platform, usually the offline one, is deleted along with its connections.
    // platform must not be null, and the facade owns it from here as its child.
    delete m_platform;
    m_platform = platform;
    m_platform->setParent(this);
    connect(m_platform, &IHostPlatform::sgnRecvMsg, this, &QKaBasic::sgnRecvMsg);
    connect(m_platform, &IHostPlatform::sgnNewImageSaved, this, &QKaBasic::sgnNewImageSaved);
    connect(m_platform, &IHostPlatform::sgnRoomMemInfo, this, &QKaBasic::sgnRoomMemInfo);
    connect(m_platform, &IHostPlatform::sgnRoomMemIncrease, this, &QKaBasic::sgnRoomMemIncrease);
    connect(m_platform, &IHostPlatform::sgnRoomMemDecrease, this, &QKaBasic::sgnRoomMemDecrease);
    connect(m_platform, &IHostPlatform::sgnNewRoom, this, &QKaBasic::sgnNewRoom);
}

QKaBasic *QKaBasic::Instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new QKaBasic;
        // The factory runs while g_instanceMutex is held, and that mutex is not recursive, so the
        // factory must not call Instance or SetPlatformFactory.
        IHostPlatform *platform = g_platformFactory ? g_platformFactory() : nullptr;
        // Marks the fallback so that a later SetPlatformFactory knows it may replace it.
        g_instance->m_offline = platform == nullptr;
        g_instance->install(platform ? platform : new COfflinePlatform);
        // Created from a pool thread: the facade still belongs to the GUI thread.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && g_instance->thread() != app->thread())
            g_instance->moveToThread(app->thread());
    }
    return g_instance;
}

void QKaBasic::Release()
{
    // The pointer is taken under the lock but deleted outside it, so the facade and its platform
    // are destroyed with the mutex free; the next Instance() builds a new facade.
    QKaBasic *instance = nullptr;
    {
        QMutexLocker lock(&g_instanceMutex);
        instance = g_instance;
        g_instance = nullptr;
    }
    delete instance;
}

void QKaBasic::SetPlatformFactory(PlatformFactory factory)
{
    QMutexLocker lock(&g_instanceMutex);
    g_platformFactory = factory;
    // Only the offline fallback is replaced: an installed platform stays, and a null factory or a
    // null result leaves the offline one in place.
    if (g_instance && g_instance->m_offline && factory) {
        if (IHostPlatform *platform = factory()) {
            // The factory may run on any thread, so the new platform joins the facade's thread
            // before it becomes a child of the facade.
            platform->moveToThread(g_instance->thread());
            g_instance->install(platform);
            g_instance->m_offline = false;
        }
    }
}

void QKaBasic::SetTipPresenter(TipPresenter presenter)
{
    // Atomic, so it needs no lock and may be set before the facade exists.
    g_tipPresenter.store(presenter);
}

IHostPlatform *QKaBasic::platform()
{
    // Creates the facade on first use, so queries work before any explicit Instance() call.
    return Instance()->m_platform;
}

void QKaBasic::journal(const QString &op, const QList<QPair<QString, QJsonValue>> &args)
{
    // Callers hold m_callMutex, so journal entries are recorded one after another.
    m_platform->record(op, args);
}

QString QKaBasic::LoginUserID()
{
    return platform()->loginUserId();
}

bool QKaBasic::IsUserLogin()
{
    return platform()->isLoggedIn();
}

bool QKaBasic::IsFriend(const QString &wxid)
{
    return platform()->isFriend(wxid);
}

QString QKaBasic::NickName(const QString &id, const QString &roomId)
{
    return platform()->nickName(id, roomId);
}

QString QKaBasic::UserName(const QString &wxid)
{
    const QKaUserInfo info = platform()->contact(wxid);
    // For an unknown contact the id itself stands in for the name.
    return info.IsNull() ? wxid : info.UserName();
}

QString QKaBasic::UserRoomName(const QString &wxid, const QString &roomId)
{
    return platform()->roomInfo(roomId).Member(wxid).DisplayName();
}

QKaUserInfo QKaBasic::UserInfo(const QString &wxid)
{
    return platform()->contact(wxid);
}

QPixmap QKaBasic::GetUserHeadImg(const QString &wxid)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Pixmaps are made only on the GUI application's thread; another thread, a non-GUI application
    // or an empty id gives a null pixmap.
    if (!app || QThread::currentThread() != app->thread() || wxid.isEmpty())
        return QPixmap();
    const QPixmap picture = HeadImage::fromFile(platform()->headImage(wxid));
    if (!picture.isNull())
        return picture;
    // Without a stored picture, an image of initials is drawn from the id and nickname.
    return HeadImage::initials(wxid, NickName(wxid));
}

QStringList QKaBasic::GetAllOwnerIdList()
{
    return platform()->ownedRoomIds();
}

QStringList QKaBasic::UserRoomIDList(const QString &wxid, bool managedOnly)
{
    return platform()->roomsOf(wxid, managedOnly);
}

QKaChatRoomInfo QKaBasic::RoomInfo(const QString &roomId)
{
    return platform()->roomInfo(roomId);
}

bool QKaBasic::IsRoomOwner(const QString &userId, const QString &roomId)
{
    return platform()->isRoomOwner(userId, roomId);
}

bool QKaBasic::IsRoomManager(const QString &userId, const QString &roomId)
{
    return platform()->isRoomManager(userId, roomId);
}

bool QKaBasic::IsRoomOwnerOrRoomManager(const QString &userId, const QString &roomId)
{
    return IsRoomOwner(userId, roomId) || IsRoomManager(userId, roomId);
}

bool QKaBasic::DelRoomMember(const QString &roomId, const QString &memberId, bool addToBlack)
{
    QKaBasic *self = Instance();
    QMutexLocker lock(&self->m_callMutex);
    // The member is listed before the removal and stays listed even if the removal fails.
    if (addToBlack)
        self->m_platform->addToList(IHostPlatform::Black, {memberId});
    const bool ok = self->m_platform->removeMember(roomId, memberId);
    self->journal(QStringLiteral("DelRoomMember"), {{QStringLiteral("room"), roomId},
                                                    {QStringLiteral("member"), memberId},
                                                    {QStringLiteral("black"), addToBlack},
                                                    {QStringLiteral("ok"), ok}});
    return ok;
}

bool QKaBasic::DelRoomMemberList(const QString &roomId, const QStringList &memberIds)
{
    QKaBasic *self = Instance();
    QMutexLocker lock(&self->m_callMutex);
    bool ok = false;
    // The list removeMembers returns is dropped; the result is its allRemoved flag, which the
    // offline platform sets to false.
    self->m_platform->removeMembers(roomId, memberIds, &ok);
    self->journal(QStringLiteral("DelRoomMemberList"), {{QStringLiteral("room"), roomId},
                                                        {QStringLiteral("members"), ids(memberIds)},
                                                        {QStringLiteral("ok"), ok}});
    return ok;
}

QStringList QKaBasic::DelAllRoomMember(const QString &memberId, const QString &reason, const QString &roomId,
                                       const QString &text, bool addToBlack, bool flag)
{
    QKaBasic *self = Instance();
    QMutexLocker lock(&self->m_callMutex);
    if (addToBlack)
        self->m_platform->addToList(IHostPlatform::Black, {memberId});
    // The rooms the member was removed from are returned and journaled; reason, roomId, text and
    // flag are only recorded.
    const QStringList rooms = self->m_platform->removeEverywhere(memberId);
    self->journal(QStringLiteral("DelAllRoomMember"), {{QStringLiteral("member"), memberId},
                                                       {QStringLiteral("reason"), reason},
                                                       {QStringLiteral("room"), roomId},
                                                       {QStringLiteral("text"), text},
                                                       {QStringLiteral("black"), addToBlack},
                                                       {QStringLiteral("flag"), flag},
                                                       {QStringLiteral("rooms"), ids(rooms)}});
    return rooms;
}

bool QKaBasic::SendRoomMsg(const QString &roomId, const QString &text, const QStringList &atList)
{
    QKaBasic *self = Instance();
    QMutexLocker lock(&self->m_callMutex);
    const bool ok = self->m_platform->sendRoomMsg(roomId, text, atList);
    // The journal entry carries no result, only what was asked.
    self->journal(QStringLiteral("SendRoomMsg"), {{QStringLiteral("room"), roomId},
                                                  {QStringLiteral("text"), text},
                                                  {QStringLiteral("at"), ids(atList)}});
    return ok;
}

void QKaBasic::ShowTipMsg(const QString &text, int type, QWidget *parent)
{
    QKaBasic *self = Instance();
    {
        // Only the journal entry is made under the lock; the log write and the queued tip follow
        // without it.
        QMutexLocker lock(&self->m_callMutex);
        self->journal(QStringLiteral("ShowTipMsg"), {{QStringLiteral("text"), text}});
    }
    CHostLog::write(CHostLog::Info, QStringLiteral("tip: ") + text);
    // The tip appears on the GUI thread, over the window of `parent` if it still exists then.
    const QPointer<QWidget> anchor(parent);
    // hasAnchor tells "no parent given" apart from "parent destroyed before the tip runs": the
    // first still shows a tip, the second shows none.
    const bool hasAnchor = parent != nullptr;
    QMetaObject::invokeMethod(self, [self, text, type, anchor, hasAnchor] {
        const TipPresenter present = g_tipPresenter.load();
        // Drawn only when a presenter is set and the application is a widgets QApplication.
        if (present && qobject_cast<QApplication *>(QCoreApplication::instance()) && (!hasAnchor || anchor))
            present(text, type, anchor);
        // The signal is emitted even when no tip is drawn.
        emit self->sgnTipMsg(text, type);
    }, Qt::QueuedConnection);
}

void QKaBasic::PluginDoWork(const QString &target, const QJsonObject &object, bool flag)
{
    QKaBasic *self = Instance();
    {
        QMutexLocker lock(&self->m_callMutex);
        self->journal(QStringLiteral("PluginDoWork"), {{QStringLiteral("target"), target},
                                                       {QStringLiteral("object"), object},
                                                       {QStringLiteral("flag"), flag}});
    }
    // Queued even when called on the facade's thread, so receivers run after the caller has
    // returned.
    QMetaObject::invokeMethod(self, [self, target, object, flag] { emit self->sgnPluginDoWork(target, object, flag); },
                              Qt::QueuedConnection);
}

QString QKaBasic::GetImage(const QString &key)
{
    // An empty key gives an empty path without asking the platform.
    return key.isEmpty() ? QString() : platform()->savedImage(key);
}

QString QKaBasic::CreateMsgImageName(const QString &key)
{
    return platform()->imageFileName(key);
}

QString QKaBasic::RemoveAtUserListFromMsg(const QString &content, const QString &roomId, const QStringList &atList)
{
    const QKaChatRoomInfo room = RoomInfo(roomId);
    QStringList names;
    for (const QString &id : atList) {
        // The everyone-mention id maps to a fixed display name.
        if (id == QLatin1String("notify@all")) {
            names << QStringLiteral("所有人");
            continue;
        }
        const QKaRoomMemInfo member = room.Member(id);
        // A member not found in the room falls back to the contact's nickname.
        const QString nick = member.IsNull() ? NickName(id) : member.NickName();
        // Both the room display name and the nickname are collected, skipping empty names and
        // names already in the list.
        for (const QString &name : {member.DisplayName(), nick}) {
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    // Longer names first, so "@Bob Smith" is not cut as "@Bob".
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QString text = content;
    for (const QString &name : qAsConst(names)) {
        const QString mention = QLatin1Char('@') + name;
        // Example: "@Ann Lee ok" with name "Ann Lee" finds the mention at 0, sees a space after it
        // and removes 8 characters, leaving "ok".
        int at = text.indexOf(mention);
        while (at >= 0) {
            const int end = at + mention.size();
            if (end == text.size()) {
                // A mention at the very end is cut off with nothing after it to remove.
                text.truncate(at);
                break;
            }
            const QChar next = text.at(end);
            // U+2005, the four-per-em space, or a plain space ends a mention and is removed with
            // it; a mention followed by other text, such as "@Annie", is kept.
            if (next == QChar(0x2005) || next == QLatin1Char(' ')) {
                text.remove(at, mention.size() + 1);
                // The search resumes at the same index, because the text after it has moved left.
                at = text.indexOf(mention, at);
            } else {
                at = text.indexOf(mention, end);
            }
        }
    }
    return text;
}

void QKaBasic::LogInfo(const QString &text)
{
    CHostLog::write(CHostLog::Info, text);
}

void QKaBasic::LogError(const QString &text)
{
    CHostLog::write(CHostLog::Error, text);
}

void QKaBasic::LogDebug(const QString &text)
{
    CHostLog::write(CHostLog::Debug, text);
}

void QKaBasic::AddOPLog(int type, const QString &text)
{
    QKaBasic *self = Instance();
    {
        QMutexLocker lock(&self->m_callMutex);
        self->journal(QStringLiteral("AddOPLog"), {{QStringLiteral("type"), type}, {QStringLiteral("text"), text}});
    }
    // The operation log is written after the lock is released.
    CHostLog::writeOperation(type, text);
}

void QKaBasic::UploadKeyPoint(const QString &key)
{
    QKaBasic *self = Instance();
    QMutexLocker lock(&self->m_callMutex);
    // Nothing is uploaded here; the call leaves only a journal entry.
    self->journal(QStringLiteral("UploadKeyPoint"), {{QStringLiteral("key"), key}});
}

/*
 * Stands in for the host platform. One account, its contacts, friends, rooms and per-room sent
 * messages live under a read-write lock, while lists and settings go to CSimListStore and pictures
 * to CSimImageStore. A scenario is applied by logging in its account and merging in its people and
 * rooms. Member removals follow owner and manager rules and are reported through
 * sgnRoomMemDecrease only after the lock is released. Sent room messages are kept as transcripts
 * with their mentions filled in.
 */
#include "host/sim/simplatform.h"

#include "host/sim/actionjournal.h"
#include "host/sim/simworld.h"

#include "host/hostlog.h"
#include "host/hoststorage.h"
#include "host/qkasendmsg.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>

#include <algorithm>

namespace {
// Closes each mention that fillMentions writes.
const QChar kMentionEnd(0x2005);
}

CSimPlatform::CSimPlatform(QObject *parent)
    : IHostPlatform(parent)
    , m_journal(new CActionJournal(this))
{
}

bool CSimPlatform::loadWorld(const QJsonObject &scenario, QString *error)
{
    CSimWorld world;
    // A scenario that does not parse leaves the platform as it was.
    if (!CSimWorld::fromJson(scenario, &world, error))
        return false;
    loadWorld(world);
    return true;
}

void CSimPlatform::loadWorld(const CSimWorld &world)
{
    // Logging in first resets every table and opens the account's folder, so the lists below are
    // written to that account's files. It runs before the lock is taken because login takes the
    // lock itself.
    login(world.account);
    {
        QWriteLocker lock(&m_lock);
        // Friends and members below know better than what a saved session remembered.
        for (const QKaUserInfo &contact : world.contacts)
            m_contacts.insert(contact.WxId(), contact);
        // Each friend is added once to the friend list, and its record replaces any contact entry
        // with the same id.
        for (const QKaUserInfo &contact : world.friends) {
            if (!m_friendIds.contains(contact.WxId()))
                m_friendIds.append(contact.WxId());
            m_contacts.insert(contact.WxId(), contact);
        }
        for (const QKaChatRoomInfo &room : world.rooms) {
            m_roomOrder.append(room.RoomId());
            m_rooms.insert(room.RoomId(), room);
            // Members only fill in contacts: an existing contact keeps its record and takes the
            // member's nickname when one is given.
            for (const QKaRoomMemInfo &member : room.MemberList())
                rememberContactLocked(member);
        }
    }
    // A list absent from the scenario keeps what the account's files held.
    if (world.hasBlacklist)
        m_lists.replace(CSimListStore::Black, world.blacklist);
    if (world.hasWhitelist)
        m_lists.replace(CSimListStore::White, world.whitelist);
    // Each setting is saved to the settings file as it is set.
    for (auto it = world.accountSettings.begin(); it != world.accountSettings.end(); ++it)
        m_lists.setValue(it.key(), it.value().toVariant());
}

void CSimPlatform::login(const QKaUserInfo &account)
{
    // Dropping the previous account first clears its tables, lists, pictures and log folder.
    logout();
    const QString dir = CHostStorage::accountDir(account.WxId());
    {
        QWriteLocker lock(&m_lock);
        // A null account leaves the platform logged out. When logged in, the account itself is
        // entered among the contacts.
        m_loggedIn = !account.IsNull();
        m_account = account;
        m_accountDir = dir;
        if (m_loggedIn)
            m_contacts.insert(account.WxId(), account);
    }
    m_lists.open(dir);
    // Pictures and logs go into subfolders of the account folder; with no folder, both are unset.
    m_images.setFolder(dir.isEmpty() ? QString() : dir + QStringLiteral("/images"));
    CHostLog::setLogDir(dir.isEmpty() ? QString() : dir + QStringLiteral("/logs"));
}

void CSimPlatform::logout()
{
    {
        QWriteLocker lock(&m_lock);
        m_loggedIn = false;
        m_account = QKaUserInfo();
        m_accountDir.clear();
        m_friendIds.clear();
        m_contacts.clear();
        m_roomOrder.clear();
        m_rooms.clear();
        m_transcripts.clear();
    }
    m_lists.close();
    m_images.clear();
    m_images.setFolder(QString());
    CHostLog::setLogDir(QString());
}

bool CSimPlatform::isLoggedIn() const
{
    QReadLocker lock(&m_lock);
    return m_loggedIn;
}

QString CSimPlatform::loginUserId() const
{
    QReadLocker lock(&m_lock);
    return m_account.WxId();
}

QKaUserInfo CSimPlatform::account() const
{
    QReadLocker lock(&m_lock);
    return m_account;
}

QString CSimPlatform::accountDir() const
{
    QReadLocker lock(&m_lock);
    return m_accountDir;
}

bool CSimPlatform::isFriend(const QString &wxid) const
{
    QReadLocker lock(&m_lock);
    return !wxid.isEmpty() && m_friendIds.contains(wxid);
}

QStringList CSimPlatform::friendIds() const
{
    QReadLocker lock(&m_lock);
    return m_friendIds;
}

QKaUserInfo CSimPlatform::contact(const QString &wxid) const
{
    QReadLocker lock(&m_lock);
    return m_contacts.value(wxid);
}

QList<QKaUserInfo> CSimPlatform::contacts() const
{
    QReadLocker lock(&m_lock);
    QList<QKaUserInfo> all = m_contacts.values();
    // QHash gives no order, so contacts are sorted by id to make the list stable.
    std::sort(all.begin(), all.end(), [](const QKaUserInfo &a, const QKaUserInfo &b) { return a.WxId() < b.WxId(); });
    return all;
}

QString CSimPlatform::nickName(const QString &id, const QString &roomId) const
{
    QReadLocker lock(&m_lock);
    // Inside a room, the member's shown name wins, and an id that is not a member falls back to
    // the contact's nickname. Without a room, a room id gives the room name.
    if (!roomId.isEmpty()) {
        const QKaRoomMemInfo member = m_rooms.value(roomId).Member(id);
        if (!member.IsNull())
            return member.ShownName();
    } else if (m_rooms.contains(id)) {
        return m_rooms.value(id).RoomName();
    }
    return m_contacts.value(id).NickName();
}

QStringList CSimPlatform::roomIds() const
{
    QReadLocker lock(&m_lock);
    return m_roomOrder;
}

QKaChatRoomInfo CSimPlatform::roomInfo(const QString &roomId) const
{
    QReadLocker lock(&m_lock);
    return m_rooms.value(roomId);
}

QString CSimPlatform::headImage(const QString &wxid) const
{
    QReadLocker lock(&m_lock);
    // Rooms are searched in hash order, and the first member entry with a picture address is
    // returned.
    for (const QKaChatRoomInfo &room : m_rooms) {
        const QList<QKaRoomMemInfo> members = room.MemberList();
        for (const QKaRoomMemInfo &member : members) {
            if (member.WxId() == wxid && !member.HeadImgUrl().isEmpty())
                return member.HeadImgUrl();
        }
    }
    return QString();
}

bool CSimPlatform::isRoomOwner(const QString &wxid, const QString &roomId) const
{
    QReadLocker lock(&m_lock);
    const auto it = m_rooms.constFind(roomId);
    return !wxid.isEmpty() && it != m_rooms.constEnd() && it->Owner() == wxid;
}

bool CSimPlatform::isRoomManager(const QString &wxid, const QString &roomId) const
{
    QReadLocker lock(&m_lock);
    const auto it = m_rooms.constFind(roomId);
    return !wxid.isEmpty() && it != m_rooms.constEnd() && it->IsManager(wxid);
}

bool CSimPlatform::canRemove(const QString &roomId, const QString &memberId) const
{
    QReadLocker lock(&m_lock);
    return canRemoveLocked(roomId, memberId);
}

QStringList CSimPlatform::roomsOf(const QString &wxid, bool managedOnly) const
{
    QReadLocker lock(&m_lock);
    QStringList result;
    for (const QString &roomId : m_roomOrder) {
        const QKaChatRoomInfo &room = m_rooms[roomId];
        // The logged-in account counts as present in every room, even when it is missing from the
        // member list.
        const bool present = room.HasMember(wxid) || (wxid == m_account.WxId() && m_loggedIn);
        if (present && (!managedOnly || mayRemoveInLocked(roomId)))
            result.append(roomId);
    }
    return result;
}

QStringList CSimPlatform::ownedRoomIds() const
{
    QReadLocker lock(&m_lock);
    QStringList result;
    for (const QString &roomId : m_roomOrder) {
        if (m_loggedIn && m_rooms[roomId].Owner() == m_account.WxId())
            result.append(roomId);
    }
    return result;
}

QList<CSimPlatform::SentMessage> CSimPlatform::transcript(const QString &roomId) const
{
    QReadLocker lock(&m_lock);
    return m_transcripts.value(roomId);
}

bool CSimPlatform::removeMember(const QString &roomId, const QString &memberId)
{
    bool allRemoved = false;
    // Returns true only when the account may remove in that room and this member was actually
    // removed.
    removeMembers(roomId, {memberId}, &allRemoved);
    return allRemoved;
}

QStringList CSimPlatform::removeMembers(const QString &roomId, const QStringList &memberIds, bool *allRemoved)
{
    QStringList removed;
    bool all = false;
    {
        QWriteLocker lock(&m_lock);
        // all starts as the right to remove in the room and drops to false on any id that cannot
        // be removed. With no ids, it stays equal to that right.
        all = mayRemoveInLocked(roomId);
        for (const QString &id : memberIds) {
            if (canRemoveLocked(roomId, id) && m_rooms[roomId].RemoveMember(id))
                removed.append(id);
            else
                all = false;
        }
    }
    if (allRemoved)
        *allRemoved = all;
    if (!removed.isEmpty()) {
        const QSet<QString> ids(removed.begin(), removed.end());
        // Signals go through deliver after the lock is released, so slots may call back into the
        // platform.
        deliver([this, roomId, ids] { emit sgnRoomMemDecrease(roomId, ids); }, true);
    }
    return removed;
}

QStringList CSimPlatform::removeEverywhere(const QString &memberId)
{
    QStringList rooms;
    {
        QWriteLocker lock(&m_lock);
        for (const QString &roomId : qAsConst(m_roomOrder)) {
            if (canRemoveLocked(roomId, memberId) && m_rooms[roomId].RemoveMember(memberId))
                rooms.append(roomId);
        }
    }
    for (const QString &roomId : qAsConst(rooms)) {
        const QSet<QString> ids{memberId};
        // One signal is sent per room the member was removed from.
        deliver([this, roomId, ids] { emit sgnRoomMemDecrease(roomId, ids); }, true);
    }
    return rooms;
}

bool CSimPlatform::sendRoomMsg(const QString &roomId, const QString &text, const QStringList &atList)
{
    // fillMentions reads names through nickName, which takes the lock itself, so the text is built
    // before the write lock is taken.
    const QString shown = fillMentions(roomId, text, atList);
    QWriteLocker lock(&m_lock);
    if (!m_loggedIn || !m_rooms.contains(roomId))
        return false;
    // Each entry keeps the filled text, the mentioned ids, and the time in milliseconds since the
    // epoch.
    m_transcripts[roomId].append({shown, atList, QDateTime::currentMSecsSinceEpoch()});
    return true;
}

QString CSimPlatform::fillMentions(const QString &roomId, const QString &text, const QStringList &atList) const
{
    const QString placeholder = QString::fromUtf8(QKaSendMsg::atlistReplace);
    QString result;
    int from = 0;
    int used = 0;
    // Each placeholder in turn takes the next id of atList. Once the list is used up, the last id
    // is repeated, and with an empty list the placeholders simply disappear. Example: two
    // placeholders with atList holding only a gives "@A" twice, each followed by kMentionEnd,
    // where A is a's name or the id itself.
    for (int at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, from)) {
        result += text.midRef(from, at - from);
        if (!atList.isEmpty()) {
            const QString id = atList.at(qMin(used, atList.size() - 1));
            QString name = nickName(id, roomId);
            if (name.isEmpty())
                name = id;
            result += QLatin1Char('@') + name + kMentionEnd;
        }
        ++used;
        from = at + placeholder.size();
    }
    result += text.midRef(from);
    return result;
}

void CSimPlatform::rememberContactLocked(const QKaRoomMemInfo &member)
{
    QKaUserInfo known = m_contacts.value(member.WxId());
    if (known.IsNull())
        known = QKaUserInfo(member.WxId(), member.NickName());
    else if (!member.NickName().isEmpty())
        known.SetNickName(member.NickName());
    m_contacts.insert(member.WxId(), known);
}

bool CSimPlatform::mayRemoveInLocked(const QString &roomId) const
{
    if (!m_loggedIn)
        return false;
    const auto it = m_rooms.constFind(roomId);
    if (it == m_rooms.constEnd())
        return false;
    // The account may remove members only in a room it owns or manages, and only while logged in.
    return it->Owner() == m_account.WxId() || it->IsManager(m_account.WxId());
}

bool CSimPlatform::canRemoveLocked(const QString &roomId, const QString &memberId) const
{
    // No one removes themselves, the owner, or a non-member. Example: an account that manages the
    // room cannot remove another manager, but as owner it can.
    if (memberId.isEmpty() || !mayRemoveInLocked(roomId) || memberId == m_account.WxId())
        return false;
    const QKaChatRoomInfo &room = *m_rooms.constFind(roomId);
    if (!room.HasMember(memberId) || memberId == room.Owner())
        return false;
    // A manager may not remove another manager; the owner may.
    return !room.IsManager(memberId) || room.Owner() == m_account.WxId();
}

qint64 CSimPlatform::stampOrNow(qint64 timestamp)
{
    // A negative stamp stands for the current time.
    return timestamp >= 0 ? timestamp : QDateTime::currentMSecsSinceEpoch();
}

// The input half of CSimPlatform: what other people and the platform do.
#include "host/sim/simplatform.h"

#include "host/hostlog.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace {
// Stores the text in the optional error out-parameter and returns false, so each check can fail in
// one return statement; a null error pointer drops the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Builds the content of a picture message from fixed image attributes, with the picture key in
// both the thumbnail and the mid-image URL attributes.
QString pictureXml(const QString &key)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<msg><img aeskey=\"0123456789abcdef0123456789abcdef\" encryver=\"1\" "
               "cdnthumbaeskey=\"0123456789abcdef0123456789abcdef\" cdnthumburl=\"%1\" cdnthumblength=\"2146\" "
               "cdnthumbheight=\"120\" cdnthumbwidth=\"90\" cdnmidimgurl=\"%1\" length=\"51361\" hdlength=\"0\" "
               "md5=\"fedcba9876543210fedcba9876543210\" /></msg>")
        .arg(key);
}
}

bool CSimPlatform::checkRoomSender(const QString &roomId, const QString &from, QString *error) const
{
    QReadLocker lock(&m_lock);
    if (!m_loggedIn)
        return fail(error, QStringLiteral("nobody is logged in"));
    const auto it = m_rooms.constFind(roomId);
    if (roomId.isEmpty() || it == m_rooms.constEnd())
        return fail(error, QStringLiteral("room \"%1\" does not exist").arg(roomId));
    // The account passes even when it is not in the member list, which is what lets receiveSystem
    // use the account's own id as sender.
    if (from.isEmpty() || (!it->HasMember(from) && from != m_account.WxId()))
        return fail(error, QStringLiteral("\"%1\" is not a member of room \"%2\"").arg(from, roomId));
    return true;
}

// Passes queued as false: on the platform's thread sgnRecvMsg is emitted at once, and from other
// threads deliver queues it. Always returns true, so callers can return its result directly.
bool CSimPlatform::emitMessage(const QKaRecvMsg &msg)
{
    deliver([this, msg] { emit sgnRecvMsg(msg); }, false);
    return true;
}

bool CSimPlatform::receiveText(const QString &roomId, const QString &from, const QString &text,
                               const QStringList &atList, qint64 timestamp, QString *error)
{
    if (!checkRoomSender(roomId, from, error))
        return false;
    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::Text;
    msg.content = text;
    msg.timestamp = stampOrNow(timestamp);
    msg.SetSendRoomId(roomId);
    msg.SetSendUserId(from);
    msg.SetAtUserList(atList);
    return emitMessage(msg);
}

bool CSimPlatform::receiveRaw(const QString &roomId, const QString &from, int type, const QString &content,
                              qint64 timestamp, QString *error)
{
    // An empty room id means a one-to-one message, so only login and a non-empty sender are
    // checked; there is no membership to test.
    if (roomId.isEmpty()) {
        if (!isLoggedIn())
            return fail(error, QStringLiteral("nobody is logged in"));
        if (from.isEmpty())
            return fail(error, QStringLiteral("a one-to-one message needs a sender"));
    } else if (!checkRoomSender(roomId, from, error)) {
        return false;
    }
    QKaRecvMsg msg;
    msg.type = type;
    msg.content = content;
    msg.timestamp = stampOrNow(timestamp);
    msg.SetSendRoomId(roomId);
    msg.SetSendUserId(from);
    return emitMessage(msg);
}

// The store first expects the source file under a new key. With savedAfterMs <= 0 it saves before
// the message goes out. Otherwise the message is emitted first, and a timer later saves the file
// and emits sgnNewImageSaved.
QString CSimPlatform::receiveImage(const QString &roomId, const QString &from, const QString &file,
                                   int savedAfterMs, qint64 timestamp, QString *error)
{
    if (!checkRoomSender(roomId, from, error))
        return QString();
    // Checked before a key is made, so a missing file uses up no key.
    if (!QFileInfo(file).isFile()) {
        fail(error, QStringLiteral("picture file \"%1\" does not exist").arg(file));
        return QString();
    }
    const QString key = m_images.newKey();
    m_images.expect(key, file);
    // If an immediate save fails, no message is emitted and the store's error is returned through
    // error.
    if (savedAfterMs <= 0 && !m_images.save(key, error))
        return QString();

    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::Image;
    msg.content = pictureXml(key);
    msg.timestamp = stampOrNow(timestamp);
    msg.SetSendRoomId(roomId);
    msg.SetSendUserId(from);
    emitMessage(msg);

    if (savedAfterMs > 0) {
        // Counted before the timer starts, so scheduledImageSaves reads non-zero while a save is
        // pending; two delayed pictures give 2 until both timers have run.
        ++m_scheduledSaves;
        // With this as the context object, the lambda runs on the platform's thread and is not run
        // at all if the platform is destroyed first.
        QTimer::singleShot(savedAfterMs, this, [this, key] {
            // Counted until sgnNewImageSaved was handled.
            const auto done = qScopeGuard([this] { --m_scheduledSaves; });
            QString saveError;
            // A failed delayed save is only logged and no signal follows; the scope guard still
            // lowers the count.
            if (!m_images.save(key, &saveError)) {
                CHostLog::write(CHostLog::Error, saveError);
                return;
            }
            emit sgnNewImageSaved(key, m_images.localFile(key));
        });
    }
    return key;
}

bool CSimPlatform::receivePrivate(const QString &from, const QString &text, qint64 timestamp, QString *error)
{
    // A private message is a raw Text message with an empty room id.
    return receiveRaw(QString(), from, QKaRecvMsg::Text, text, timestamp, error);
}

bool CSimPlatform::receiveSystem(const QString &roomId, const QString &text, qint64 timestamp, QString *error)
{
    // Passing the account's id as sender reduces the check to login and room existence; the notice
    // itself carries no sender id.
    if (!checkRoomSender(roomId, loginUserId(), error))
        return false;
    QKaRecvMsg msg;
    msg.type = QKaRecvMsg::SysNotice;
    msg.content = text;
    msg.timestamp = stampOrNow(timestamp);
    msg.SetSendRoomId(roomId);
    return emitMessage(msg);
}

// Adds or updates members and reports only ids that are new to the room. With A already a member
// and B new, both records are replaced but the signal carries only {B}.
bool CSimPlatform::join(const QString &roomId, const QList<QKaRoomMemInfo> &members, QString *error)
{
    QSet<QString> joined;
    {
        QWriteLocker lock(&m_lock);
        if (!m_rooms.contains(roomId))
            return fail(error, QStringLiteral("room \"%1\" does not exist").arg(roomId));
        QKaChatRoomInfo &room = m_rooms[roomId];
        // Every member is validated before any is added, so one null member leaves the room
        // unchanged.
        for (const QKaRoomMemInfo &member : members) {
            if (member.IsNull())
                return fail(error, QStringLiteral("a joining member has no id"));
        }
        for (const QKaRoomMemInfo &member : members) {
            if (!room.HasMember(member.WxId()))
                joined.insert(member.WxId());
            room.AddMember(member);
            rememberContactLocked(member);
        }
    }
    // Emitted after the write lock is released, so a directly connected handler can query the
    // platform without blocking on the lock this thread holds.
    if (!joined.isEmpty())
        deliver([this, roomId, joined] { emit sgnRoomMemIncrease(roomId, joined); }, false);
    return true;
}

// Ids that are not members are ignored, and nothing is emitted when no one left. Members who left
// stay in the contacts.
bool CSimPlatform::leave(const QString &roomId, const QStringList &memberIds, QString *error)
{
    QSet<QString> left;
    {
        QWriteLocker lock(&m_lock);
        if (!m_rooms.contains(roomId))
            return fail(error, QStringLiteral("room \"%1\" does not exist").arg(roomId));
        QKaChatRoomInfo &room = m_rooms[roomId];
        for (const QString &id : memberIds) {
            if (room.RemoveMember(id))
                left.insert(id);
        }
    }
    if (!left.isEmpty())
        deliver([this, roomId, left] { emit sgnRoomMemDecrease(roomId, left); }, false);
    return true;
}

// Reports the current records of the listed ids that are members. Non-members are left out, and
// the signal is emitted even when none is found.
bool CSimPlatform::memberInfo(const QString &roomId, const QStringList &memberIds, QString *error)
{
    QHash<QString, QKaRoomMemInfo> details;
    {
        QReadLocker lock(&m_lock);
        const auto it = m_rooms.constFind(roomId);
        if (it == m_rooms.constEnd())
            return fail(error, QStringLiteral("room \"%1\" does not exist").arg(roomId));
        for (const QString &id : memberIds) {
            const QKaRoomMemInfo member = it->Member(id);
            if (!member.IsNull())
                details.insert(id, member);
        }
    }
    deliver([this, roomId, details] { emit sgnRoomMemInfo(roomId, details); }, false);
    return true;
}

// Changes names in place and emits no signal. Only null strings mean "unchanged", so an empty
// string clears a name.
bool CSimPlatform::rename(const QString &roomId, const QString &memberId, const QString &nickName,
                          const QString &displayName, QString *error)
{
    QWriteLocker lock(&m_lock);
    if (!m_rooms.contains(roomId))
        return fail(error, QStringLiteral("room \"%1\" does not exist").arg(roomId));
    QKaChatRoomInfo &room = m_rooms[roomId];
    // A local copy; it is written back with AddMember at the end.
    QKaRoomMemInfo member = room.Member(memberId);
    if (member.IsNull())
        return fail(error, QStringLiteral("\"%1\" is not a member of room \"%2\"").arg(memberId, roomId));
    if (!nickName.isNull()) {
        member.SetNickName(nickName);
        // The nickname is the account's own: it changes in every room.
        for (QKaChatRoomInfo &other : m_rooms) {
            QKaRoomMemInfo there = other.Member(memberId);
            if (!there.IsNull()) {
                there.SetNickName(nickName);
                other.AddMember(there);
            }
        }
        // A contact not yet known is created from the id and the new nickname.
        QKaUserInfo known = m_contacts.value(memberId, QKaUserInfo(memberId, nickName));
        known.SetNickName(nickName);
        m_contacts.insert(memberId, known);
    }
    if (!displayName.isNull())
        member.SetDisplayName(displayName);
    room.AddMember(member);
    return true;
}

// Rejects an empty or duplicate id. It appends the room to the room order, remembers its members
// as contacts, then emits sgnNewRoom after releasing the lock.
bool CSimPlatform::addRoom(const QKaChatRoomInfo &room, QString *error)
{
    const QString roomId = room.RoomId();
    {
        QWriteLocker lock(&m_lock);
        if (!m_loggedIn)
            return fail(error, QStringLiteral("nobody is logged in"));
        if (roomId.isEmpty())
            return fail(error, QStringLiteral("a new room needs an id"));
        if (m_rooms.contains(roomId))
            return fail(error, QStringLiteral("room \"%1\" already exists").arg(roomId));
        m_roomOrder.append(roomId);
        m_rooms.insert(roomId, room);
        for (const QKaRoomMemInfo &member : room.MemberList())
            rememberContactLocked(member);
    }
    deliver([this, roomId] { emit sgnNewRoom(roomId); }, false);
    return true;
}

#pragma once

#include "host/qkachatroominfo.h"
#include "host/qkarecvmsg.h"
#include "host/qkaroommeminfo.h"
#include "host/qkauserinfo.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>

// The chat platform behind the host facade: the logged-in account, its contacts and rooms,
// its lists and settings, pictures, and the effects of the account's calls. The facade owns
// one (QKaBasic::SetPlatformFactory) and only talks to the platform through here, so the
// library the plug-in links holds no platform of its own. Every operation is safe from any
// thread; the signals are emitted on the platform's thread (the facade's).
class IHostPlatform : public QObject
{
    Q_OBJECT
public:
    enum List { Black, White };
    using Args = QList<QPair<QString, QJsonValue>>;

    explicit IHostPlatform(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Account
    virtual bool isLoggedIn() const = 0;
    virtual QString loginUserId() const = 0;
    // The account's folder; empty while logged out.
    virtual QString accountDir() const = 0;

    // Contacts and rooms
    virtual bool isFriend(const QString &wxid) const = 0;
    // Anyone the platform has seen; null when unknown.
    virtual QKaUserInfo contact(const QString &wxid) const = 0;
    // With a room: the member's name there. Without: the room's or the contact's name.
    virtual QString nickName(const QString &id, const QString &roomId) const = 0;
    virtual QKaChatRoomInfo roomInfo(const QString &roomId) const = 0;
    // The member's head picture file (or file:// URL); empty when none is known.
    virtual QString headImage(const QString &wxid) const = 0;
    virtual bool isRoomOwner(const QString &wxid, const QString &roomId) const = 0;
    virtual bool isRoomManager(const QString &wxid, const QString &roomId) const = 0;
    // The account's rooms holding wxid; with managedOnly only those the account owns or manages.
    virtual QStringList roomsOf(const QString &wxid, bool managedOnly) const = 0;
    virtual QStringList ownedRoomIds() const = 0;

    // The account's black and white lists and its account-wide settings.
    virtual bool isListed(List list, const QString &wxid) const = 0;
    virtual QStringList listed(List list) const = 0;
    virtual void addToList(List list, const QStringList &wxids) = 0;
    virtual void removeFromList(List list, const QStringList &wxids) = 0;
    virtual bool containsSetting(const QString &key) const = 0;
    virtual QVariant setting(const QString &key, const QVariant &defaultValue) const = 0;
    virtual void setSetting(const QString &key, const QVariant &value) = 0;

    // Pictures of received messages, by key: the local file once saved (else empty), and
    // where that file is or will be kept.
    virtual QString savedImage(const QString &key) const = 0;
    virtual QString imageFileName(const QString &key) const = 0;

    // Effects of the account's calls. Removals need the account's permission in the room.
    virtual bool removeMember(const QString &roomId, const QString &memberId) = 0;
    // Returns the removed ids; *allRemoved tells whether every id was removed.
    virtual QStringList removeMembers(const QString &roomId, const QStringList &memberIds, bool *allRemoved = nullptr)
        = 0;
    // Removes the member from every room where the account may; returns those rooms.
    virtual QStringList removeEverywhere(const QString &memberId) = 0;
    virtual bool sendRoomMsg(const QString &roomId, const QString &text, const QStringList &atList) = 0;

    // Keeps the record of one host call that changed the platform or talked to the operator.
    // The facade calls it in the order the calls took effect.
    virtual void record(const QString &op, const Args &args) = 0;

signals:
    void sgnRecvMsg(const QKaRecvMsg &msg);
    void sgnNewImageSaved(const QString &cdn_url, const QString &local_file);
    void sgnRoomMemInfo(const QString &roomid, const QHash<QString, QKaRoomMemInfo> &memdetails);
    void sgnRoomMemIncrease(const QString &room_id, const QSet<QString> &member_wxids);
    void sgnRoomMemDecrease(const QString &room_id, const QSet<QString> &member_wxids);
    void sgnNewRoom(const QString &roomid);
};

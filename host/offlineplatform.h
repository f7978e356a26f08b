/*
 * Implements the platform interface for a host with no logged-in account: every query answers
 * false, empty or a default, and every action does nothing or reports failure. Setting lookups
 * hand back the caller's default, so settings read while offline fall back as they would for an
 * absent key. removeMembers, the only member defined out of line, also clears the caller's
 * allRemoved flag. QKaBasic installs it when no platform factory is set or the factory returns
 * null, and replaces it once a factory yields a platform.
 */
#pragma once

#include "host/hostplatform.h"

// The platform of a host where nobody is logged in: no account, contacts or rooms, empty
// lists, every action refused, nothing recorded. The facade stands on it until a platform
// factory is set.
class COfflinePlatform : public IHostPlatform
{
    Q_OBJECT
public:
    using IHostPlatform::IHostPlatform;

    bool isLoggedIn() const override { return false; }
    QString loginUserId() const override { return QString(); }
    // An empty folder path, matching CHostStorage::accountDir for an empty id.
    QString accountDir() const override { return QString(); }

    bool isFriend(const QString &) const override { return false; }
    QKaUserInfo contact(const QString &) const override { return QKaUserInfo(); }
    QString nickName(const QString &, const QString &) const override { return QString(); }
    QKaChatRoomInfo roomInfo(const QString &) const override { return QKaChatRoomInfo(); }
    QString headImage(const QString &) const override { return QString(); }
    bool isRoomOwner(const QString &, const QString &) const override { return false; }
    bool isRoomManager(const QString &, const QString &) const override { return false; }
    QStringList roomsOf(const QString &, bool) const override { return QStringList(); }
    QStringList ownedRoomIds() const override { return QStringList(); }

    bool isListed(List, const QString &) const override { return false; }
    QStringList listed(List) const override { return QStringList(); }
    void addToList(List, const QStringList &) override { }
    void removeFromList(List, const QStringList &) override { }
    bool containsSetting(const QString &) const override { return false; }
    QVariant setting(const QString &, const QVariant &defaultValue) const override { return defaultValue; }
    void setSetting(const QString &, const QVariant &) override { }

    QString savedImage(const QString &) const override { return QString(); }
    QString imageFileName(const QString &) const override { return QString(); }

    // Removals report failure, so QKaBasic journals "ok" as false.
    bool removeMember(const QString &, const QString &) override { return false; }
    QStringList removeMembers(const QString &, const QStringList &, bool *allRemoved) override;
    QStringList removeEverywhere(const QString &) override { return QStringList(); }
    bool sendRoomMsg(const QString &, const QString &, const QStringList &) override { return false; }

    // Drops every journal entry, so QKaBasic's journal writes nothing while offline.
    void record(const QString &, const Args &) override { }
};

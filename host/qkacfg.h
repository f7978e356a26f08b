#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The logged-in account's stores: black and white member lists (persisted at once) and
// its account-wide settings. Static; Instance() only serves the pointer calling form.
class QKaCfg
{
public:
    static QKaCfg *Instance();

    static bool IsWhiteUser(const QString &wxid);
    static bool IsBlackUser(const QString &wxid);
    static QStringList WhiteList();
    static QStringList BlackList();
    // notify: kept for the callers' signature; every change is journalled and saved.
    static void AddWhiteData(const QStringList &wxids, bool notify = true);
    static void AddBlackData(const QStringList &wxids, bool notify = true);
    static void DeleteWhiteData(const QStringList &wxids, bool notify = true);
    static void DeleteBlackData(const QStringList &wxids, bool notify = true);

    // The account-wide settings (keys such as "KPPageUserCfg.is_video").
    static QVariant GetUserValue(const QString &key, const QVariant &defaultValue = QVariant());
    static bool ContainsUserKey(const QString &key);
    static void SetUserValue(const QString &key, const QVariant &value);

    // The account's database folder (created on demand); empty while logged out.
    static QString UserDBPath();

private:
    static void changeList(const QString &op, int list, bool add, const QStringList &wxids);
};

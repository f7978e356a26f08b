#pragma once

#include <QString>
#include <QStringList>

// The facade's private half: removal, operation log and picture helpers. Static (callable
// as QKaBasicPrivate::DelRoomMember(...) or through Instance()); each does exactly what
// the QKaBasic operation of the same name does, journal entry included.
class QKaBasicPrivate
{
public:
    static QKaBasicPrivate *Instance();

    static bool DelRoomMember(const QString &roomId, const QString &memberId, bool addToBlack);
    static bool DelRoomMemberList(const QString &roomId, const QStringList &memberIds);
    static QStringList DelAllRoomMember(const QString &memberId, const QString &reason, const QString &roomId,
                                        const QString &text, bool addToBlack, bool flag);
    static void AddOPLog(int type, const QString &text);
    static QString GetImage(const QString &key);
    static QString CreateMsgImageName(const QString &key);
    static QString RemoveAtUserListFromMsg(const QString &content, const QString &roomId, const QStringList &atList);
};

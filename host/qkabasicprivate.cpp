/*
 * Forwards each removal, operation-log and picture call unchanged to the QKaBasic static of the
 * same name, so every check, platform effect and journal entry comes from the facade and none is
 * added here. The class holds no state; Instance() only gives callers the pointer calling form.
 */
#include "host/qkabasicprivate.h"

#include "host/qkabasic.h"

QKaBasicPrivate *QKaBasicPrivate::Instance()
{
    // A function-local static is built once, on first use, and C++11 makes that initialisation
    // thread-safe.
    static QKaBasicPrivate instance;
    return &instance;
}

bool QKaBasicPrivate::DelRoomMember(const QString &roomId, const QString &memberId, bool addToBlack)
{
    return QKaBasic::DelRoomMember(roomId, memberId, addToBlack);
}

bool QKaBasicPrivate::DelRoomMemberList(const QString &roomId, const QStringList &memberIds)
{
    return QKaBasic::DelRoomMemberList(roomId, memberIds);
}

QStringList QKaBasicPrivate::DelAllRoomMember(const QString &memberId, const QString &reason, const QString &roomId,
                                              const QString &text, bool addToBlack, bool flag)
{
    return QKaBasic::DelAllRoomMember(memberId, reason, roomId, text, addToBlack, flag);
}

void QKaBasicPrivate::AddOPLog(int type, const QString &text)
{
    QKaBasic::AddOPLog(type, text);
}

QString QKaBasicPrivate::GetImage(const QString &key)
{
    return QKaBasic::GetImage(key);
}

QString QKaBasicPrivate::CreateMsgImageName(const QString &key)
{
    return QKaBasic::CreateMsgImageName(key);
}

QString QKaBasicPrivate::RemoveAtUserListFromMsg(const QString &content, const QString &roomId,
                                                 const QStringList &atList)
{
    return QKaBasic::RemoveAtUserListFromMsg(content, roomId, atList);
}

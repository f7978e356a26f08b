#include "hostapp/core/eventcheck.h"

#include "host/qkachatroominfo.h"
#include "host/qkaroommeminfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {
const QString kRoom = QStringLiteral("room");
const QString kFrom = QStringLiteral("from");
const QString kText = QStringLiteral("text");
const QString kAtList = QStringLiteral("at_list");
const QString kType = QStringLiteral("type");
const QString kContent = QStringLiteral("content");
const QString kFile = QStringLiteral("file");
const QString kSavedAfter = QStringLiteral("saved_after_ms");
const QString kMembers = QStringLiteral("members");
const QString kMember = QStringLiteral("member");
const QString kNickname = QStringLiteral("nickname");
const QString kDisplay = QStringLiteral("display");
const QString kMs = QStringLiteral("ms");
const QString kId = QStringLiteral("id");

bool fail(QString *field, QString *error, const QString &f, const QString &e)
{
    *field = f;
    *error = e;
    return false;
}
}

CEventCheck::CEventCheck(const QString &accountId, const QJsonArray &rooms)
    : m_accountId(accountId)
{
    for (const QJsonValue &value : rooms) {
        const QKaChatRoomInfo room = QKaChatRoomInfo::fromJson(value.toObject());
        const QStringList ids = room.MemberIdList();
        m_members.insert(room.RoomId(), QSet<QString>(ids.cbegin(), ids.cend()));
    }
}

QStringList CEventCheck::Kinds()
{
    return {QStringLiteral("text"),   QStringLiteral("raw"),         QStringLiteral("image"),
            QStringLiteral("private"), QStringLiteral("system"),     QStringLiteral("join"),
            QStringLiteral("leave"),  QStringLiteral("member_info"), QStringLiteral("rename"),
            QStringLiteral("new_room"), QStringLiteral("wait")};
}

bool CEventCheck::Check(const ScenarioEvent &event, const QString &baseDir, QString *field, QString *error)
{
    const QJsonObject &obj = event.fields;
    const QString &kind = event.kind;
    QString roomId;
    if (kind == QLatin1String("text")) {
        return needRoom(obj, field, error, &roomId) && needSender(roomId, obj, field, error)
            && needString(obj, kText, field, error) && needIds(obj, kAtList, false, field, error, nullptr);
    }
    if (kind == QLatin1String("raw")) {
        if (!needString(obj, kRoom, field, error) || !needInt(obj, kType, true, field, error)
            || !needString(obj, kContent, field, error))
            return false;
        if (obj.value(kRoom).toString().isEmpty())
            return needString(obj, kFrom, field, error, false);
        return needRoom(obj, field, error, &roomId) && needSender(roomId, obj, field, error);
    }
    if (kind == QLatin1String("image")) {
        if (!needRoom(obj, field, error, &roomId) || !needSender(roomId, obj, field, error)
            || !needString(obj, kFile, field, error, false) || !needInt(obj, kSavedAfter, false, field, error))
            return false;
        const QFileInfo file(QFileInfo(QDir(baseDir), obj.value(kFile).toString()).absoluteFilePath());
        if (!file.isFile() || !file.isReadable())
            return fail(field, error, kFile, QStringLiteral("no readable file %1").arg(file.filePath()));
        return true;
    }
    if (kind == QLatin1String("private"))
        return needString(obj, kFrom, field, error, false) && needString(obj, kText, field, error);
    if (kind == QLatin1String("system"))
        return needRoom(obj, field, error, &roomId) && needString(obj, kText, field, error);
    if (kind == QLatin1String("join")) {
        QStringList ids;
        if (!needRoom(obj, field, error, &roomId) || !needMemberObjects(obj, field, error, &ids))
            return false;
        for (const QString &id : qAsConst(ids))
            m_members[roomId].insert(id);
        return true;
    }
    if (kind == QLatin1String("leave")) {
        QStringList ids;
        if (!needRoom(obj, field, error, &roomId) || !needIds(obj, kMembers, true, field, error, &ids))
            return false;
        for (const QString &id : qAsConst(ids))
            m_members[roomId].remove(id);
        return true;
    }
    if (kind == QLatin1String("member_info"))
        return needRoom(obj, field, error, &roomId) && needIds(obj, kMembers, true, field, error, nullptr);
    if (kind == QLatin1String("rename")) {
        if (!needRoom(obj, field, error, &roomId) || !needString(obj, kMember, field, error, false))
            return false;
        if (!m_members.value(roomId).contains(obj.value(kMember).toString()))
            return fail(field, error, kMember, QStringLiteral("not a member of %1").arg(roomId));
        const bool hasNick = obj.contains(kNickname);
        const bool hasDisplay = obj.contains(kDisplay);
        if (!hasNick && !hasDisplay)
            return fail(field, error, kNickname, QStringLiteral("\"nickname\" or \"display\" is needed"));
        return (!hasNick || needString(obj, kNickname, field, error))
            && (!hasDisplay || needString(obj, kDisplay, field, error));
    }
    if (kind == QLatin1String("new_room")) {
        if (!obj.value(kRoom).isObject())
            return fail(field, error, kRoom, QStringLiteral("missing or not an object"));
        QString roomError;
        const QKaChatRoomInfo room = QKaChatRoomInfo::fromJson(obj.value(kRoom).toObject(), &roomError);
        if (room.IsNull())
            return fail(field, error, kRoom, roomError);
        if (m_members.contains(room.RoomId()))
            return fail(field, error, kRoom + QLatin1Char('.') + kId,
                        QStringLiteral("room %1 exists already").arg(room.RoomId()));
        const QStringList ids = room.MemberIdList();
        m_members.insert(room.RoomId(), QSet<QString>(ids.cbegin(), ids.cend()));
        return true;
    }
    if (kind == QLatin1String("wait"))
        return needInt(obj, kMs, true, field, error);
    return fail(field, error, QStringLiteral("kind"), QStringLiteral("unknown kind \"%1\"").arg(kind));
}

bool CEventCheck::needRoom(const QJsonObject &obj, QString *field, QString *error, QString *roomId) const
{
    if (!needString(obj, kRoom, field, error, false))
        return false;
    *roomId = obj.value(kRoom).toString();
    if (!m_members.contains(*roomId))
        return fail(field, error, kRoom, QStringLiteral("no room %1").arg(*roomId));
    return true;
}

bool CEventCheck::needSender(const QString &roomId, const QJsonObject &obj, QString *field,
                                   QString *error) const
{
    if (!needString(obj, kFrom, field, error, false))
        return false;
    const QString from = obj.value(kFrom).toString();
    if (from != m_accountId && !m_members.value(roomId).contains(from))
        return fail(field, error, kFrom, QStringLiteral("%1 is not a member of %2").arg(from, roomId));
    return true;
}

bool CEventCheck::needMemberObjects(const QJsonObject &obj, QString *field, QString *error,
                                          QStringList *ids) const
{
    if (!obj.value(kMembers).isArray())
        return fail(field, error, kMembers, QStringLiteral("missing or not an array"));
    const QJsonArray members = obj.value(kMembers).toArray();
    for (int i = 0; i < members.size(); ++i) {
        QString memberError;
        const QKaRoomMemInfo member = QKaRoomMemInfo::fromJson(members.at(i).toObject(), &memberError);
        if (member.IsNull())
            return fail(field, error, QStringLiteral("members[%1]").arg(i), memberError);
        ids->append(member.WxId());
    }
    return true;
}

bool CEventCheck::needIds(const QJsonObject &obj, const QString &key, bool required, QString *field,
                                QString *error, QStringList *ids)
{
    if (!obj.contains(key) && !required)
        return true;
    if (!obj.value(key).isArray())
        return fail(field, error, key, QStringLiteral("missing or not an array of ids"));
    const QJsonArray array = obj.value(key).toArray();
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString() || array.at(i).toString().isEmpty())
            return fail(field, error, QStringLiteral("%1[%2]").arg(key).arg(i),
                        QStringLiteral("must be a non-empty string"));
        if (ids)
            ids->append(array.at(i).toString());
    }
    return true;
}

bool CEventCheck::needString(const QJsonObject &obj, const QString &key, QString *field, QString *error,
                                   bool allowEmpty)
{
    const QJsonValue value = obj.value(key);
    if (!value.isString())
        return fail(field, error, key, QStringLiteral("missing or not a string"));
    if (!allowEmpty && value.toString().isEmpty())
        return fail(field, error, key, QStringLiteral("must not be empty"));
    return true;
}

bool CEventCheck::needInt(const QJsonObject &obj, const QString &key, bool required, QString *field,
                                QString *error)
{
    if (!obj.contains(key))
        return required ? fail(field, error, key, QStringLiteral("missing")) : true;
    const QJsonValue value = obj.value(key);
    const double d = value.toDouble(-1);
    if (!value.isDouble() || d < 0 || d != std::floor(d) || d > 2147483647.0)
        return fail(field, error, key, QStringLiteral("must be a whole number of at least 0"));
    return true;
}

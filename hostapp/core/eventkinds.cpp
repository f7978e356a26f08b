/*
 * Holds the one table of event kinds, each pairing a check row with a play function. The check row
 * validates the event's fields against the CEventCheck room model. The play function hands those
 * fields to CSimPlatform, reading them with plain toString and toInt and doing no validation of
 * its own, because the fields are meant to have passed the check first. Find matches a name
 * against the table, and Play builds an EventPlay, runs the kind's play and wraps any refusal with
 * the scenario file, the event index and the kind. Only "wait" sets a pause; every other kind
 * leaves it at zero.
 */
#include "hostapp/core/eventkinds.h"

#include "hostapp/core/eventcheck.h"
#include "hostapp/core/scenario.h"
#include "host/qkachatroominfo.h"
#include "host/qkaroommeminfo.h"
#include "host/sim/simplatform.h"

#include <QJsonArray>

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

// A missing or non-string value reads as an empty string.
QString str(const QJsonObject &f, const QString &key)
{
    return f.value(key).toString();
}

// A value that is not an array gives an empty list, so a missing optional at_list plays as no
// mentions.
QStringList idList(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue &v : value.toArray())
        ids.append(v.toString());
    return ids;
}

bool checkText(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    // The steps short-circuit in order, so the first failing field is the one reported. NeedSender
    // uses the room id that NeedRoom filled in.
    return c.NeedRoom(f, &room) && c.NeedSender(room, f) && c.NeedString(f, kText)
        && c.NeedIds(f, kAtList, false, nullptr);
}

bool playText(EventPlay &p, QString *error)
{
    const QJsonObject &f = p.fields;
    return p.platform->receiveText(str(f, kRoom), str(f, kFrom), str(f, kText), idList(f.value(kAtList)), p.stamp,
                                   error);
}

// An empty room: a one-to-one message.
bool checkRaw(CEventCheck &c, const QJsonObject &f)
{
    // The room must be present as a string but may be empty. The type must be a whole number of at
    // least 0.
    if (!c.NeedString(f, kRoom) || !c.NeedInt(f, kType, true) || !c.NeedString(f, kContent))
        return false;
    // With no room there is no membership to test, so only a non-empty sender is required.
    if (str(f, kRoom).isEmpty())
        return c.NeedString(f, kFrom, false);
    QString room;
    return c.NeedRoom(f, &room) && c.NeedSender(room, f);
}

bool playRaw(EventPlay &p, QString *error)
{
    const QJsonObject &f = p.fields;
    return p.platform->receiveRaw(str(f, kRoom), str(f, kFrom), f.value(kType).toInt(), str(f, kContent), p.stamp,
                                  error);
}

bool checkImage(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    // saved_after_ms is optional. When it is absent, toInt() in playImage gives 0.
    return c.NeedRoom(f, &room) && c.NeedSender(room, f) && c.NeedString(f, kFile, false)
        && c.NeedInt(f, kSavedAfter, false) && c.NeedFile(f, kFile);
}

bool playImage(EventPlay &p, QString *error)
{
    const QJsonObject &f = p.fields;
    // The platform receives the file name as the scenario resolves it, not as it is written in the
    // event.
    const QString file = p.scenario.ResolveFile(str(f, kFile));
    // The play succeeds only when receiveImage returns a non-empty result.
    return !p.platform->receiveImage(str(f, kRoom), str(f, kFrom), file, f.value(kSavedAfter).toInt(), p.stamp, error)
                .isEmpty();
}

bool checkPrivate(CEventCheck &c, const QJsonObject &f)
{
    // A private message names no room, so only the sender and the text are checked; the text may
    // be empty.
    return c.NeedString(f, kFrom, false) && c.NeedString(f, kText);
}

bool playPrivate(EventPlay &p, QString *error)
{
    return p.platform->receivePrivate(str(p.fields, kFrom), str(p.fields, kText), p.stamp, error);
}

bool checkSystem(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    // A system notice has no sender, only a room and text.
    return c.NeedRoom(f, &room) && c.NeedString(f, kText);
}

bool playSystem(EventPlay &p, QString *error)
{
    return p.platform->receiveSystem(str(p.fields, kRoom), str(p.fields, kText), p.stamp, error);
}

bool checkJoin(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    QStringList ids;
    // Each member must be a full member object. Their ids go into the model, so later events in
    // the same scenario may be sent from them.
    if (!c.NeedRoom(f, &room) || !c.NeedMemberObjects(f, &ids))
        return false;
    c.AddMembers(room, ids);
    return true;
}

bool playJoin(EventPlay &p, QString *error)
{
    QList<QKaRoomMemInfo> members;
    for (const QJsonValue &v : p.fields.value(kMembers).toArray())
        members.append(QKaRoomMemInfo::fromJson(v.toObject()));
    return p.platform->join(str(p.fields, kRoom), members, error);
}

bool checkLeave(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    QStringList ids;
    // A leave takes plain ids rather than member objects, and the list is required. Ids that were
    // never members are accepted and change nothing.
    if (!c.NeedRoom(f, &room) || !c.NeedIds(f, kMembers, true, &ids))
        return false;
    c.RemoveMembers(room, ids);
    return true;
}

bool playLeave(EventPlay &p, QString *error)
{
    return p.platform->leave(str(p.fields, kRoom), idList(p.fields.value(kMembers)), error);
}

bool checkMemberInfo(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    // Only the shape of the id list is checked; the ids need not be current members.
    return c.NeedRoom(f, &room) && c.NeedIds(f, kMembers, true, nullptr);
}

bool playMemberInfo(EventPlay &p, QString *error)
{
    return p.platform->memberInfo(str(p.fields, kRoom), idList(p.fields.value(kMembers)), error);
}

// A field left out keeps the member's name; an empty one clears it.
bool checkRename(CEventCheck &c, const QJsonObject &f)
{
    QString room;
    if (!c.NeedRoom(f, &room) || !c.NeedString(f, kMember, false))
        return false;
    // Unlike the sender check, this accepts the account only if it is listed as a member.
    if (!c.IsMember(room, str(f, kMember)))
        return c.Fail(kMember, QStringLiteral("not a member of %1").arg(room));
    const bool hasNick = f.contains(kNickname);
    const bool hasDisplay = f.contains(kDisplay);
    if (!hasNick && !hasDisplay)
        return c.Fail(kNickname, QStringLiteral("\"nickname\" or \"display\" is needed"));
    // Each field that is present must be a string, and an empty one is allowed.
    return (!hasNick || c.NeedString(f, kNickname)) && (!hasDisplay || c.NeedString(f, kDisplay));
}

bool playRename(EventPlay &p, QString *error)
{
    const QJsonObject &f = p.fields;
    const QString nick = f.contains(kNickname) ? str(f, kNickname) : QString();
    const QString display = f.contains(kDisplay) ? str(f, kDisplay) : QString();
    return p.platform->rename(str(f, kRoom), str(f, kMember), nick, display, error);
}

bool checkNewRoom(CEventCheck &c, const QJsonObject &f)
{
    // A new_room event carries a whole room object, not an id. A parse error from fromJson is
    // reported on the field "room".
    if (!f.value(kRoom).isObject())
        return c.Fail(kRoom, QStringLiteral("missing or not an object"));
    QString roomError;
    const QKaChatRoomInfo room = QKaChatRoomInfo::fromJson(f.value(kRoom).toObject(), &roomError);
    if (room.IsNull())
        return c.Fail(kRoom, roomError);
    // A duplicate id fails on "room.id", whether the existing room came from "rooms" or from an
    // earlier new_room.
    if (c.HasRoom(room.RoomId()))
        return c.Fail(kRoom + QLatin1Char('.') + kId, QStringLiteral("room %1 exists already").arg(room.RoomId()));
    c.AddRoom(room.RoomId(), room.MemberIdList());
    return true;
}

bool playNewRoom(EventPlay &p, QString *error)
{
    // The room is parsed again without an error pointer, since checkNewRoom has already accepted
    // it.
    return p.platform->addRoom(QKaChatRoomInfo::fromJson(p.fields.value(kRoom).toObject()), error);
}

bool checkWait(CEventCheck &c, const QJsonObject &f)
{
    return c.NeedInt(f, kMs, true);
}

bool playWait(EventPlay &p, QString *)
{
    // A wait does nothing to the platform. The pause travels back through EventPlay to Play's
    // *pauseMs.
    p.pauseMs = p.fields.value(kMs).toInt();
    return true;
}

// clang-format off
const EventKind kKinds[] = {
    {QLatin1String("text"), checkText, playText},
    {QLatin1String("raw"), checkRaw, playRaw},
    {QLatin1String("image"), checkImage, playImage},
    {QLatin1String("private"), checkPrivate, playPrivate},
    {QLatin1String("system"), checkSystem, playSystem},
    {QLatin1String("join"), checkJoin, playJoin},
    {QLatin1String("leave"), checkLeave, playLeave},
    {QLatin1String("member_info"), checkMemberInfo, playMemberInfo},
    {QLatin1String("rename"), checkRename, playRename},
    {QLatin1String("new_room"), checkNewRoom, playNewRoom},
    {QLatin1String("wait"), checkWait, playWait},
};
// clang-format on
} // namespace

const EventKind *EventKinds::Find(const QString &name)
{
    // A linear, case-sensitive match over the table's eleven names.
    for (const EventKind &kind : kKinds) {
        if (name == kind.name)
            return &kind;
    }
    return nullptr;
}

bool EventKinds::Play(CSimPlatform *platform, const CScenario &scenario, const ScenarioEvent &event, qint64 startMs,
                      int *pauseMs, QString *error)
{
    const EventKind *kind = Find(event.kind);
    // The stamp is the start plus the event's offset: startMs 5000 and at 1500 give 6500.
    EventPlay play{platform, scenario, event.fields, startMs + event.at};
    // A null kind skips play and still leaves a reason to report.
    QString why = QStringLiteral("unknown kind");
    const bool ok = kind && kind->play(play, &why);
    *pauseMs = play.pauseMs;
    if (!ok)
        *error = QStringLiteral("%1: events[%2] (%3) skipped: %4")
                     .arg(scenario.FilePath())
                     .arg(event.index)
                     .arg(event.kind, why);
    return ok;
}

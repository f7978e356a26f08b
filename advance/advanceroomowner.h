#pragma once

#include "model/globalsetting.h"
#include "model/planviolationcfg.h"
#include "model/violationrecord.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What a room needs from the manager that owns it. The manager implements it; a room never
// sees more of the manager than this. Called from the GUI thread and from analysis threads.
class IAdvanceRoomOwner
{
public:
    virtual ~IAdvanceRoomOwner() = default;

    // The plan whose room list holds the room; false when there is none.
    virtual bool PlanOfRoom(const QString &roomId, CPlanViolationCfg *plan) const = 0;
    // Name of the first plan holding the room, empty when none.
    virtual QString PlanNameOfRoom(const QString &roomId) const = 0;
    virtual GlobalSetting GetGlobalSetting() const = 0;
    // A violation to be stored on the server. The owner hands the server's answer (with the
    // member's violation count) to CheckWarnAndKick of the room the record names, and to no other.
    virtual void SendViolationRecordToServer(const ViolationRecord &record) = 0;
    // A removal after warnings, reported to the server; blacklisted: the removal also blacklisted them.
    virtual void BatchKickOneRoom(const QMap<QString, QStringList> &roomMembers, bool success, int count,
                                  int reasonCode, bool blacklisted) = 0;
};

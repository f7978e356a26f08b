#pragma once

#include "model/violationrecord.h"

#include <QList>
#include <QString>

// One member in one room of the record table, built from that member's records. A child row
// (a member punished together with the row above it) names its parent by member and room.
struct CRemoveDailyRow
{
    QString wxid;
    QString roomId;
    QString nickName; // the records' nickname, shown when the host knows no better
    int state = 0;    // 1 not in the room, 2 in the room
    QList<ViolationRecord> records;
    QString reason;
    int count = 0;
    bool hasRelations = false;
    bool isChild = false;
    bool expanded = false;
    QString inviterId;
    QString inviterNickName;
    QString inviterHeadUrl;
    QString parentWxid;
    QString parentRoomId;
    bool mistaken = false;     // every record undone as mistaken
    bool blacklisted = false;  // a removal reported by a record blacklisted the member
    bool trial = false;        // every record from a plan on trial
    bool onlyRecorded = false; // the last record did nothing in the room (mode 5)

    // Adds a record: first non-empty ids and reason stay, count, relations and inviter follow
    // the last record, the state the earliest record; mistaken and trial hold when they hold
    // for every record, blacklisted when for any.
    void AddRecord(const ViolationRecord &record);
    bool Is(const QString &memberId, const QString &room) const { return wxid == memberId && roomId == room; }
    bool IsChildOf(const QString &memberId, const QString &room) const
    {
        return isChild && parentWxid == memberId && parentRoomId == room;
    }

    // Rows of the records, one per member and room in order of each one's first record.
    static QList<CRemoveDailyRow> FromRecords(const QList<ViolationRecord> &records);
};

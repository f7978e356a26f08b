#pragma once

#include "model/violationrecord.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

// The server's violation entries as records: a summary per member (the violation list) or
// one entry per violation (the details of a member).
namespace ViolationRecordEntry {

enum Form {
    Summary, // id, room, nickname, count, status, reason codes, inviter
    Detail,  // time, count, state, kick status, one reason code
};

// The account's black and white lists as they were when the request was made.
struct MemberLists
{
    QSet<QString> white;
    QSet<QString> black;

    static MemberLists Current();
};

// One record per object of data; a summary is marked white or black from lists.
QList<ViolationRecord> Read(const QJsonArray &data, Form form, const MemberLists &lists = MemberLists());

// The description of one violation: reason text, warning count, state, kick status, and the
// report's removal flag (2: only recorded, so nothing was sent; older servers do not tell).
QString Description(const QString &reason, int times, int state, int kickStatus, int isKick = 0);

} // namespace ViolationRecordEntry

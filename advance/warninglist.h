#pragma once

#include "model/editwarningtimemode.h"
#include "model/warningrecord.h"

#include <QList>
#include <QMutex>
#include <QString>

// The warning counts changed through the manager since it was created, mirrored in the rule
// database (not loaded from it). A new enforcer starts from the entries of its room.
//
// Locks: m_lock guards the list and keeps its database writes in the list's order. Reads are
// safe from any thread; Apply runs on the database's thread (the manager's).
class CWarningList
{
public:
    void Apply(const WarningRecord &record, EditWarningTimeMode mode);
    // Drops the member's counts in the room under every plan (rows included): after an undo
    // the member's warnings count from zero again. Runs on the database's thread.
    void ForgetMember(const QString &roomId, const QString &memberId);
    // Empty for an empty room id.
    QList<WarningRecord> OfRoom(const QString &roomId) const;
    QList<WarningRecord> All() const;

private:
    mutable QMutex m_lock;
    QList<WarningRecord> m_warnings; // m_lock
};

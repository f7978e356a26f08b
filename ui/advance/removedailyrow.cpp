/*
 * Builds the record table's rows from violation records. FromRecords groups the records by member
 * and room and hands each one to AddRecord, which folds it into its row, so each of a row's fields
 * comes from whichever of its records that field's rule picks, in the order the records were
 * given.
 */
#include "ui/advance/removedailyrow.h"

#include <algorithm>

void CRemoveDailyRow::AddRecord(const ViolationRecord &record)
{
    // Taken before the append, since after it the list is never empty.
    const bool first = records.isEmpty();
    records << record;
    if (wxid.isEmpty())
        wxid = record.wxid;
    if (roomId.isEmpty())
        roomId = record.room_id;
    if (reason.isEmpty())
        reason = record.violation_reason;
    if (nickName.isEmpty())
        nickName = record.nick_name;
    count = record.violation_times;
    hasRelations = record.is_relation_punish != 0;
    inviterId = record.invite_wxid;
    inviterNickName = record.invite_nickname;
    inviterHeadUrl = record.invite_headimgurl;
    // For records that are mistaken, mistaken, then not mistaken, this goes true, true, false, and
    // no later record brings it back.
    mistaken = (first || mistaken) && record.is_mistaken;
    trial = (first || trial) && record.is_trial == 1;
    blacklisted = blacklisted || record.is_black;
    onlyRecorded = record.is_kick == 2;
    // The state of a record older than the first one received replaces it.
    if (first || record.timestamp < records.first().timestamp)
        state = record.state;
}

QList<CRemoveDailyRow> CRemoveDailyRow::FromRecords(const QList<ViolationRecord> &records)
{
    QList<CRemoveDailyRow> rows;
    for (const ViolationRecord &record : records) {
        if (record.wxid.isEmpty())
            continue; // a record without a member cannot be acted on
        // A linear search for each record, so rows keep the order in which each member and room
        // first appeared.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const CRemoveDailyRow &row) {
            return row.wxid == record.wxid && row.roomId == record.room_id;
        });
        if (it == rows.end()) {
            rows << CRemoveDailyRow();
            it = rows.end() - 1;
        }
        it->AddRecord(record);
    }
    return rows;
}

#pragma once

#include "model/warningrecord.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One violation of one member, as built by a room and listed by the server.
struct ViolationRecord
{
    // kick_status on the wire: the removal was done / failed.
    static constexpr int kKickDone = 1;
    static constexpr int kKickFailed = 2;
    // Values of `state`, and of the record list's status filter (StateAny: no filter;
    // StateMistaken: only records undone as mistaken, a filter value only).
    enum State : int { StateAny = 0, StateRemoved = 1, StateKept = 2, StateMistaken = 3 };
    // What the record list's keyword is searched in (the search widget's type codes): the member
    // id or the nickname, or either (SearchAny: no such item on the wire).
    enum SearchField : int { SearchAny = 0, SearchById = 16, SearchByName = 32 };

    int record_id = 0;
    int state = 0;           // 1 removed without blacklisting, 2 otherwise
    int is_white_member = 0; // 0/1
    int is_black_member = 0; // 0/1
    int plan_id = 0;
    int is_kick = 0;         // 1 to be removed, 2 for mode 5, else 0
    int kick_status = 0;     // kKickFailed when the removal failed
    int reason_code = -1;    // ViolationReason code of what happened; -1: read violation_reason
    bool is_count_violation_times = false;
    QString wxid;
    QString nick_name;
    QString room_id;
    QString plan_name;
    QString violation_reason; // outcome text; sent as its reason code
    QString timestamp;        // "yyyy-MM-dd hh:mm:ss.zzz"
    int violation_times = 0;  // as counted by the server
    WarningRecord warning;
    int is_relation_punish = 0;
    QString invite_wxid;
    QString invite_nickname;
    QString invite_headimgurl;
    // What triggered the violation ("keyword", "host", "appid", "account", "count", "window_s",
    // "chars", "rows", "qr_text", "rooms", "content", "ocr_text"); empty when not known.
    QJsonObject evidence;
    int is_trial = 0;     // 1: judged by a plan on trial; nothing was done in the room
    int would_punish = 0; // the mode a trial verdict would have taken
    int warning_days = 0; // the plan's warning window the server counts in; 0: forever
    int is_report = 0;    // a detail entry that reports a removal, not a violation
    // The operator undid the plug-in's action on the member in the room: the server counts the
    // record toward no warning. In a list entry: every violation of the entry is.
    bool is_mistaken = false;
    // The removal this record reports also blacklisted the member ("is_black" on the wire).
    bool is_black = false;

    // The evidence as the records view shows it ("关键词：加微信"); empty without evidence.
    QString EvidenceText() const;
    // "入群N分钟" (whole minutes) when a newcomer broke the rule; empty otherwise.
    QString NewcomerText() const;
    // "图中文字：" and the first line of the text read in the picture; empty when none was.
    QString PictureText() const;

    // Only records with a member and a plan name are sent or stored.
    bool IsValid() const { return !wxid.isEmpty() && !plan_name.isEmpty(); }
    // reason_code when set, else the code of violation_reason (0 when it holds no known phrase).
    int ReasonCode() const;

    bool operator==(const ViolationRecord &other) const;
    bool operator!=(const ViolationRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ViolationRecord)

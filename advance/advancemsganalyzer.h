#pragma once

#include "advance/advancechatroom.h"
#include "advance/crossroomcontent.h"

#include "host/qkarecvmsg.h"

#include <QJsonObject>
#include <QRunnable>
#include <QString>

// Examines one received message of a room against the room's plan and hands the first
// verdict to the room's punishment step. Runs on a pool thread; the pool deletes it.
class CRoomEnforcers;

class CAdvanceMsgAnalyzer : public QRunnable
{
public:
    // What a check found: the reason text, the punishment mode, the detail (the link's
    // host, the appid, the keyword; otherwise empty) and the evidence kept with the record.
    struct Verdict
    {
        QString reason;
        int mode = 0;
        QString detail;
        QJsonObject evidence;
        bool IsNull() const { return reason.isEmpty(); }
    };

    // The room is not owned and must outlive the run.
    explicit CAdvanceMsgAnalyzer(CAdvanceChatRoom *room);

    void SetMsg(const QKaRecvMsg &msg) { m_msg = msg; }
    QKaRecvMsg Msg() const { return m_msg; }
    CAdvanceChatRoom *Room() const { return m_room; }
    // Where posts go for the rule on the same content across rooms; none: the rule is not applied.
    void SetCrossRoomJudge(CRoomEnforcers *judge) { m_crossRoomJudge = judge; }

    void run() override;

    // The checks of one message in their order, against one snapshot of the plan; null
    // when the message breaks no rule. No effect besides host queries.
    Verdict Check(const CAdvanceChatRoom::PlanPtr &plan) const;
    // What the message posts, for the rule on the same content across rooms; null when it posts
    // nothing that rule compares (a short text, a voice message, ...). Reads a picture's file.
    CrossRoomContent::Key CrossRoomKey() const;

private:
    Verdict checkAppShare(const ViolationRuleCfg &rule) const;
    Verdict checkCard(const ViolationRuleCfg &rule) const;
    Verdict checkFlooding(const ViolationRuleCfg &rule) const;
    Verdict checkKeywords(const CAdvanceChatRoom::PlanPtr &plan) const;
    int msgKeyword(const CAdvanceChatRoom::PlanPtr &plan, QString *keyword) const;
    Verdict checkQrCode(const ViolationRuleCfg &rule) const;
    // With the QR white-list option: the code only leads to a white-listed host or account.
    bool isQrTextWhiteListed(const QString &text) const;
    bool isAdminReport() const;
    void handleAdminReport() const;

    CAdvanceChatRoom *const m_room;
    CRoomEnforcers *m_crossRoomJudge = nullptr;
    QKaRecvMsg m_msg;
};

#pragma once

#include "advance/advancechatroom.h"
#include "advance/ruleverdict.h"
#include "advance/crossroomcontent.h"

#include "host/qkarecvmsg.h"

#include <QJsonObject>
#include <QRunnable>
#include <QString>

// Examines one received message of a room against the room's plan and hands the first
// verdict to the room's punishment step. Runs on a pool thread; the pool deletes it.
class CPictureTextJudge;
class CRoomEnforcers;

class CAdvanceMsgAnalyzer : public QRunnable
{
public:
    using Verdict = RuleVerdict;

    // The room is not owned and must outlive the run.
    explicit CAdvanceMsgAnalyzer(CAdvanceChatRoom *room);

    void SetMsg(const QKaRecvMsg &msg) { m_msg = msg; }
    // The burst verdict the room kept for a plan with the strictest option; null: none.
    void SetBurst(const Verdict &burst) { m_burst = burst; }
    QKaRecvMsg Msg() const { return m_msg; }
    CAdvanceChatRoom *Room() const { return m_room; }
    // Where posts go for the rule on the same content across rooms; none: the rule is not applied.
    void SetCrossRoomJudge(CRoomEnforcers *judge) { m_crossRoomJudge = judge; }
    // The message was judged already (a burst acted): only count it across rooms.
    void SetCrossRoomOnly(bool only) { m_crossRoomOnly = only; }
    // Where a picture goes to have its text read once its own checks found nothing; none: the
    // text is not read.
    void SetPictureTextJudge(CPictureTextJudge *judge) { m_pictureTexts = judge; }
    // The plan reads the text in pictures: its option is on and some message keyword can match.
    static bool ReadsPictureText(const CAdvanceChatRoom::PlanPtr &plan);

    void run() override;

    // The checks of one message in their order, against one snapshot of the plan; null
    // when the message breaks no rule. The first that matches gives the verdict; with the
    // plan's strictest option, the strictest open one does (the earlier of a tie), and its
    // evidence lists the other rules' codes under "also". No effect besides host queries.
    Verdict Check(const CAdvanceChatRoom::PlanPtr &plan) const;
    // What the message posts, for the rule on the same content across rooms; null when it posts
    // nothing that rule compares (a short text, a voice message, ...). Reads a picture's file.
    CrossRoomContent::Key CrossRoomKey() const;

    // Of two modes of one message, the stricter (lower) one that is open; the stricter of
    // the two when neither is. 0 stands for a kind that is off.
    static int StricterMode(const CAdvanceChatRoom::PlanPtr &plan, int first, int second);

private:
    using Newcomer = CAdvanceChatRoom::Newcomer;

    // Hands the message's content to the rule on the same content across rooms, when it is on.
    void countAcrossRooms(const CAdvanceChatRoom::PlanPtr &plan) const;
    // Hands a picture of a plan that reads the text in pictures to the judge.
    void readPictureText(const CAdvanceChatRoom::PlanPtr &plan) const;

    // Appends the verdicts in check order; stops after the first unless all are wanted.
    void collect(const CAdvanceChatRoom::PlanPtr &plan, bool all, QList<Verdict> *found) const;
    // A kind's verdict for a newcomer: the stricter mode and the seconds since the join.
    Verdict asNewcomer(const CAdvanceChatRoom::PlanPtr &plan, Verdict verdict, const Newcomer &newcomer) const;
    Verdict checkAppShare(const ViolationRuleCfg &rule, bool newcomer) const;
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
    CPictureTextJudge *m_pictureTexts = nullptr;
    bool m_crossRoomOnly = false;
    QKaRecvMsg m_msg;
    Verdict m_burst;
};

#pragma once

#include "advance/keywordmatcher.h"
#include "model/planviolationcfg.h"
#include "model/punishmentcfg.h"
#include "model/violationrulecfg.h"

#include <QList>
#include <QString>

// What a room enforces, prepared once when its plan changes: the plan's values and the
// keyword matchers of messages and nicknames. Immutable, shared between the room and its
// running analyses, so a plan change never shows half-applied to a running analysis.
class CAdvanceRoomPlan
{
public:
    explicit CAdvanceRoomPlan(const CPlanViolationCfg &plan);

    int PlanId() const { return m_planId; }
    QString PlanName() const { return m_planName; }
    QStringList RoomList() const { return m_roomList; }
    ViolationRuleCfg Rule() const { return m_rule; }
    PlanOptions Options() const { return m_options; }
    // A default (closed) punishment for anything but 1..5.
    PunishmentCfg Punishment(int mode) const;

    // Some mode is open with its nickname (message keyword) rule on.
    bool HasOpenNicknameRule() const { return m_openNicknameModes; }
    bool HasOpenKeywordRule() const { return m_openKeywordModes; }
    // Some mode has nickname_open set, open or not.
    bool HasNicknameSwitch() const { return m_nicknameSwitch; }

    const CKeywordMatcher &MsgKeywords() const { return m_keywords; }
    const CKeywordMatcher &NicknameKeywords() const { return m_nicknames; }

    // The modes that take part in keyword matching, in the order they are tried.
    static QList<int> KeywordModeOrder();
    // The keyword (nickname) texts of the modes that take part, in that order.
    static QList<CKeywordMatcher::ModeKeywords> KeywordModes(const CPlanViolationCfg &plan);
    static QList<CKeywordMatcher::ModeKeywords> NicknameModes(const CPlanViolationCfg &plan);

private:
    int m_planId = 0;
    QString m_planName;
    QStringList m_roomList;
    ViolationRuleCfg m_rule;
    PlanOptions m_options;
    PunishmentCfg m_punishments[5]; // index = mode - 1
    bool m_openKeywordModes = false;
    bool m_openNicknameModes = false;
    bool m_nicknameSwitch = false;
    CKeywordMatcher m_keywords;
    CKeywordMatcher m_nicknames;
};

#pragma once

#include "model/planoptions.h"
#include "model/punishmentcfg.h"
#include "model/removemembertype.h"
#include "model/violationrulecfg.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

using PunishmentMap = QMap<RemoveMemberType, PunishmentCfg>;

// One plan: its rooms, the five punishments and the violation rule.
// A QObject with value semantics: copies take every field but never the parent,
// so copies can live in containers and travel in queued signals.
class CPlanViolationCfg : public QObject
{
    Q_OBJECT

public:
    explicit CPlanViolationCfg(QObject *parent = nullptr);
    CPlanViolationCfg(const CPlanViolationCfg &other);
    CPlanViolationCfg &operator=(const CPlanViolationCfg &other);
    ~CPlanViolationCfg() override = default;

    int GetPlanId() const { return m_planId; }
    void SetPlanId(int id) { m_planId = id; }
    QString GetPlanName() const { return m_planName; }
    void SetPlanName(const QString &name) { m_planName = name; }
    QStringList GetRoomList() const { return m_roomList; }
    void SetRoomList(const QStringList &rooms) { m_roomList = rooms; }

    // Modes outside 1..5 are ignored by the setters and give a default value.
    PunishmentCfg GetPunishment(RemoveMemberType mode) const;
    void SetPunishment(RemoveMemberType mode, const PunishmentCfg &cfg);
    // Empty text keeps the punishment; text that is no JSON object resets it (returns false).
    bool SetPunishmentFromJson(RemoveMemberType mode, const QString &text);
    // Replaces the punishments present in the map (looked up for modes 1, 4, 2, 3, 5).
    void ApplyPunishments(const PunishmentMap &punishments);

    ViolationRuleCfg GetViolationRuleCfg() const { return m_rule; }
    void SetViolationRuleCfg(const ViolationRuleCfg &rule) { m_rule = rule; }

    PlanOptions GetOptions() const { return m_options; }
    void SetOptions(const PlanOptions &options) { m_options = options; }

    // All punishments empty and the rule at its defaults.
    bool IsEmpty() const;
    // Some punishment is switched on.
    bool IsOpen() const;
    // No punishment checks nicknames.
    bool IsNicknameOff() const;
    // Non-empty keyword (nickname) texts of modes 1..5, each followed by "\n".
    QString GetKeywordsText() const;
    QString GetNicknamesText() const;

    bool operator==(const CPlanViolationCfg &other) const;
    bool operator!=(const CPlanViolationCfg &other) const { return !(*this == other); }

private:
    static constexpr int kModeCount = 5;

    int m_planId = 0;
    QString m_planName;
    QStringList m_roomList;
    PunishmentCfg m_punishments[kModeCount]; // index = mode - 1
    ViolationRuleCfg m_rule;
    PlanOptions m_options;
};

Q_DECLARE_METATYPE(CPlanViolationCfg)

/*
 * Holds one plan's settings as a QObject that copies like a value. The five punishment slots are
 * indexed by mode minus one. Every accessor taking a mode checks it with RemoveMode::IsPunishment
 * before indexing, so values outside 1..5 never touch the array. The summary queries and the text
 * builders walk the slots in mode order 1..5. Equality compares every field that the copy
 * operations carry.
 */
#include "model/planviolationcfg.h"

#include <algorithm>

namespace {

const QLatin1Char kLineEnd('\n');

} // namespace

CPlanViolationCfg::CPlanViolationCfg(QObject *parent)
    : QObject(parent)
{
}

// QObject cannot be copied, so the base is built fresh with no parent, and the copy never joins
// the source's object tree.
CPlanViolationCfg::CPlanViolationCfg(const CPlanViolationCfg &other)
    : QObject(nullptr)
    , m_planId(other.m_planId)
    , m_planName(other.m_planName)
    , m_roomList(other.m_roomList)
    , m_rule(other.m_rule)
    , m_options(other.m_options)
{
    std::copy(std::begin(other.m_punishments), std::end(other.m_punishments),
              std::begin(m_punishments));
}

CPlanViolationCfg &CPlanViolationCfg::operator=(const CPlanViolationCfg &other)
{
    // Self-assignment returns early. Only the plan fields are assigned; the target's QObject base,
    // with its parent and object name, stays as it was.
    if (this == &other)
        return *this;
    m_planId = other.m_planId;
    m_planName = other.m_planName;
    m_roomList = other.m_roomList;
    std::copy(std::begin(other.m_punishments), std::end(other.m_punishments),
              std::begin(m_punishments));
    m_rule = other.m_rule;
    m_options = other.m_options;
    return *this;
}

PunishmentCfg CPlanViolationCfg::GetPunishment(RemoveMemberType mode) const
{
    // Mode 0 (RemoveNone) or any value outside 1..5 yields a default PunishmentCfg, with every
    // switch off and warning_time 3.
    return RemoveMode::IsPunishment(mode) ? m_punishments[mode - 1] : PunishmentCfg();
}

void CPlanViolationCfg::SetPunishment(RemoveMemberType mode, const PunishmentCfg &cfg)
{
    if (RemoveMode::IsPunishment(mode))
        m_punishments[mode - 1] = cfg;
}

bool CPlanViolationCfg::SetPunishmentFromJson(RemoveMemberType mode, const QString &text)
{
    if (!RemoveMode::IsPunishment(mode))
        return false;
    return m_punishments[mode - 1].ReadJsonText(text);
}

void CPlanViolationCfg::ApplyPunishments(const PunishmentMap &punishments)
{
    // Each mode writes only its own slot, so the lookup order does not change the result. Modes
    // missing from the map keep their current punishment.
    static const RemoveMemberType kOrder[] = {OnlyRemove, OnlyNotice, RemoveAndNotice,
                                              NoticeTimesRemove, OnlyAddList};
    for (RemoveMemberType mode : kOrder) {
        const auto it = punishments.constFind(mode);
        if (it != punishments.constEnd())
            SetPunishment(mode, it.value());
    }
}

bool CPlanViolationCfg::IsEmpty() const
{
    // Plan id, name, rooms and options are not consulted: a named plan with rooms still reads
    // empty when its punishments and rule are.
    return std::all_of(std::begin(m_punishments), std::end(m_punishments),
                       [](const PunishmentCfg &p) { return p.IsEmpty(); })
        && m_rule.IsDefault();
}

bool CPlanViolationCfg::IsOpen() const
{
    return std::any_of(std::begin(m_punishments), std::end(m_punishments),
                       [](const PunishmentCfg &p) { return p.open; });
}

bool CPlanViolationCfg::IsNicknameOff() const
{
    return std::none_of(std::begin(m_punishments), std::end(m_punishments),
                        [](const PunishmentCfg &p) { return p.nickname_open; });
}

QString CPlanViolationCfg::GetKeywordsText() const
{
    QString text;
    // Example: mode 1 holding "a\nb" and mode 3 holding "c" give "a\nb\nc\n"; with no keywords at
    // all the result is an empty string.
    for (const PunishmentCfg &p : m_punishments) {
        if (!p.keywords.isEmpty())
            text += p.keywords + kLineEnd;
    }
    return text;
}

QString CPlanViolationCfg::GetNicknamesText() const
{
    QString text;
    for (const PunishmentCfg &p : m_punishments) {
        if (!p.nicknames.isEmpty())
            text += p.nicknames + kLineEnd;
    }
    return text;
}

bool CPlanViolationCfg::operator==(const CPlanViolationCfg &other) const
{
    return m_planId == other.m_planId && m_planName == other.m_planName
        && m_roomList == other.m_roomList
        && std::equal(std::begin(m_punishments), std::end(m_punishments),
                      std::begin(other.m_punishments))
        && m_rule == other.m_rule && m_options == other.m_options;
}

/*
 * Loads and saves the account's removal schemes in a per-plug-in user store, with one default
 * scheme under "default_scheme" and a list under "other_schemes". Load rebuilds the list and a
 * room-to-scheme index from the stored room lists. When no default scheme is stored, Load copies
 * the account-wide legacy keys from the host config and writes the result back at once. Clear
 * drops everything, including the store's cache, so Load must run again before DefaultScheme is
 * non-null.
 */
#include "plugin/removeschememgr.h"

#include "host/pluginid.h"
#include "host/qkacfg.h"
#include "host/qkausercfg.h"
#include "plugin/removescheme.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

namespace {
const QString kDefaultScheme = QStringLiteral("default_scheme");
const QString kOtherSchemes = QStringLiteral("other_schemes");
const QString kAddToBlackKey = QStringLiteral("add_to_black");

// Decides how each legacy value is converted before it becomes a JSON value.
enum class LegacyType { Bool, Int, Text };

struct LegacyKey
{
    const char *key;
    LegacyType type;
};

const LegacyKey kLegacyKeys[] = {
    {"KPPageUserCfg.only_reason_msg", LegacyType::Bool},   {"KPPageUserCfg.is_bomb_row", LegacyType::Bool},
    {"KPPageUserCfg.is_bomb_char", LegacyType::Bool},      {"KPPageUserCfg.is_barcode", LegacyType::Bool},
    {"KPPageUserCfg.is_url_share", LegacyType::Bool},      {"KPPageUserCfg.is_app_share", LegacyType::Bool},
    {"KPPageUserCfg.is_visiting_card", LegacyType::Bool},  {"KPPageUserCfg.is_video", LegacyType::Bool},
    {"KPPageUserCfg.is_msg_keyword", LegacyType::Bool},    {"KPPageUserCfg.is_nick_keyword", LegacyType::Bool},
    {"KPPageUserCfg.bomb_row_count", LegacyType::Int},     {"KPPageUserCfg.bomb_char_count", LegacyType::Int},
    {"KPPageUserCfg.is_continue_msg", LegacyType::Bool},   {"KPPageUserCfg.continue_seconds", LegacyType::Int},
    {"KPPageUserCfg.continue_count", LegacyType::Int},     {"KPPageUserCfg.kick_reason_msg", LegacyType::Text},
    {"KPPageUserCfg.nick_keyword_value", LegacyType::Text}, {"KPPageUserCfg.key_value", LegacyType::Text},
    {"KPPageUserCfg.url_white_list_value", LegacyType::Text}, {"KPPageUserCfg.is_file", LegacyType::Bool},
};

// Text needs no case of its own: it falls out of the switch to the shared toString return.
QJsonValue typed(const QVariant &value, LegacyType type)
{
    switch (type) {
    case LegacyType::Bool:
        return value.toBool();
    case LegacyType::Int:
        return value.toInt();
    case LegacyType::Text:
        break;
    }
    return value.toString();
}
}

QString CRemoveSchemeMgr::DefaultSchemeName()
{
    return QStringLiteral("默认方案");
}

CRemoveSchemeMgr::CRemoveSchemeMgr(QObject *parent)
    : QObject(parent)
    , m_userCfg(new QKaUserCfg(CPluginId::DODadoVuriduDuruve(), this))
{
}

CRemoveSchemeMgr::~CRemoveSchemeMgr() = default;

QStringList CRemoveSchemeMgr::LegacyKeys()
{
    QStringList keys;
    for (const LegacyKey &legacy : kLegacyKeys)
        keys.append(QString::fromLatin1(legacy.key));
    return keys;
}

void CRemoveSchemeMgr::Load()
{
    // The default scheme object is created only the first time and is kept across loads, so
    // FromJson adds to the entries it already holds.
    if (!m_defaultScheme)
        m_defaultScheme = std::make_unique<CRemoveScheme>();
    m_otherSchemes.clear();
    // The index points into m_otherSchemes, so both are cleared together before the list is
    // rebuilt.
    m_roomIndex.clear();
    m_userCfg->Load();

    const QJsonArray others = m_userCfg->GetUserValue(kOtherSchemes).toArray();
    for (const QJsonValue &value : others) {
        // unique_ptr keeps each scheme at a fixed address while the vector grows, which keeps the
        // raw pointers in m_roomIndex pointing at live schemes.
        m_otherSchemes.push_back(std::make_unique<CRemoveScheme>(value.toObject()));
        const CRemoveScheme *scheme = m_otherSchemes.back().get();
        const QStringList rooms = scheme->RoomList();
        for (const QString &room : rooms)
            m_roomIndex.insert(room, scheme);
    }

    const QJsonObject stored = m_userCfg->GetUserValue(kDefaultScheme).toObject();
    // An empty stored object counts as absent and triggers the legacy copy.
    if (!stored.isEmpty()) {
        m_defaultScheme->FromJson(stored);
    } else {
        m_defaultScheme->FromJson(legacySettings());
        // Saving at once means a later Load finds a stored default and skips the legacy keys,
        // provided what was saved is not empty.
        Save();
    }
    // Named in memory only: the stored record need not carry it.
    m_defaultScheme->SetName(DefaultSchemeName());
}

void CRemoveSchemeMgr::Save()
{
    // With no default scheme, as after Clear, only "other_schemes" is written. That key is
    // overwritten with an empty array when no other schemes are loaded.
    if (m_defaultScheme)
        m_userCfg->SetUserValue(kDefaultScheme, m_defaultScheme->ToJson());
    QJsonArray others;
    for (const auto &scheme : m_otherSchemes)
        others.append(scheme->ToJson());
    m_userCfg->SetUserValue(kOtherSchemes, others);
}

void CRemoveSchemeMgr::Clear()
{
    m_userCfg->ClearCache();
    // After this, DefaultScheme returns null until the next Load.
    m_defaultScheme.reset();
    m_otherSchemes.clear();
    m_roomIndex.clear();
}

const CRemoveScheme *CRemoveSchemeMgr::OtherScheme(int index) const
{
    // An out-of-range index, negative included, gives null instead of reaching the vector.
    if (index < 0 || index >= OtherSchemeCount())
        return nullptr;
    return m_otherSchemes.at(static_cast<size_t>(index)).get();
}

const CRemoveScheme *CRemoveSchemeMgr::SchemeOfRoom(const QString &roomId) const
{
    return m_roomIndex.value(roomId, nullptr);
}

bool CRemoveSchemeMgr::AddToBlack() const
{
    // This reads the plug-in's user store, not the scheme map, passing true as the fallback for an
    // unset key.
    return m_userCfg->GetUserValue(kAddToBlackKey, true).toBool();
}

QJsonObject CRemoveSchemeMgr::legacySettings() const
{
    QJsonObject obj;
    for (const LegacyKey &legacy : kLegacyKeys) {
        const QString key = QString::fromLatin1(legacy.key);
        // Legacy keys come from the host's account config through QKaCfg, not from the plug-in
        // store. Absent keys are skipped, so they do not appear as false or 0.
        if (QKaCfg::ContainsUserKey(key))
            obj.insert(key, typed(QKaCfg::GetUserValue(key), legacy.type));
    }
    return obj;
}

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CRemoveScheme;
class QKaUserCfg;

// The account's older removal settings, grouped as schemes, in the plug-in's user store.
// The first load seeds the default scheme from the account-wide legacy settings.
class CRemoveSchemeMgr : public QObject
{
    Q_OBJECT
public:
    static QString DefaultSchemeName();

    explicit CRemoveSchemeMgr(QObject *parent = nullptr);
    ~CRemoveSchemeMgr() override;

    // Reads the store (see the class comment); a second call reads it afresh.
    void Load();
    // Writes "default_scheme" (when there is one) and "other_schemes".
    void Save();
    // Forgets everything loaded, the store's cache included.
    void Clear();

    // Null until loaded.
    const CRemoveScheme *DefaultScheme() const { return m_defaultScheme.get(); }
    int OtherSchemeCount() const { return static_cast<int>(m_otherSchemes.size()); }
    const CRemoveScheme *OtherScheme(int index) const;
    // The scheme whose room list names the room (the later one when two do); null when none.
    const CRemoveScheme *SchemeOfRoom(const QString &roomId) const;
    // "add_to_black" of the store, true when unset.
    bool AddToBlack() const;

    QKaUserCfg *UserCfg() const { return m_userCfg; }
    // The account-wide keys a first load copies, in order.
    static QStringList LegacyKeys();

private:
    QJsonObject legacySettings() const;

    QKaUserCfg *m_userCfg = nullptr;
    std::unique_ptr<CRemoveScheme> m_defaultScheme;
    std::vector<std::unique_ptr<CRemoveScheme>> m_otherSchemes;
    QHash<QString, const CRemoveScheme *> m_roomIndex;
};

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// One scheme of the account's older removal settings: setting key -> value, ordered by key.
// "scheme_name" and "room_list" (room ids joined by ",") are structural; the rest are settings.
class CRemoveScheme
{
public:
    static QString SchemeNameKey();
    static QString RoomListKey();

    CRemoveScheme() = default;
    // Every member of the object becomes an entry.
    explicit CRemoveScheme(const QJsonObject &obj);

    void FromJson(const QJsonObject &obj);
    QJsonObject ToJson() const;

    QString Name() const;
    void SetName(const QString &name);
    // The ids of "room_list", empty parts dropped.
    QStringList RoomList() const;

    bool Contains(const QString &key) const { return m_values.contains(key); }
    QJsonValue Value(const QString &key) const { return m_values.value(key); }
    void SetValue(const QString &key, const QJsonValue &value) { m_values.insert(key, value); }
    bool IsEmpty() const { return m_values.isEmpty(); }

private:
    QMap<QString, QJsonValue> m_values;
};

/*
 * Stores a scheme as a key-sorted map of JSON values that is read from and written back to a JSON
 * object. The name and room list are read from two fixed keys.
 */
#include "plugin/removescheme.h"

QString CRemoveScheme::SchemeNameKey()
{
    return QStringLiteral("scheme_name");
}

QString CRemoveScheme::RoomListKey()
{
    return QStringLiteral("room_list");
}

CRemoveScheme::CRemoveScheme(const QJsonObject &obj)
{
    FromJson(obj);
}

void CRemoveScheme::FromJson(const QJsonObject &obj)
{
    // Merges into the existing entries: a key present in obj overwrites its entry, and other
    // entries stay.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        m_values.insert(it.key(), it.value());
}

QJsonObject CRemoveScheme::ToJson() const
{
    QJsonObject obj;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        obj.insert(it.key(), it.value());
    return obj;
}

QString CRemoveScheme::Name() const
{
    return m_values.value(SchemeNameKey()).toString();
}

void CRemoveScheme::SetName(const QString &name)
{
    m_values.insert(SchemeNameKey(), name);
}

QStringList CRemoveScheme::RoomList() const
{
    // A non-string value reads as empty and gives no rooms. For example, "r1,,r2" gives r1 and r2.
    return m_values.value(RoomListKey()).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

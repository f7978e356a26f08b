#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// JSON files. Writes are atomic; reads report unreadable or malformed files through ok/error.
class CJsonFile
{
public:
    static bool WriteJsonArray(const QString &path, const QJsonArray &array, QString *error = nullptr);
    static bool WriteJsonArray(const QString &path, const QStringList &strings, QString *error = nullptr);
    static bool WriteJsonObject(const QString &path, const QJsonObject &object, QString *error = nullptr);
    static QJsonArray ReadJsonArray(const QString &path, bool *ok = nullptr, QString *error = nullptr);
    static QJsonObject ReadJsonObject(const QString &path, bool *ok = nullptr, QString *error = nullptr);
    // The string elements of a JSON array file (other elements are skipped).
    static QStringList ReadStringList(const QString &path, bool *ok = nullptr, QString *error = nullptr);
};

/*
 * Reads and writes the host's JSON files. Writes hand the document to CHostStorage::writeJson;
 * reads go through readDoc, which opens and parses the file, and the typed readers then check the
 * top-level kind. Every failure is reported through the optional ok flag and error text, and comes
 * back as an empty container. Unlike CHostStorage::readJson, a missing file counts as a failure
 * here and a malformed file stays where it is.
 */
#include "host/jsonfile.h"

#include "host/hoststorage.h"

#include <QFile>
#include <QJsonDocument>

namespace {
QJsonDocument readDoc(const QString &path, bool *ok, QString *error)
{
    QFile file(path);
    // A missing or unreadable file sets ok to false and returns a null document.
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // On a parse error the document is null, so the typed readers return empty containers.
    const bool good = parseError.error == QJsonParseError::NoError;
    if (ok)
        *ok = good;
    if (!good && error)
        *error = QStringLiteral("%1 is not valid JSON: %2").arg(path, parseError.errorString());
    return doc;
}
}

bool CJsonFile::WriteJsonArray(const QString &path, const QJsonArray &array, QString *error)
{
    return CHostStorage::writeJson(path, QJsonDocument(array), error);
}

bool CJsonFile::WriteJsonArray(const QString &path, const QStringList &strings, QString *error)
{
    return WriteJsonArray(path, QJsonArray::fromStringList(strings), error);
}

bool CJsonFile::WriteJsonObject(const QString &path, const QJsonObject &object, QString *error)
{
    return CHostStorage::writeJson(path, QJsonDocument(object), error);
}

QJsonArray CJsonFile::ReadJsonArray(const QString &path, bool *ok, QString *error)
{
    bool good = false;
    const QJsonDocument doc = readDoc(path, &good, error);
    // A file that parses but has the wrong top level, for example {"a":1} read as an array, sets
    // ok to false and returns an empty array.
    if (good && !doc.isArray()) {
        good = false;
        if (error)
            *error = QStringLiteral("%1 does not hold a JSON array").arg(path);
    }
    if (ok)
        *ok = good;
    return good ? doc.array() : QJsonArray();
}

QJsonObject CJsonFile::ReadJsonObject(const QString &path, bool *ok, QString *error)
{
    bool good = false;
    const QJsonDocument doc = readDoc(path, &good, error);
    if (good && !doc.isObject()) {
        good = false;
        if (error)
            *error = QStringLiteral("%1 does not hold a JSON object").arg(path);
    }
    if (ok)
        *ok = good;
    return good ? doc.object() : QJsonObject();
}

QStringList CJsonFile::ReadStringList(const QString &path, bool *ok, QString *error)
{
    QStringList result;
    // ok and error come from ReadJsonArray, so a failed read gives an empty list; ["a",1,"b"]
    // gives ["a","b"].
    const QJsonArray array = ReadJsonArray(path, ok, error);
    for (const QJsonValue &v : array) {
        if (v.isString())
            result.append(v.toString());
    }
    return result;
}

#pragma once

#include <QJsonObject>
#include <QString>

// Reads typed fields of a request object and remembers the first problem for the error reply.
class CBodyReader
{
public:
    explicit CBodyReader(const QJsonObject &object) : m_object(object) {}

    // Parses a request body; false (with the error) when it is not one JSON object.
    static bool Parse(const std::string &body, QJsonObject *object, QString *error);

    bool Has(const QString &key) const { return m_object.contains(key); }

    QString String(const QString &key);                              // required text
    QString OptString(const QString &key, const QString &fallback = QString());
    int Int(const QString &key);                                     // required integer
    int OptInt(const QString &key, int fallback);
    // An id given as a number or as decimal text; required.
    qint64 Id(const QString &key);
    QJsonObject Object(const QString &key);
    QJsonArray Array(const QString &key);

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    void Fail(const QString &message);

    // Integer value of a JSON number, false when it is not an integral 32-bit number.
    static bool ToInt(const QJsonValue &value, int *out);
    // Positive decimal text (no sign, no blanks) as an id.
    static bool ParseId(const QString &text, qint64 *out);

private:
    void Missing(const QString &key);
    void Mistyped(const QString &key);

    QJsonObject m_object;
    QString m_error;
};

/*
 * Turns a request body into a JSON object and reads typed fields from it. Each getter returns a
 * neutral value (empty string, 0, empty object or array) for a missing or wrongly typed key and
 * records the problem through Fail. Fail keeps only the first message, so a handler can read every
 * field and check Ok once at the end.
 */
#include "server/bodyreader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

bool CBodyReader::Parse(const std::string &body, QJsonObject *object, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError);
    // Valid JSON that is an array or a scalar is rejected too, since the readers work only on an
    // object.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("请求数据不是JSON对象");
        return false;
    }
    *object = doc.object();
    return true;
}

void CBodyReader::Fail(const QString &message)
{
    // Later problems are dropped, so the reply names the earliest failing field in reading order.
    if (m_error.isEmpty())
        m_error = message;
}

void CBodyReader::Missing(const QString &key)
{
    Fail(QStringLiteral("缺少字段：%1").arg(key));
}

void CBodyReader::Mistyped(const QString &key)
{
    Fail(QStringLiteral("字段类型错误：%1").arg(key));
}

QString CBodyReader::String(const QString &key)
{
    if (!m_object.contains(key)) {
        Missing(key);
        return {};
    }
    const QJsonValue value = m_object.value(key);
    if (!value.isString()) {
        Mistyped(key);
        return {};
    }
    return value.toString();
}

QString CBodyReader::OptString(const QString &key, const QString &fallback)
{
    // An optional key that is present but has the wrong type still records an error instead of
    // yielding the fallback.
    return m_object.contains(key) ? String(key) : fallback;
}

bool CBodyReader::ToInt(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Rejects NaN, infinities, fractions and values outside int, so 3.0 gives 3, while 2.5 or 3e10
    // fail.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(d);
    return true;
}

bool CBodyReader::ParseId(const QString &text, qint64 *out)
{
    // At most 15 digits keeps the value well inside qint64; "0" or "000" passes the digit check
    // but fails the positive test below.
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *out = text.toLongLong();
    return *out > 0;
}

int CBodyReader::Int(const QString &key)
{
    if (!m_object.contains(key)) {
        Missing(key);
        return 0;
    }
    int out = 0;
    if (!ToInt(m_object.value(key), &out))
        Mistyped(key);
    return out;
}

int CBodyReader::OptInt(const QString &key, int fallback)
{
    return m_object.contains(key) ? Int(key) : fallback;
}

qint64 CBodyReader::Id(const QString &key)
{
    if (!m_object.contains(key)) {
        Missing(key);
        return 0;
    }
    const QJsonValue value = m_object.value(key);
    qint64 id = 0;
    int number = 0;
    // Text is tried first, so "123" and 123 both give 123; 0, negatives, "-5" and fractions all
    // end as a type error that returns 0.
    if (value.isString() && ParseId(value.toString(), &id))
        return id;
    if (ToInt(value, &number) && number > 0)
        return number;
    Mistyped(key);
    return 0;
}

QJsonObject CBodyReader::Object(const QString &key)
{
    if (!m_object.contains(key)) {
        Missing(key);
        return {};
    }
    const QJsonValue value = m_object.value(key);
    // A wrong type is recorded, and toObject then yields an empty object.
    if (!value.isObject())
        Mistyped(key);
    return value.toObject();
}

QJsonArray CBodyReader::Array(const QString &key)
{
    if (!m_object.contains(key)) {
        Missing(key);
        return {};
    }
    const QJsonValue value = m_object.value(key);
    if (!value.isArray())
        Mistyped(key);
    return value.toArray();
}

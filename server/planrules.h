#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The rule part of a stored plan: five punishment objects, twelve rule ints and "continue_msg".
class CPlanRules
{
public:
    // Every rule key with the rule model's default.
    static QJsonObject Defaults();
    // Copies the rule keys that the body carries onto rules; false (rules untouched) on a mistyped key.
    static bool Apply(const QJsonObject &body, QJsonObject *rules, QString *error);
    // True when the body carries at least one rule key.
    static bool Touches(const QJsonObject &body);
    // Room ids split at ",", blanks and duplicates dropped, order kept.
    static QStringList SplitRooms(const QString &joined);
};

#pragma once

#include <QJsonObject>
#include <QString>

// The types of a scenario's plan bodies and global setting, checked before anything runs, so
// that a mistyped field is refused with its name instead of by the server while seeding.
// The rules are those the server applies to an add-plan body.
class CPlanCheck
{
public:
    // False with *field (relative to the plan, e.g. "only_notice.warning_time") and *error.
    static bool CheckPlan(const QJsonObject &plan, QString *field, QString *error);
    // The same for the keys of the global setting that the host and the plug-in read.
    static bool CheckGlobalSetting(const QJsonObject &setting, QString *field, QString *error);
};

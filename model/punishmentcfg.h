#pragma once

#include "model/removemembertype.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Settings of one punishment mode of a plan.
struct PunishmentCfg
{
    bool open = false;
    bool keyword_open = false;
    bool nickname_open = false;
    int warning_time = 3;
    QString keywords;  // one keyword per line
    QString nicknames; // one keyword per line
    QString warning;   // notice (mode 2) or warning (modes 3, 4)
    QString kickwords; // posted when removing after warnings (mode 3)

    // All switches off, warning_time 3 or 0 and no texts.
    bool IsEmpty() const;
    bool HasKeywordRule() const;

    // Server form: modes 2-4 carry warning/warning_time/kickwords, modes 1 and 5 empty strings.
    QJsonObject ToServerJson(RemoveMemberType mode) const;
    // Local column form: like the server form without "kickwords"; mode 5 is written like mode 1.
    QJsonObject ToLocalJson(RemoveMemberType mode) const;
    QString ToLocalText(RemoveMemberType mode) const;

    // Missing keys read as false, empty or 0; a non-integer "warning_time" reads 0.
    static PunishmentCfg FromJson(const QJsonObject &obj);
    // Empty text leaves the value unchanged and returns true. Text that is no JSON object
    // resets every field to false/empty/0 and returns false so the caller can log it.
    bool ReadJsonText(const QString &text);

    bool operator==(const PunishmentCfg &other) const;
    bool operator!=(const PunishmentCfg &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(PunishmentCfg)

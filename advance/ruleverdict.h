#pragma once

#include <QJsonObject>
#include <QString>

// What a check of a message found: the reason text, the punishment mode, the detail (the
// link's host, the appid, the keyword; otherwise empty) and the evidence kept with the record.
struct RuleVerdict
{
    QString reason;
    int mode = 0;
    QString detail;
    QJsonObject evidence;
    bool IsNull() const { return reason.isEmpty(); }
};

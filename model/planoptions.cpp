#include "model/planoptions.h"

namespace {

const QLatin1String kTrial("trial");
const QLatin1String kWarningDays("warning_days");

} // namespace

void PlanOptions::AddTo(QJsonObject *body) const
{
    if (!stored && trial == 0 && warning_days == 0)
        return;
    body->insert(kTrial, trial == 1 ? 1 : 0);
    body->insert(kWarningDays, warning_days);
}

PlanOptions PlanOptions::FromEntry(const QJsonObject &entry)
{
    PlanOptions options;
    options.stored = entry.contains(kTrial) || entry.contains(kWarningDays);
    options.trial = entry.value(kTrial).toInt(0) == 1 ? 1 : 0;
    const int days = entry.value(kWarningDays).toInt(0);
    options.warning_days = days > 0 && days <= MaxWarningDays ? days : 0;
    return options;
}

bool PlanOptions::operator==(const PlanOptions &other) const
{
    return trial == other.trial && warning_days == other.warning_days;
}

#pragma once

#include <QJsonObject>
#include <QLatin1String>

class CEventCheck;
class CScenario;
class CSimPlatform;
struct ScenarioEvent;

// One scenario event on its way to the platform.
struct EventPlay
{
    CSimPlatform *platform;
    const CScenario &scenario;
    const QJsonObject &fields;
    // The message time stamp.
    qint64 stamp;
    // Set by "wait": how long the player lets the plug-in run before the next event.
    int pauseMs = 0;
};

// A kind of scenario event: what its fields must hold before anything runs (following the
// rooms and members that earlier events leave), and what it does to the platform.
struct EventKind
{
    QLatin1String name;
    bool (*check)(CEventCheck &check, const QJsonObject &fields);
    // False with *error when the platform refuses it (a sender removed meanwhile, ...).
    bool (*play)(EventPlay &play, QString *error);
};

// The one table of event kinds: the scenario reader, replay and the window all go through it.
namespace EventKinds {
// Null for a kind the table does not know.
const EventKind *Find(const QString &name);
// Gives one event to the platform; false with *error naming the file, the event and why it
// was skipped. *pauseMs: how long to let the plug-in run before the next event.
bool Play(CSimPlatform *platform, const CScenario &scenario, const ScenarioEvent &event, qint64 startMs, int *pauseMs,
          QString *error);
} // namespace EventKinds

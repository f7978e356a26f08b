#pragma once

#include <QJsonObject>
#include <QString>

// Scenario fixtures on the simulated platform.
namespace TestScenario {

// Loads a world (the scenario format's "account", "rooms", "friends", lists) with an empty
// journal. Events queued by the world before are delivered first and those of loading right
// after, so none reaches a test late.
bool LoadWorld(const QJsonObject &world, QString *error = nullptr);

} // namespace TestScenario

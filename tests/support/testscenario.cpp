/*
 * Loads a scenario world into the simulated platform between two flushes of posted events, then
 * empties the action journal.
 */
#include "testscenario.h"

#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "host/sim/simplatform.h"

#include <QCoreApplication>

namespace TestScenario {

bool LoadWorld(const QJsonObject &world, QString *error)
{
    QCoreApplication::sendPostedEvents();
    const bool ok = CSimAccess::Platform()->loadWorld(world, error);
    QCoreApplication::sendPostedEvents();
    // The journal is cleared after loading, so its entries from the load are dropped as well. The
    // load's result is returned even when it failed.
    CSimAccess::Journal()->clear();
    return ok;
}

} // namespace TestScenario

/*
 * Points the host facade's platform factory at the simulated platform, and hands out that platform
 * and its journal.
 */
#include "host/sim/simaccess.h"

#include "host/sim/simplatform.h"

#include "host/qkabasic.h"

namespace {
IHostPlatform *createPlatform()
{
    return new CSimPlatform;
}
} // namespace

void CSimAccess::Install()
{
    QKaBasic::SetPlatformFactory(&createPlatform);
}

CSimPlatform *CSimAccess::Platform()
{
    // When the facade's platform is not a simulated one, the factory is installed and the platform
    // is looked up again.
    auto *platform = qobject_cast<CSimPlatform *>(QKaBasic::platform());
    if (!platform) {
        Install();
        platform = qobject_cast<CSimPlatform *>(QKaBasic::platform());
    }
    return platform;
}

CActionJournal *CSimAccess::Journal()
{
    return Platform()->journal();
}

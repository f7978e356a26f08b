#pragma once

class CActionJournal;
class CSimPlatform;

// The seam between the facade and the simulation: the host application and tests drive the
// simulated platform and read the journal through here; the plug-in never includes it.
class CSimAccess
{
public:
    static CSimPlatform *Platform();
    static CActionJournal *Journal();
};

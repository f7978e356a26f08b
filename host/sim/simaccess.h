#pragma once

class CActionJournal;
class CSimPlatform;

// How the host application and tests put the simulated platform behind the host facade and
// reach it; the plug-in never includes this. Install() makes every facade stand on a fresh
// simulated platform (after QKaBasic::Release too); Platform() and Journal() install it on
// first use. Platform() is null only while the facade stands on a platform of another kind.
class CSimAccess
{
public:
    static void Install();
    static CSimPlatform *Platform();
    static CActionJournal *Journal();
};

#include "host/sim/simaccess.h"

#include "host/qkabasic.h"

CSimPlatform *CSimAccess::Platform()
{
    return QKaBasic::Instance()->m_platform;
}

CActionJournal *CSimAccess::Journal()
{
    return QKaBasic::Instance()->m_journal;
}

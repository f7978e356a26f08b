/*
 * Registers the uiadvance Qt resource; only the first call does it, and later calls return at
 * once.
 */
#include "ui/advance/uiresources.h"

#include <QtGlobal>

#include <atomic>

void InitUiAdvanceResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        Q_INIT_RESOURCE(uiadvance);
}

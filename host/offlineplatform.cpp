/*
 * Refuses every batch removal: reports not all removed, returns none.
 */
#include "host/offlineplatform.h"

QStringList COfflinePlatform::removeMembers(const QString &, const QStringList &, bool *allRemoved)
{
    if (allRemoved)
        *allRemoved = false;
    return QStringList();
}

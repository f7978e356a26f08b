/*
 * Returns epoch seconds, or the fixed value when a test has set one.
 */
#include "server/serverclock.h"

#include <QDateTime>

std::atomic<qint64> CServerClock::s_fixed{0};

qint64 CServerClock::Now()
{
    const qint64 fixed = s_fixed.load();
    return fixed != 0 ? fixed : QDateTime::currentSecsSinceEpoch();
}

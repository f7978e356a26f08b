/*
 * Sends each log line to the sink when one is set, otherwise to standard error with a UTC
 * millisecond timestamp; one mutex serialises setting the sink and writing.
 */
#include "server/serverlog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
CServerLog::Sink g_sink;
} // namespace

void CServerLog::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void CServerLog::Write(const std::string &line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    const std::string stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    std::fprintf(stderr, "%s %s\n", stamp.c_str(), line.c_str());
    std::fflush(stderr);
}

#pragma once

#include <functional>
#include <string>

// Where the server's request lines go: standard error unless an embedding program sets a sink.
class CServerLog
{
public:
    using Sink = std::function<void(const std::string &line)>;

    static void SetSink(Sink sink);
    static void Write(const std::string &line);
};

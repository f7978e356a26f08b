#pragma once

#include <string>
#include <utility>
#include <vector>

// One parsed request: header names in lower case, path and query items percent-decoded.
struct HttpRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> query;
    std::string body;
    bool keepAlive = true;

    // Value of the first header of that (lower-case) name, empty when absent.
    std::string Header(const std::string &name) const;
    bool HasParam(const std::string &key) const;
    // Value of the first query item of that key, empty when absent.
    std::string Param(const std::string &key) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";

    // The status line and headers, with the connection's keep-alive decision; the body follows them.
    std::string Head(bool keepAlive) const;
    // The whole response on the wire.
    std::string Serialize(bool keepAlive) const;
    static const char *Reason(int status);
};

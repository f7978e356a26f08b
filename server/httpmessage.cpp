/*
 * Implements lookups on a parsed request and the wire form of a response. Header and query lookups
 * scan in order and return the first match. A response is written as a status line, Content-Type,
 * Content-Length and Connection headers, a blank line, then the body.
 */
#include "server/httpmessage.h"

namespace {

// An exact, case-sensitive match, so header names must be passed in lower case.
const std::string *Find(const std::vector<std::pair<std::string, std::string>> &items, const std::string &key)
{
    for (const auto &item : items) {
        if (item.first == key)
            return &item.second;
    }
    return nullptr;
}

} // namespace

std::string HttpRequest::Header(const std::string &name) const
{
    const std::string *value = Find(headers, name);
    return value ? *value : std::string();
}

bool HttpRequest::HasParam(const std::string &key) const
{
    return Find(query, key) != nullptr;
}

std::string HttpRequest::Param(const std::string &key) const
{
    const std::string *value = Find(query, key);
    return value ? *value : std::string();
}

// Any code not listed gets the generic phrase "Error".
const char *HttpResponse::Reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

std::string HttpResponse::Head(bool keepAlive) const
{
    // Content-Length is taken from the body as it is now, so Head must be built from the final
    // body.
    return "HTTP/1.1 " + std::to_string(status) + ' ' + Reason(status) + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: "
        + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
}

std::string HttpResponse::Serialize(bool keepAlive) const
{
    return Head(keepAlive) + body;
}

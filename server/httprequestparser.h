#pragma once

#include "server/httpmessage.h"

#include <string>
#include <string_view>

// Reads HTTP/1.x requests from a byte stream with hard limits: the request line and header block
// (and chunked trailers) at most MaxHeaderBlock bytes, any one line at most MaxHeaderLine, the body
// at most MaxBody however it is framed (a chunked body's framing counts toward it). A broken or
// oversized request fails at the first byte that shows it, with the status to answer; bytes after a
// complete request stay for the next one. Trailers are checked and dropped, never taken as headers.
class CHttpRequestParser
{
public:
    static constexpr size_t MaxHeaderBlock = 64 * 1024;
    static constexpr size_t MaxHeaderLine = 8 * 1024;
    static constexpr size_t MaxBody = 1024 * 1024;

    enum class State { Incomplete, Complete, Failed };

    // Takes more bytes (none: only looks at what is buffered) and reads as far as they go.
    State Feed(std::string_view data);
    State CurrentState() const { return m_state; }
    // Status to answer when Failed (400, 413, 414, 431, 501, 505).
    int ErrorStatus() const { return m_errorStatus; }
    // Whether any byte of the next request has arrived.
    bool Started() const;
    // True once per request whose client waits for "100 Continue" before sending the body.
    bool TakeContinue();
    // Bytes held for the request being read (buffer and body so far).
    size_t Buffered() const { return m_in.size() - m_pos + m_request.body.size(); }
    // What is known of the request so far (method and path, for the log of a failure).
    const HttpRequest &Partial() const { return m_request; }
    // Hands over the complete request and starts on the next one.
    HttpRequest Take();

private:
    enum class Phase { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    // Next line without its line end, counted against the budget; false when it is not all there
    // yet (or on failure: tooLongStatus for a line over MaxHeaderLine, overStatus beyond the budget).
    bool NextLine(std::string_view *line, size_t *used, size_t budget, int tooLongStatus, int overStatus);
    bool CheckedField(std::string_view line, std::string *name, std::string *value);
    bool RequestLine(std::string_view line);
    bool Target(std::string_view target);
    bool HeaderLine(std::string_view line);
    bool EndOfHeaders();
    bool ChunkSizeLine(std::string_view line);
    void Fail(int status);
    void Compact();

    std::string m_in;
    size_t m_pos = 0;
    Phase m_phase = Phase::RequestLine;
    State m_state = State::Incomplete;
    int m_errorStatus = 0;
    size_t m_headerBytes = 0;
    size_t m_bodyBytes = 0; // a chunked body's bytes on the wire, framing included
    size_t m_remaining = 0;
    bool m_continue = false;
    bool m_http10 = false;
    HttpRequest m_request;
};

/*
 * Parses an HTTP/1.0 or 1.1 request incrementally from bytes given to Feed, keeping unconsumed
 * input in m_in from position m_pos. Feed steps through phases until one lacks input, the request
 * is Done, or Fail records an error status and drops the input. The phases are the request line,
 * the headers, then either a Content-Length body or chunk size, data and end lines followed by
 * trailers. Header and trailer lines share the m_headerBytes budget, while chunk lines count
 * toward m_bodyBytes. Take hands out the request and resets the phases, keeping any bytes of a
 * following pipelined request.
 */
#include "server/httprequestparser.h"

#include <algorithm>
#include <cctype>

namespace {

// Leading blank lines count against m_headerBytes; with CRLF each costs 2 bytes, so a fifth line
// (total 10 > 8) fails the request.
constexpr size_t kMaxLeadingBlankLines = 4;

// Characters allowed in a token, the grammar of methods and header names.
bool IsTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding; escapes that are not two hex digits stay as they are.
std::string Decode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Needs two hex digits after the %: "%41" decodes to "A", while "%4" at the end or "%zz"
        // stays literal.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            // plusIsSpace is set only for query items, so a + in the path stays a +.
            out += plusIsSpace && c == '+' ? ' ' : c;
        }
    }
    return out;
}

// Whether the comma-separated header value lists the token (case-insensitive).
bool ListsToken(const std::string &value, const char *token)
{
    const std::string lower = Lower(value);
    size_t start = 0;
    // Testing start <= size also covers the last, possibly empty, item: "keep-alive, Close" yields
    // "keep-alive" and "close".
    while (start <= lower.size()) {
        const size_t comma = std::min(lower.find(',', start), lower.size());
        if (Trim(std::string_view(lower).substr(start, comma - start)) == token)
            return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

// True once any byte of a request, a blank leading line included, has been consumed or is
// buffered.
bool CHttpRequestParser::Started() const
{
    return m_phase != Phase::RequestLine || m_headerBytes > 0 || m_pos < m_in.size();
}

bool CHttpRequestParser::TakeContinue()
{
    const bool wanted = m_continue;
    m_continue = false;
    return wanted;
}

void CHttpRequestParser::Fail(int status)
{
    m_state = State::Failed;
    m_errorStatus = status;
    // Nothing more is read from a failed stream.
    m_in.clear();
    m_pos = 0;
    m_request.body.clear();
    m_request.body.shrink_to_fit();
}

// Drops consumed bytes so that m_in holds only unparsed input.
void CHttpRequestParser::Compact()
{
    if (m_pos == 0)
        return;
    m_in.erase(0, m_pos);
    m_pos = 0;
}

// m_in and m_pos are left alone, since bytes already read past this request begin the next one.
HttpRequest CHttpRequestParser::Take()
{
    HttpRequest request = std::move(m_request);
    m_request = HttpRequest();
    m_phase = Phase::RequestLine;
    m_state = State::Incomplete;
    m_headerBytes = 0;
    m_bodyBytes = 0;
    m_remaining = 0;
    m_continue = false;
    m_http10 = false;
    return request;
}

// Fails as soon as the line seen so far exceeds MaxHeaderLine or the remaining budget, even before
// its newline arrives. On success the line excludes the newline and a trailing CR, and *used grows
// by the raw length plus one.
bool CHttpRequestParser::NextLine(std::string_view *line, size_t *used, size_t budget, int tooLongStatus, int overStatus)
{
    const size_t end = m_in.find('\n', m_pos);
    const size_t length = (end == std::string::npos ? m_in.size() : end) - m_pos;
    if (length > MaxHeaderLine || *used + length > budget) {
        Fail(length > MaxHeaderLine ? tooLongStatus : overStatus);
        return false;
    }
    if (end == std::string::npos)
        return false;
    *line = std::string_view(m_in).substr(m_pos, length);
    if (!line->empty() && line->back() == '\r')
        line->remove_suffix(1);
    m_pos = end + 1;
    *used += length + 1;
    return true;
}

bool CHttpRequestParser::RequestLine(std::string_view line)
{
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // Exactly two spaces are required. In "GET  / HTTP/1.1" the double space leaves an empty
    // target, which then fails.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        Fail(400);
        return false;
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method) || target.empty()
        || std::any_of(target.begin(), target.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        Fail(400);
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // An "HTTP/" prefix with any other version gets 505; anything else gets 400.
        Fail(version.substr(0, 5) == "HTTP/" ? 505 : 400);
        return false;
    }
    m_http10 = version == "HTTP/1.0";
    m_request.method = std::string(method);
    return Target(target);
}

bool CHttpRequestParser::Target(std::string_view target)
{
    // The absolute form (what a client talking to a proxy sends) names the same resource; its
    // authority is not used, as the Host header is not.
    std::string_view path = target;
    const std::string scheme = Lower(target.substr(0, 8));
    const size_t schemeLength = scheme.compare(0, 7, "http://") == 0 ? 7 : scheme == "https://" ? 8 : 0;
    if (schemeLength > 0) {
        path.remove_prefix(schemeLength);
        const size_t slash = path.find_first_of("/?");
        if (slash == 0) {
            Fail(400);
            return false;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    if (!path.empty() && path.front() != '/' && (schemeLength == 0 || path.front() != '?')) {
        Fail(400);
        return false;
    }
    if (path.empty() && schemeLength == 0) {
        Fail(400);
        return false;
    }
    const size_t question = path.find('?');
    // The path is decoded without turning + into a space: "/a%20b" becomes "/a b".
    m_request.path = question == 0 || path.empty() ? std::string("/") : Decode(path.substr(0, question), false);
    if (question != std::string_view::npos) {
        std::string_view query = path.substr(question + 1);
        while (!query.empty()) {
            const size_t amp = query.find('&');
            const std::string_view item = query.substr(0, amp);
            // Empty items from "&&" are skipped, and a key without = gets an empty value.
            if (!item.empty()) {
                const size_t eq = item.find('=');
                m_request.query.emplace_back(Decode(item.substr(0, eq), true),
                                             eq == std::string_view::npos ? std::string() : Decode(item.substr(eq + 1), true));
            }
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    return true;
}

bool CHttpRequestParser::CheckedField(std::string_view line, std::string *name, std::string *value)
{
    // Folded continuation lines are obsolete and a known smuggling vector.
    const size_t colon = line.find(':');
    // Rejects a line starting with whitespace, a line without a colon, and a name that is not a
    // token.
    if (line.front() == ' ' || line.front() == '\t' || colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
        Fail(400);
        return false;
    }
    const std::string_view trimmed = Trim(line.substr(colon + 1));
    // NUL or a bare CR in a value is refused; a LF cannot occur, since lines are split at it.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](unsigned char c) { return c == 0 || c == '\r' || c == '\n'; })) {
        Fail(400);
        return false;
    }
    *name = Lower(line.substr(0, colon));
    *value = std::string(trimmed);
    return true;
}

bool CHttpRequestParser::HeaderLine(std::string_view line)
{
    std::string name;
    std::string value;
    if (!CheckedField(line, &name, &value))
        return false;
    m_request.headers.emplace_back(std::move(name), std::move(value));
    return true;
}

// Decides the framing once the blank line after the headers arrives, then moves to the chunked,
// fixed-length or empty body phase.
bool CHttpRequestParser::EndOfHeaders()
{
    std::string length;
    bool hasLength = false;
    bool chunked = false;
    bool hasEncoding = false;
    for (const auto &[name, value] : m_request.headers) {
        if (name == "content-length") {
            // Repeated lengths must agree; anything but plain digits is refused at once.
            if ((hasLength && value != length) || value.empty() || value.size() > 18
                || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
                Fail(400);
                return false;
            }
            hasLength = true;
            length = value;
        } else if (name == "transfer-encoding") {
            // A single Transfer-Encoding of exactly "chunked" is accepted; any other coding gets
            // 501, and a second such header gets 400.
            if (hasEncoding || Lower(value) != "chunked") {
                Fail(hasEncoding ? 400 : 501);
                return false;
            }
            hasEncoding = chunked = true;
        }
    }
    if (hasLength && chunked) {
        Fail(400);
        return false;
    }
    // One Host for HTTP/1.1 (at most one for 1.0), and one Authorization: with two, which one a
    // proxy in front checked and which one we read could differ.
    const auto count = [this](const char *name) {
        return std::count_if(m_request.headers.begin(), m_request.headers.end(),
                             [name](const auto &header) { return header.first == name; });
    };
    if (count("host") > 1 || (!m_http10 && count("host") == 0) || count("authorization") > 1) {
        Fail(400);
        return false;
    }
    const std::string connection = m_request.Header("connection");
    // A 1.0 message with a transfer coding has framing a 1.0 proxy may not have understood: served, then closed.
    m_request.keepAlive = m_http10 ? ListsToken(connection, "keep-alive") && !chunked : !ListsToken(connection, "close");
    const size_t size = hasLength ? std::stoull(length) : 0;
    if (size > MaxBody) {
        Fail(413);
        return false;
    }
    const bool hasBody = chunked || size > 0;
    // The 100 Continue is offered only to a 1.1 request that will send a body.
    m_continue = hasBody && !m_http10 && Lower(m_request.Header("expect")) == "100-continue";
    if (chunked) {
        m_phase = Phase::ChunkSize;
    } else if (size > 0) {
        // The reservation comes after the MaxBody check, so it is bounded.
        m_request.body.reserve(size);
        m_remaining = size;
        m_phase = Phase::Body;
    } else {
        m_phase = Phase::Done;
    }
    return true;
}

// A ninth hex digit (beyond 0xffffffff) is refused with 413 before the size can overflow, and
// extensions after ';' are ignored. For example, "1a;x=y" gives 26 bytes.
bool CHttpRequestParser::ChunkSizeLine(std::string_view line)
{
    size_t digits = 0;
    size_t size = 0;
    while (digits < line.size() && HexValue(line[digits]) >= 0) {
        size = size * 16 + static_cast<size_t>(HexValue(line[digits]));
        if (++digits > 8) {
            Fail(413);
            return false;
        }
    }
    const std::string_view rest = Trim(line.substr(digits));
    if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
        Fail(400);
        return false;
    }
    // The running total of chunk sizes, plus the chunk line bytes NextLine already counted, stays
    // within MaxBody.
    if (m_bodyBytes + size > MaxBody) {
        Fail(413);
        return false;
    }
    m_bodyBytes += size;
    m_remaining = size;
    // A zero-size chunk ends the data, and trailer lines follow it.
    m_phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
    return true;
}

// Once the request is Complete or Failed, further data is not appended; the state is returned
// unchanged until Take resets it.
CHttpRequestParser::State CHttpRequestParser::Feed(std::string_view data)
{
    if (m_state != State::Incomplete)
        return m_state;
    m_in.append(data.data(), data.size());
    std::string_view line;
    bool progress = true;
    // Repeats while a phase consumed something, so one call parses everything already buffered,
    // across several phases.
    while (progress && m_state == State::Incomplete) {
        progress = false;
        switch (m_phase) {
        case Phase::RequestLine:
            if (!NextLine(&line, &m_headerBytes, MaxHeaderBlock, 414, 431))
                break;
            progress = true;
            // A few blank lines before a request are tolerated.
            if (line.empty()) {
                if (m_headerBytes > kMaxLeadingBlankLines * 2)
                    Fail(400);
                break;
            }
            if (RequestLine(line))
                m_phase = Phase::Headers;
            break;
        case Phase::Headers:
            if (!NextLine(&line, &m_headerBytes, MaxHeaderBlock, 431, 431))
                break;
            progress = true;
            if (line.empty())
                EndOfHeaders();
            else
                HeaderLine(line);
            break;
        case Phase::Body:
        case Phase::ChunkData: {
            // Copies as much of the body or current chunk as is buffered.
            const size_t take = std::min(m_remaining, m_in.size() - m_pos);
            if (take == 0)
                break;
            m_request.body.append(m_in, m_pos, take);
            m_pos += take;
            m_remaining -= take;
            progress = true;
            if (m_remaining == 0)
                m_phase = m_phase == Phase::Body ? Phase::Done : Phase::ChunkEnd;
            break;
        }
        case Phase::ChunkSize:
            if (!NextLine(&line, &m_bodyBytes, MaxBody, 400, 413))
                break;
            progress = true;
            ChunkSizeLine(line);
            break;
        case Phase::ChunkEnd:
            if (!NextLine(&line, &m_bodyBytes, MaxBody, 400, 413))
                break;
            progress = true;
            // The data of each chunk must be followed by an empty line.
            if (!line.empty())
                Fail(400);
            else
                m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailers: {
            if (!NextLine(&line, &m_headerBytes, MaxHeaderBlock, 431, 431))
                break;
            progress = true;
            // Checked like headers, then dropped: fields sent after the body must not act as headers.
            std::string name;
            std::string value;
            if (line.empty())
                m_phase = Phase::Done;
            else
                CheckedField(line, &name, &value);
            break;
        }
        case Phase::Done:
            break;
        }
        if (m_phase == Phase::Done && m_state == State::Incomplete)
            m_state = State::Complete;
    }
    // Compacts after every call, so m_in never keeps parsed bytes between calls.
    Compact();
    return m_state;
}

// The server's request reader on arbitrary bytes: it never crashes, never exceeds its limits, and
// reads the same requests whatever way the bytes are split across reads.

#include "server/httprequestparser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> requests; // method, path and body of each complete request
    CHttpRequestParser::State state = CHttpRequestParser::State::Incomplete;
    int status = 0;
};

Outcome Read(std::string_view bytes, size_t piece)
{
    Outcome outcome;
    CHttpRequestParser parser;
    size_t at = 0;
    do {
        const std::string_view part = bytes.substr(at, piece);
        at += part.size();
        CHttpRequestParser::State state = parser.Feed(part);
        while (state == CHttpRequestParser::State::Complete) {
            const HttpRequest request = parser.Take();
            if (request.body.size() > CHttpRequestParser::MaxBody)
                std::abort();
            outcome.requests.push_back(request.method + ' ' + request.path + ' ' + request.body);
            state = parser.Feed(std::string_view());
        }
        if (parser.Buffered() > CHttpRequestParser::MaxBody + CHttpRequestParser::MaxHeaderBlock + piece)
            std::abort();
        outcome.state = state;
        outcome.status = parser.ErrorStatus();
    } while (at < bytes.size() && outcome.state != CHttpRequestParser::State::Failed);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the reads; the rest is the stream.
    const size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const Outcome whole = Read(bytes, bytes.size() + 1);
    const Outcome pieces = Read(bytes, piece);
    if (whole.requests != pieces.requests || whole.state != pieces.state || whole.status != pieces.status)
        std::abort();
    if (whole.state == CHttpRequestParser::State::Failed) {
        switch (whole.status) {
        case 400:
        case 413:
        case 414:
        case 431:
        case 501:
        case 505:
            break;
        default:
            std::abort();
        }
    }
    return 0;
}

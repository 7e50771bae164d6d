// Reads one HTTP/1.1 request from the peer's TLS channel and records it twice: every byte as it came, and parsed
// (request line, headers in order, the body by its Content-Length or de-chunked).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TlsChannel;

struct RecordedRequest {
    // Every byte received for this request: request line, headers, body as sent (chunked framing included).
    // The body part is capped at maxRecordedBody like `body`; without readBody it is the header block only.
    std::string raw;
    std::string method;
    std::string target;                                        // exactly as on the request line
    std::vector<std::pair<std::string, std::string>> headers;  // in order; values without leading/trailing blanks
    std::string body;              // the entity after de-chunking, capped at maxRecordedBody bytes
    std::uint64_t bodyLength = 0;  // full entity length, even when `body` was capped
    std::string bodySha256Hex;     // of the full entity; empty when the body was not read (no readBody)

    // The first header with that name, compared case-insensitively.
    std::optional<std::string> Header(std::string_view name) const;
    size_t HeaderCount(std::string_view name) const;
};

// Nothing is returned unless the whole request arrived. Body bytes beyond `maxRecordedBody` are counted and hashed,
// not kept. Without `readBody` the body is left unread and the request holds the header block only; with it, a
// request with "Expect: 100-continue" gets an interim "100 Continue" before its body is read.
std::optional<RecordedRequest> ReadRequest(TlsChannel& channel, std::uint64_t maxRecordedBody, bool readBody);

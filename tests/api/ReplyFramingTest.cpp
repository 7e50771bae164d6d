// Where a reply ends, from the header lines as libcurl hands them to the transport.
#include "api/ReplyFraming.h"

#include <gtest/gtest.h>

namespace {

struct Judged {
    bool ended, lengthRefused, closeDelimited;
    LineFault fault = LineFault::None;
    bool operator==(const Judged&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Judged& j)
{
    return out << "ended=" << j.ended << " lengthRefused=" << j.lengthRefused << " closeDelimited=" << j.closeDelimited
               << " fault=" << int(j.fault);
}

// Feeds the block line by line, each with its line end, as the header callback gets them.
Judged Judge(std::string_view block)
{
    ReplyFraming framing;
    while (!block.empty()) {
        const size_t end = block.find('\n');
        const size_t take = end == std::string_view::npos ? block.size() : end + 1;
        framing.Line(block.substr(0, take));
        block.remove_prefix(take);
    }
    return {framing.HeaderEnded(), framing.LengthRefused(), framing.CloseDelimited(), framing.Fault()};
}

TEST(ReplyFraming, JudgesTheFinalReplysHeaderBlock)
{
    constexpr Judged kLength{true, false, false}, kToTheClose{true, false, true}, kRefused{true, true, false},
        kOpen{false, false, false};
    constexpr auto kFolded = LineFault::Folded, kBlank = LineFault::BlankBeforeColon, kCr = LineFault::LineEnd;
    const struct {
        const char* block;
        Judged judged;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\nContent-Length: 5\n\n", kLength},
        {"HTTP/1.1 200 OK\r\n", kOpen},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", kOpen},
        {"", kOpen},
        {"HTTP/1.1 100 Continue\r\n\r\n", kOpen},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n", kOpen},
        {"HTTP/1.1 100 Continue\r\nContent-Length: 1, 2\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", kLength},
        {"HTTP/1.1 101 Switching Protocols\r\n\r\n", kToTheClose},
        {"HTTP/1.1 200 OK\r\n\r\n", kToTheClose},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", kToTheClose},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: gzip\r\nTransfer-Encoding: CHUNKED\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", kToTheClose},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n", kToTheClose},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5, 6\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5,5 , 005,\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\n", kRefused},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 11\r\n\r\n", kRefused},
        // libcurl joins no folded line, so none is read at all.
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n 11\r\n\r\n", {true, false, false, kFolded}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n , 5\r\n\r\n", {true, false, false, kFolded}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n", {true, false, true, kFolded}},
        {"HTTP/1.1 200 OK\r\nX-A: 1\r\n\tmore\r\n", {false, false, false, kFolded}},
        {"HTTP/1.1 200 OK\r\n Content-Length: 5\r\n\r\n", {true, false, true, kFolded}},
        {"HTTP/1.1 100 Continue\r\n\tX: 1\r\n\r\n", {false, false, false, kFolded}},
        {"HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 200 OK\r\n X: 2\r\n\r\n", {true, false, true, kFolded}},
        // libcurl takes the name with its blank for another field; a proxy that removes the blank reads a length.
        {"HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n", {true, false, true, kBlank}},
        {"HTTP/1.1 200 OK\r\nContent-Length\t: 5\r\n\r\n", {true, false, true, kBlank}},
        {"HTTP/1.1 200 OK\r\nTransfer Encoding: chunked\r\nContent-Length: 5\r\n\r\n", {true, false, false, kBlank}},
        {"HTTP/1.1 200 OK\r\nX-A: a : b\r\n\r\n", kToTheClose},  // blanks in the value are the value's
        // A bare CR ends a line for some readers and for libcurl not; one that begins a line ends libcurl's block.
        {"HTTP/1.1 200 OK\rContent-Length: 5\r\r{}\n", {false, false, false, kCr}},
        {"HTTP/1.1 200 OK\r\nX-A: 1\rContent-Length: 5\r\n\r\n", {true, false, true, kCr}},
        {"HTTP/1.1 200 OK\r\n\rContent-Length: 5\r\n\r\n", {true, false, true, kCr}},
        {"HTTP/1.1 100 Continue\r\rHTTP/1.1 200 OK\r\n\r\n", {false, false, false, kCr}},
        {"HTTP/1.1 200 OK\r\n\r\r\n", {false, false, false, kCr}},
        // The status line as libcurl reads it: "HTTP/" in any case, blanks before the code.
        {"http/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", kLength},
        {"HTTP/1.1  204\r\n\r\n", kLength},
        {"HTTP/1.1 100  Continue\r\n\r\nHttp/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n", kRefused},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5abc\r\n\r\n", kRefused},
        {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", kRefused},
        {"HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0, 1\r\n\r\n", kRefused},
        // No body, whatever the fields say.
        {"HTTP/1.1 204 No Content\r\nContent-Length: 5, 11\r\n\r\n", kLength},
        {"HTTP/1.1 304 Not Modified\r\n\r\n", kLength},
        // Trailer fields after a chunked body change nothing.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nContent-Length: 1, 2\r\n\r\n", kLength},
        // Each status line begins a reply of its own.
        {"HTTP/1.1 200 OK\r\nContent-Length: 1, 2\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", kLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nHTTP/1.1 200 OK\r\n", kOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(Judge(c.block), c.judged);
    }
}

}  // namespace

// Where a reply ends, judged from whatever header lines a server sends: the verdicts stay consistent with each
// other, the same with LF as with CR LF line ends, and a new status line starts over whatever came before it.
#include "FuzzSupport.h"
#include "api/ReplyFraming.h"

#include <string>
#include <tuple>

namespace {

using Verdict = std::tuple<bool, bool, bool>;

Verdict Feed(ReplyFraming& framing, std::string_view block)
{
    while (!block.empty()) {
        const size_t end = block.find('\n');
        const size_t take = end == std::string_view::npos ? block.size() : end + 1;
        framing.Line(block.substr(0, take));
        FUZZ_REQUIRE(framing.HeaderEnded() || (!framing.LengthRefused() && !framing.CloseDelimited()));
        FUZZ_REQUIRE(!(framing.LengthRefused() && framing.CloseDelimited()));
        block.remove_prefix(take);
    }
    return {framing.HeaderEnded(), framing.LengthRefused(), framing.CloseDelimited()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view block = BytesOf(data, size);
    ReplyFraming framing;
    const Verdict verdict = Feed(framing, block);

    if (block.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (char c : block)
            crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
        ReplyFraming other;
        FUZZ_REQUIRE(Feed(other, crlf) == verdict);
    }

    FUZZ_REQUIRE(Feed(framing, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n") == Verdict(true, false, false));
    return 0;
}

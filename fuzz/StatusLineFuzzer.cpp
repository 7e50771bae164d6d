// The status line taken from a header callback line: only lines that start one ("HTTP/" in any case), the line end and
// nothing else cut off, and a failure message made of it for any bytes a server sends.
#include "FuzzSupport.h"
#include "api/StatusLine.h"

#include <QString>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line = BytesOf(data, size);
    const auto statusLine = StatusLineOf(line);
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const bool startsWithHttp = line.size() >= 5 && std::equal(line.begin(), line.begin() + 5, "HTTP/",
                                                               [&](char a, char b) { return upper(a) == b; });
    FUZZ_REQUIRE(statusLine.has_value() == startsWithHttp);
    if (!statusLine)
        return 0;
    FUZZ_REQUIRE(statusLine->data() == line.data());
    const std::string_view end = line.substr(statusLine->size());
    const std::string_view expectedEnd = line.ends_with("\r\n") ? "\r\n"
                                         : line.ends_with('\n') ? "\n"
                                         : line.ends_with('\r') ? "\r"
                                                                : "";
    FUZZ_REQUIRE(end == expectedEnd);

    // A failing status shows this line as its message, whatever bytes it holds.
    const QString message = QString::fromUtf8(statusLine->data(), qsizetype(statusLine->size()));
    FUZZ_REQUIRE(message.startsWith(QLatin1String("HTTP/"), Qt::CaseInsensitive));
    FUZZ_REQUIRE(message.size() <= qsizetype(statusLine->size()));
    return 0;
}

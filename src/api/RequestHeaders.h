// The header lines the tool sets itself on a request, beside those libcurl writes (Host, Accept, Content-Length): the
// transport hands them to libcurl, the curl command passes each as -H.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Each line as libcurl's header list and curl's -H take it; a name with nothing after its colon sends no header of
// that name, taking out one that would otherwise go.
inline constexpr std::string_view kToolHeaders[] = {
    "Accept-Encoding: identity",  // the reply's body as the server holds it, never in a compressed coding
    "Expect:",                    // no 100-continue round trip before a large body
    "User-Agent:",                // none: libcurl sends none unless told to, the curl program its own
};

// The lines of a request whose body is of `contentType` (no body, or no type named, when empty), in the order they go
// out: its Content-Type first, then the table's.
inline std::vector<std::string> RequestHeaderLines(std::string_view contentType)
{
    std::vector<std::string> lines;
    if (!contentType.empty())
        lines.push_back("Content-Type: " + std::string(contentType));
    for (const std::string_view line : kToolHeaders)
        lines.emplace_back(line);
    return lines;
}

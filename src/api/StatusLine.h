// Telling a reply's status line among the header lines libcurl hands over.
#pragma once

#include <optional>
#include <string_view>

// Whether a header line begins a reply: libcurl takes "HTTP/" in any letter case for the start of a status line.
inline bool StartsStatusLine(std::string_view headerLine)
{
    constexpr std::string_view kPrefix = "HTTP/";
    if (headerLine.size() < kPrefix.size())
        return false;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        const char c = headerLine[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != kPrefix[i])
            return false;
    }
    return true;
}

// The status line among the lines libcurl hands to a header callback, without its line end; nothing for a header
// field or the blank line after the header. Every reply in an exchange, an interim one included, starts with one.
inline std::optional<std::string_view> StatusLineOf(std::string_view headerLine)
{
    if (!StartsStatusLine(headerLine))
        return std::nullopt;
    if (headerLine.ends_with('\n'))
        headerLine.remove_suffix(1);
    if (headerLine.ends_with('\r'))
        headerLine.remove_suffix(1);
    return headerLine;
}

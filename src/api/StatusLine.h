// Telling a reply's status line among the header lines libcurl hands over.
#pragma once

#include <optional>
#include <string_view>

// The status line among the lines libcurl hands to a header callback, without its line end; nothing for a header
// field or the blank line after the header. Every reply in an exchange, an interim one included, starts with one.
inline std::optional<std::string_view> StatusLineOf(std::string_view headerLine)
{
    if (!headerLine.starts_with("HTTP/"))
        return std::nullopt;
    if (headerLine.ends_with('\n'))
        headerLine.remove_suffix(1);
    if (headerLine.ends_with('\r'))
        headerLine.remove_suffix(1);
    return headerLine;
}

// The header-block and length rules that tell where a reply ends.
#include "api/ReplyFraming.h"

#include "api/AsciiText.h"
#include "api/StatusLine.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The status code as libcurl reads it: three digits after the first blank and any white space that follows it
// ("HTTP/1.1  204"), not followed by a fourth; 0 when there are none, and libcurl then fails the exchange itself.
int StatusCodeOf(std::string_view statusLine)
{
    size_t at = statusLine.find(' ');
    if (at == std::string_view::npos)
        return 0;
    at = statusLine.find_first_not_of(" \t\v\f", at);
    if (at == std::string_view::npos || statusLine.size() < at + 3)
        return 0;
    const std::string_view digits = statusLine.substr(at, 3);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit) ||
        (statusLine.size() > at + 3 && IsDigit(statusLine[at + 3])))
        return 0;
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

// Calls `element` with each element of a comma-separated field value, trimmed; empty elements are skipped, as
// RFC 9110 section 5.6.1 asks of a recipient. Stops when `element` returns false, and returns false then.
template <typename Element>
bool EachElement(std::string_view value, Element element)
{
    for (;;) {
        const size_t comma = value.find(',');
        const std::string_view item = TrimSpacesAndTabs(value.substr(0, comma));
        if (!item.empty() && !element(item))
            return false;
        if (comma == std::string_view::npos)
            return true;
        value.remove_prefix(comma + 1);
    }
}

// Every element of every field is the same decimal number ("5, 05" is one length), and there is one at least.
bool StatesOneLength(const std::vector<std::string>& values)
{
    std::string_view length;
    bool seen = false;
    for (const std::string& value : values) {
        const bool sound = EachElement(value, [&](std::string_view item) {
            if (!std::all_of(item.begin(), item.end(), IsDigit))
                return false;
            const size_t digit = item.find_first_not_of('0');
            const std::string_view number = digit == std::string_view::npos ? "0" : item.substr(digit);
            if (seen && number != length)
                return false;
            length = number;
            seen = true;
            return true;
        });
        if (!sound)
            return false;
    }
    return seen;
}

bool EndsInChunked(std::string_view codings)
{
    std::string_view last;
    EachElement(codings, [&](std::string_view item) {
        last = item;
        return true;
    });
    return EqualsIgnoringAsciiCase(last, "chunked");
}

}  // namespace

void ReplyFraming::Line(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const bool statusLine = StartsStatusLine(line);
    if (statusLine) {
        *this = ReplyFraming();
        status_ = StatusCodeOf(line);
        inBlock_ = true;
    }
    if (!inBlock_)
        return;  // trailer fields after a chunked body
    afterStatusLine_ = statusLine;
    // libcurl ends a line at LF alone; a reader that ends it at a bare CR too finds other lines (RFC 9112 section
    // 2.2 lets a recipient refuse a bare CR outside the content). A line that begins with one ends the block for
    // libcurl.
    if (line.find('\r') != std::string_view::npos) {
        SetFault(LineFault::LineEnd);
        return;
    }
    if (statusLine)
        return;
    if (line.empty()) {
        EndHeaderBlock();
        return;
    }
    if (IsSpaceOrTab(line.front())) {
        // libcurl does not join a folded line to the field before it, so joining it here would read the reply
        // another way; RFC 9112 section 5.2 lets a client refuse it instead.
        SetFault(LineFault::Folded);
        return;
    }
    const size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (colon != std::string_view::npos && std::any_of(name.begin(), name.end(), IsSpaceOrTab)) {
        // libcurl takes "Content-Length : 5" for a field of another name; a proxy that removes the blank, as RFC
        // 9112 section 5.1 lets it, reads a length.
        SetFault(LineFault::BlankBeforeColon);
        return;
    }
    if (EqualsIgnoringAsciiCase(name, "Content-Length")) {
        contentLengths_.emplace_back(value);
    } else if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) {
        transferEncoding_.append(",").append(value);
        transferEncodingSeen_ = true;
    }
}

void ReplyFraming::SetFault(LineFault fault)
{
    if (fault_ == LineFault::None)
        fault_ = fault;
}

void ReplyFraming::EndHeaderBlock()
{
    inBlock_ = false;
    if (status_ >= 100 && status_ <= 199 && status_ != 101)
        return;  // an interim reply: the final one's status line comes next
    ended_ = true;
    if (status_ == 204 || status_ == 304)
        return;  // no body, whatever the fields say
    // Transfer-Encoding overrides Content-Length; codings that do not end in chunked run to the close.
    if (transferEncodingSeen_)
        closeDelimited_ = !EndsInChunked(transferEncoding_);
    else if (contentLengths_.empty())
        closeDelimited_ = true;
    else
        lengthRefused_ = !StatesOneLength(contentLengths_);
}

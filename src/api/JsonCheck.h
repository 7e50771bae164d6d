// The one rule for what is JSON: the reply reader, the log pane and the JSON window all ask it.
#pragma once

#include <QStringView>
#include <cstddef>
#include <optional>
#include <string_view>

// Where a text first fails to be one JSON value (RFC 8259) with nothing but white space around it.
struct JsonFault {
    enum class Kind {
        UnexpectedCharacter,  // a byte that cannot stand here
        UnexpectedEnd,        // the text ends inside a value, or holds none
        ControlCharacter,     // a byte below 0x20 inside a string
        InvalidEscape,        // a backslash not followed by an escape JSON has, or \u without four hex digits
        LoneSurrogate,        // a \u escape of half a surrogate pair without its other half
        TextAfterValue,       // more than white space after the value
        NumberOutOfRange,     // a number beyond the range of a double (offset: where it starts)
    };
    size_t offset;  // of the byte at fault; the text's length when it ended too soon
    Kind kind;
};

// Reads `text` (UTF-8) in one pass without recursion, at any depth, at about the speed of copying it. On well-formed
// UTF-8 it accepts exactly what the JSON library accepts (the fuzzer holds the two to that), so the library is only
// ever given text it reads; bytes above 0x7F are taken as they stand, which is why text decoded from the window's
// UTF-16 is what it is for. A UTF-8 byte-order mark at the start is passed over, as the library does. Empty text,
// or white space alone, holds no value and is not JSON.
std::optional<JsonFault> FirstJsonFault(std::string_view text);

// Whether `text` is JSON by that rule.
bool IsJsonText(QStringView text);

// The end of the one value that starts at `at` in `text` (white space before it passed over), read by the same rule,
// or -1 where no whole value starts there. The JSON window walks a reply's members with it.
qsizetype JsonValueEnd(QStringView text, qsizetype at);

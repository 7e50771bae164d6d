// A fast first reading of reply text: where it stops being JSON.
#pragma once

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
    };
    size_t offset;  // of the byte at fault; the text's length when it ended too soon
    Kind kind;
};

// Reads `text` (UTF-8) in one pass without recursion, at any depth, at about the speed of copying it. It refuses
// nothing the JSON library accepts, and refuses nearly everything the library refuses: bytes above 0x7F inside
// strings are taken as they stand (the library checks that they are UTF-8), and numbers of any size pass. A UTF-8
// byte-order mark at the start is passed over, as the library does.
std::optional<JsonFault> FirstJsonFault(std::string_view text);

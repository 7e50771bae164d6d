// The compact JSON writer.
#include "api/JsonText.h"

#include "api/Utf8.h"

#include <charconv>

namespace {

// Turns a JsonDocument into compact text by appending to one output string that is handed down
// through every call. AppendValue walks the tree and picks the form for each type, calling itself
// for members and elements. Names and string values go through AppendString, which copies plain
// runs whole and sends the remaining characters to AppendUnit or, above U+FFFF, straight to
// AppendEscape as two halves.
constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, char32_t unit)
{
    const char text[6] = {
        '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    // The array has no terminating zero, hence the explicit length.
    out.append(text, sizeof text);
}

void AppendUnit(std::string& out, char32_t unit)
{
    switch (unit) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case 0x08:
        out += "\\b";
        return;
    case 0x09:
        out += "\\t";
        return;
    case 0x0A:
        out += "\\n";
        return;
    case 0x0C:
        out += "\\f";
        return;
    case 0x0D:
        out += "\\r";
        return;
    default:
        break;
    }
    if (unit < 0x20 || unit >= 0x100) {
        AppendEscape(out, unit);
    } else if (unit < 0x80) {
        out += char(unit);
    } else {
        // Two-byte UTF-8 for U+0080 to U+00FF: 0xE9 becomes 0xC3 0xA9.
        const char text[2] = {char(0xC0 | (unit >> 6)), char(0x80 | (unit & 0x3F))};
        out.append(text, 2);
    }
}

// A byte that stands for itself in the text: ASCII from the blank up, but for '"' and '\'.
constexpr bool IsPlain(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

// Decodes generalised UTF-8 (lone surrogates allowed) and writes each UTF-16 code unit; a byte that starts no
// well-formed sequence is written as U+FFFD.
void AppendString(std::string& out, const std::string& s)
{
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        // Runs of plain bytes go out in one piece: member names and most values are nothing else.
        const size_t run = i;
        while (i < n && IsPlain(p[i]))
            ++i;
        if (i > run)
            out.append(s, run, i - run);
        if (i >= n)
            break;
        const unsigned char b = p[i];
        // The run stopped at a byte that is not plain, so an ASCII byte here is a control, a quote
        // or a backslash and needs no decoding.
        if (b < 0x80) {
            AppendUnit(out, b);
            ++i;
            continue;
        }
        const Utf8Sequence sequence = DecodeUtf8Sequence(p, n, i, true);
        i += sequence.length;
        if (sequence.codePoint >= 0x10000) {
            AppendEscape(out, 0xD800 + ((sequence.codePoint - 0x10000) >> 10));
            AppendEscape(out, 0xDC00 + ((sequence.codePoint - 0x10000) & 0x3FF));
        } else {
            AppendUnit(out, sequence.codePoint);
        }
    }
    out += '"';
}

template <typename Integer>
void AppendInteger(std::string& out, Integer value)
{
    // Room enough for any 64-bit value: the longest, -9223372036854775808, takes 20 characters.
    // std::to_chars adds no terminator, so the length comes from the end pointer.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, size_t(end - text));
}

// Recurses once for each level of nesting, so stack use grows with the document's depth.
void AppendValue(std::string& out, const JsonDocument& value)
{
    switch (value.type()) {
    case JsonDocument::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : value.get_ref<const JsonDocument::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            AppendString(out, name);
            out += ':';
            AppendValue(out, member);
        }
        out += '}';
        break;
    }
    case JsonDocument::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value.get_ref<const JsonDocument::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            AppendValue(out, element);
        }
        out += ']';
        break;
    }
    case JsonDocument::value_t::string:
        AppendString(out, value.get_ref<const std::string&>());
        break;
    case JsonDocument::value_t::number_integer:
        AppendInteger(out, value.get<std::int64_t>());
        break;
    // Kept apart from the signed case because values above the int64 maximum would turn negative
    // there: 18446744073709551615 would be written as -1.
    case JsonDocument::value_t::number_unsigned:
        AppendInteger(out, value.get<std::uint64_t>());
        break;
    case JsonDocument::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case JsonDocument::value_t::null:
        out += "null";
        break;
    default:  // floating point: the library's own text
        out += value.dump();
        break;
    }
}

}  // namespace

std::string JsonString(const QString& text) { return EncodeWtf8(text); }

std::string WriteCompactJson(const JsonDocument& doc)
{
    std::string out;
    AppendValue(out, doc);
    return out;
}

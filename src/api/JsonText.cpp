#include "api/JsonText.h"

#include "api/Utf8.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, char32_t unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

void AppendUnit(std::string& out, char32_t unit)
{
    switch (unit) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case 0x08: out += "\\b"; return;
    case 0x09: out += "\\t"; return;
    case 0x0A: out += "\\n"; return;
    case 0x0C: out += "\\f"; return;
    case 0x0D: out += "\\r"; return;
    default: break;
    }
    if (unit < 0x20 || unit >= 0x100) {
        AppendEscape(out, unit);
    } else if (unit < 0x80) {
        out += char(unit);
    } else {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    }
}

// Decodes generalised UTF-8 (lone surrogates allowed) and writes each UTF-16 code unit; a byte that starts no
// well-formed sequence is written as U+FFFD.
void AppendString(std::string& out, const std::string& s)
{
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            AppendUnit(out, b);
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        size_t j = i + 1;
        bool ok = need > 0;
        for (int k = 0; ok && k < need; ++k, ++j) {
            if (j >= n || p[j] < lo || p[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (!ok) {
            AppendUnit(out, 0xFFFD);
            i = need > 0 ? j : i + 1;
            continue;
        }
        i = j;
        if (cp >= 0x10000) {
            AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
            AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    out += '"';
}

void AppendValue(std::string& out, const JsonDocument& value)
{
    switch (value.type()) {
    case JsonDocument::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : value.items()) {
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
        for (const auto& element : value) {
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
        out += std::to_string(value.get<std::int64_t>());
        break;
    case JsonDocument::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    default:  // null, boolean, floating point: the library's own text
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

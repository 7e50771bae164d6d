// The compact JSON writer: any document the library reads back unchanged from what it writes, and any window text
// written one UTF-16 code unit at a time.
#include "FuzzSupport.h"
#include "api/JsonText.h"
#include "api/Utf8.h"

namespace {

// Non-ASCII bytes only as the two-byte forms of U+0080..U+00FF; no control bytes at all (no white space either).
void CheckBytes(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        FUZZ_REQUIRE(b >= 0x20);
        if (b < 0x80)
            continue;
        FUZZ_REQUIRE(b == 0xC2 || b == 0xC3);
        FUZZ_REQUIRE(i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80);
        ++i;
    }
}

std::string Write(const JsonDocument& doc)
{
    try {
        return WriteCompactJson(doc);
    } catch (...) {
        FUZZ_REQUIRE(!"WriteCompactJson threw");
    }
    return {};
}

void RoundTripDocument(const uint8_t* data, size_t size)
{
    const JsonDocument doc = JsonDocument::parse(data, data + size, nullptr, false);
    if (doc.is_discarded())
        return;
    const std::string text = Write(doc);
    CheckBytes(text);
    const JsonDocument again = JsonDocument::parse(text, nullptr, false);
    FUZZ_REQUIRE(!again.is_discarded());
    FUZZ_REQUIRE(again == doc);
    FUZZ_REQUIRE(Write(again) == text);
}

// How the writer's own rule spells one code unit inside a string.
void AppendExpectedUnit(std::string& out, char16_t unit)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (unit) {
    case u'"':
        out += "\\\"";
        return;
    case u'\\':
        out += "\\\\";
        return;
    case u'\b':
        out += "\\b";
        return;
    case u'\t':
        out += "\\t";
        return;
    case u'\n':
        out += "\\n";
        return;
    case u'\f':
        out += "\\f";
        return;
    case u'\r':
        out += "\\r";
        return;
    default:
        break;
    }
    if (unit < 0x20 || unit >= 0x100) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(unit >> shift) & 0xF];
    } else if (unit < 0x80) {
        out += char(unit);
    } else {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    }
}

void WriteWindowText(const uint8_t* data, size_t size)
{
    const QString text = Utf16UnitsOf(data, size);
    JsonDocument doc = JsonDocument::object();
    doc["s"] = JsonString(text);
    doc["list"].push_back(JsonString(text));
    const std::string written = Write(doc);

    std::string value = "\"";
    for (const QChar c : text)
        AppendExpectedUnit(value, c.unicode());
    value += '"';
    FUZZ_REQUIRE(written == "{\"s\":" + value + ",\"list\":[" + value + "]}");
    CheckBytes(written);

    if (!HasLoneSurrogate(text)) {
        const JsonDocument read = JsonDocument::parse(written, nullptr, false);
        FUZZ_REQUIRE(!read.is_discarded());
        FUZZ_REQUIRE(read["s"].get<std::string>() == text.toStdString());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RoundTripDocument(data, size);
    WriteWindowText(data, size);
    return 0;
}

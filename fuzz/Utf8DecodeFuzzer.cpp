// UTF-8 decoding and encoding: never a lone surrogate, one U+FFFD per maximal subpart of an ill-formed sequence,
// Qt's result on well-formed input, and UTF-16 that survives a trip through UTF-8.
#include "FuzzSupport.h"
#include "api/Utf8.h"

#include <string>

namespace {

// The well-formed byte sequences of the Unicode standard (its table 3-7): the lead byte range and the range of
// each byte that follows it.
struct Form {
    unsigned char leadLow, leadHigh;
    int length;
    unsigned char secondLow, secondHigh;
};
constexpr Form kForms[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

struct Reference {
    std::u16string units;
    bool wellFormed = true;
};

Reference DecodeByTable(std::string_view bytes)
{
    Reference out;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (size_t i = 0; i < bytes.size();) {
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (at(i) >= f.leadLow && at(i) <= f.leadHigh)
                form = &f;
        if (!form) {
            out.units += u'\uFFFD';
            out.wellFormed = false;
            ++i;
            continue;
        }
        // The longest prefix of a well-formed sequence that the bytes hold.
        int matched = 1;
        while (matched < form->length && i + matched < bytes.size()) {
            const unsigned char b = at(i + matched);
            const bool fits = matched == 1 ? (b >= form->secondLow && b <= form->secondHigh) : (b >= 0x80 && b <= 0xBF);
            if (!fits)
                break;
            ++matched;
        }
        if (matched < form->length) {
            out.units += u'\uFFFD';
            out.wellFormed = false;
            i += size_t(matched);
            continue;
        }
        char32_t cp = form->length == 1 ? at(i) : at(i) & (0xFF >> (form->length + 1));
        for (int k = 1; k < form->length; ++k)
            cp = (cp << 6) | (at(i + k) & 0x3F);
        if (cp >= 0x10000) {
            out.units += char16_t(0xD800 | ((cp - 0x10000) >> 10));
            out.units += char16_t(0xDC00 | ((cp - 0x10000) & 0x3FF));
        } else {
            out.units += char16_t(cp);
        }
        i += size_t(form->length);
    }
    return out;
}

void CheckDecoding(std::string_view bytes)
{
    const QString decoded = DecodeUtf8(bytes);
    FUZZ_REQUIRE(!HasLoneSurrogate(decoded));
    const Reference reference = DecodeByTable(bytes);
    // Not QString::fromUtf16, which takes a leading U+FFFE for a byte order mark.
    const QString expected(reinterpret_cast<const QChar*>(reference.units.data()), qsizetype(reference.units.size()));
    FUZZ_REQUIRE(decoded == expected);
    if (reference.wellFormed) {
        // Qt drops a byte order mark at the start; ours keeps every character.
        QString qt = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        if (bytes.starts_with("\xEF\xBB\xBF"))
            qt.prepend(QChar(0xFEFF));
        FUZZ_REQUIRE(decoded == qt);
        FUZZ_REQUIRE(EncodeUtf8(decoded) == bytes);
    }
}

void CheckEncoding(const QString& text)
{
    const std::string utf8 = EncodeUtf8(text);
    FUZZ_REQUIRE(DecodeByTable(utf8).wellFormed);
    FUZZ_REQUIRE(DecodeUtf8(utf8) == WithoutLoneSurrogates(text));
    const std::string wtf8 = EncodeWtf8(text);
    if (HasLoneSurrogate(text))
        FUZZ_REQUIRE(wtf8.size() == utf8.size() && wtf8 != utf8);  // U+FFFD and a surrogate both take three bytes
    else
        FUZZ_REQUIRE(wtf8 == utf8 && utf8 == text.toStdString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckDecoding(BytesOf(data, size));
    CheckEncoding(Utf16UnitsOf(data, size));
    return 0;
}

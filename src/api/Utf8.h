// UTF-8 to and from the window's UTF-16 text, ill-formed input included.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const QString& text);

// UTF-16 to the generalised UTF-8 that also carries lone surrogates (as three-byte sequences ED A0..BF xx), so that a
// JSON string member keeps every UTF-16 code unit the user typed.
std::string EncodeWtf8(const QString& text);

// UTF-8 to UTF-16. Each ill-formed sequence (its maximal subpart, as the Unicode standard recommends) becomes one
// U+FFFD; everything else, NUL included, is kept.
QString DecodeUtf8(std::string_view bytes);

// The sequence that starts with the byte bytes[at] >= 0x80: its code point and how many bytes it takes. An ill-formed
// sequence reads as U+FFFD over its maximal subpart (at least one byte). With `surrogates`, the three-byte forms of
// U+D800..U+DFFF are well formed too (generalised UTF-8).
struct Utf8Sequence {
    char32_t codePoint;
    size_t length;
};

inline Utf8Sequence DecodeUtf8Sequence(const unsigned char* bytes, size_t size, size_t at, bool surrogates)
{
    const unsigned char lead = bytes[at];
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED && !surrogates)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return {0xFFFD, 1};
    }
    size_t next = at + 1;
    for (int k = 0; k < need; ++k, ++next) {
        if (next >= size || bytes[next] < lo || bytes[next] > hi)
            return {0xFFFD, next - at};  // ends before the byte that broke it
        cp = (cp << 6) | (bytes[next] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, next - at};
}

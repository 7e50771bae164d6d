// The UTF-8 encoders and the decoder of reply text.
#include "api/Utf8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Converts text between UTF-16 and UTF-8 in a single pass, writing into a buffer sized for the
// worst case and cut to its real length at the end. Both encoders run the same loop and differ in
// what a lone surrogate becomes. Decoding takes ASCII runs and well-formed two- and three-byte
// sequences inline, and leaves the rest to DecodeUtf8Sequence, so ill-formed input yields U+FFFD
// rather than a failure. Nothing is kept between calls.
char* PutCodePoint(char* d, char32_t cp)
{
    if (cp < 0x80) {
        *d++ = char(cp);
    } else if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    }
    return d;
}

std::string Encode(const QString& text, bool keepLoneSurrogates)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // At most three bytes per UTF-16 unit: a surrogate pair takes four bytes for its two units.
    std::string out(size_t(n) * 3, '\0');
    char* const start = out.data();
    char* d = start;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t u = units[i];
        if (u < 0x80) {
            *d++ = char(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // U+1F600 arrives as D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
            // F0 9F 98 80. The second unit is used up here, hence the extra step of i.
            d = PutCodePoint(d, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF && !keepLoneSurrogates) {
            d = PutCodePoint(d, 0xFFFD);
        } else {
            // Also takes a lone surrogate that is to be kept: D800 goes out as ED A0 80.
            d = PutCodePoint(d, u);
        }
    }
    out.resize(size_t(d - start));
    return out;
}

}  // namespace

std::string EncodeUtf8(const QString& text) { return Encode(text, false); }

std::string EncodeWtf8(const QString& text) { return Encode(text, true); }

QString DecodeUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // One unit per byte is enough: a four-byte sequence gives two units, and every other sequence,
    // ill-formed ones included, gives one unit for at least one byte.
    QString out(qsizetype(n), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = d;
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            // ASCII runs, sixteen bytes at a time. All sixteen units are stored even when fewer are ASCII: the
            // output has room for one unit per input byte, and the units past the run are written again.
#if defined(__SSE2__)
            while (i + 16 <= n) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(chunk, zero));
                const unsigned nonAscii = unsigned(_mm_movemask_epi8(chunk));
                // Bit k of the mask is set when byte k is 0x80 or more, so the lowest set bit is
                // the length of the ASCII run: mask 0x0020 gives 5. A zero mask is handled apart
                // because __builtin_ctz is undefined for 0.
                const unsigned run = nonAscii ? unsigned(__builtin_ctz(nonAscii)) : 16u;
                i += run;
                d += run;
                if (run < 16)
                    break;
            }
#endif
            // Finishes a tail shorter than sixteen bytes, or the whole run where SSE2 is absent.
            while (i < n && s[i] < 0x80)
                *d++ = s[i++];
            continue;
        }
        // The common well-formed sequences directly; everything else through the checks below.
        if (b >= 0xE0 && b <= 0xEF && i + 2 < n) {
            const unsigned char c1 = s[i + 1];
            const unsigned char c2 = s[i + 2];
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // would be a surrogate; both drop to the checked path. E2 82 AC passes and gives
            // 0x20AC.
            const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
            if (c1 >= lo && c1 <= hi && (c2 & 0xC0) == 0x80) {
                *d++ = char16_t(((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
                i += 3;
                continue;
            }
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            *d++ = char16_t(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        // Four-byte, truncated and ill-formed sequences end up here. The length is at least 1, so
        // the loop always advances. Surrogate forms are refused: ED A0 80 becomes three U+FFFD.
        const Utf8Sequence sequence = DecodeUtf8Sequence(s, n, i, false);
        i += sequence.length;
        if (sequence.codePoint >= 0x10000) {
            *d++ = char16_t(0xD800 + ((sequence.codePoint - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + ((sequence.codePoint - 0x10000) & 0x3FF));
        } else {
            *d++ = char16_t(sequence.codePoint);
        }
    }
    out.truncate(d - start);
    return out;
}

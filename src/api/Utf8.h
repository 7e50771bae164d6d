#pragma once

#include <QString>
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

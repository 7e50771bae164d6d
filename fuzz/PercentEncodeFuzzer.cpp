// Percent-encoding and URL building: the encoded text decodes back to the value's UTF-8 bytes, and holds nothing
// but the unreserved characters and %XX for every other byte.
#include "FuzzSupport.h"
#include "api/RequestUrl.h"
#include "api/Utf8.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

bool IsUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower-case hex is not the form we send
}

void CheckEncoding(const QString& value)
{
    const QString encoded = PercentEncode(value);
    const std::string bytes = EncodeUtf8(value);
    std::string text;
    for (const QChar c : encoded) {
        FUZZ_REQUIRE(c.unicode() < 0x80);
        text += char(c.unicode());
    }
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsUnreserved(text[i])) {
            decoded += text[i];
            continue;
        }
        FUZZ_REQUIRE(text[i] == '%' && i + 2 < text.size());
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        FUZZ_REQUIRE(high >= 0 && low >= 0);
        const char byte = char(high * 16 + low);
        FUZZ_REQUIRE(!IsUnreserved(byte));  // the unreserved set is never encoded
        decoded += byte;
        i += 2;
    }
    FUZZ_REQUIRE(decoded == bytes);
    FUZZ_REQUIRE(QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString() == bytes);
}

// The template is the input's text up to the first 0xFF byte; each 0xFE after it starts one more value.
void CheckUrl(std::string_view input)
{
    const size_t cut = input.find('\xFF');
    const std::string_view pathTemplate = input.substr(0, cut);
    std::vector<QString> values;
    if (cut != std::string_view::npos) {
        std::string_view rest = input.substr(cut + 1);
        while (values.size() < 3) {
            const size_t at = rest.find('\xFE');
            values.push_back(QString::fromUtf8(rest.data(), qsizetype(std::min(at, rest.size()))));
            if (at == std::string_view::npos)
                break;
            rest.remove_prefix(at + 1);
        }
    }
    while (values.size() < 3)
        values.emplace_back();
    const QString base = QStringLiteral("https://h");
    const UrlWithoutToken built = BuildRequestUrl(base, pathTemplate, {values[0], values[1], values[2]});

    QString expected = base;
    qsizetype tokenAt = -1;
    size_t next = 0;
    for (size_t i = 0; i < pathTemplate.size(); ++i) {
        if (pathTemplate.substr(i, 2) == "%s") {
            if (next < values.size())
                expected += PercentEncode(values[next++]);
            ++i;
        } else if (pathTemplate.substr(i, 2) == kTokenMark && tokenAt < 0) {
            tokenAt = expected.size();
            ++i;
        } else {
            expected += QChar(char16_t(static_cast<unsigned char>(pathTemplate[i])));
        }
    }
    FUZZ_REQUIRE(built.tokenAt == tokenAt);
    const QString& url = built.url;
    FUZZ_REQUIRE(url == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckEncoding(Utf16UnitsOf(data, size));
    CheckEncoding(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    CheckUrl(BytesOf(data, size));
    return 0;
}

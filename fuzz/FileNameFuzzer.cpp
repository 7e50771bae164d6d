// The file name in the part header: printable ASCII fit for a quoted parameter, sent unchanged when it already is,
// otherwise RFC 2047 encoded-words of at most 75 characters, each of whole UTF-8 characters, that a receiver decodes
// back to the name.
#include "FuzzSupport.h"
#include "api/PartHeader.h"
#include "api/Utf8.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kPrefix = "=?UTF-8?B?";
constexpr std::string_view kSuffix = "?=";

bool IsPlain(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'"' && c != u'\\'; }

bool LooksEncoded(std::string_view word) { return word.size() >= 4 && word.starts_with("=?") && word.ends_with("?="); }

// The bytes an encoded-word stands for; aborts unless it is one of ours with well-formed Base64.
std::string DecodeWord(std::string_view word)
{
    FUZZ_REQUIRE(word.size() <= 75);
    FUZZ_REQUIRE(word.starts_with(kPrefix) && word.ends_with(kSuffix) && word.size() > kPrefix.size() + 2);
    const std::string_view base64 = word.substr(kPrefix.size(), word.size() - kPrefix.size() - kSuffix.size());
    FUZZ_REQUIRE(base64.size() % 4 == 0);
    auto result = QByteArray::fromBase64Encoding(QByteArray(base64.data(), qsizetype(base64.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    FUZZ_REQUIRE(result.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
    std::string bytes = result.decoded.toStdString();
    FUZZ_REQUIRE(!bytes.empty());
    FUZZ_REQUIRE(EncodeUtf8(DecodeUtf8(bytes)) == bytes);  // whole, well-formed characters
    return bytes;
}

// What a receiver makes of the parameter: each encoded-word decoded, the white space between two adjacent
// encoded-words dropped, everything else kept.
std::string DecodeParameter(std::string_view sent)
{
    std::vector<std::string_view> segments;  // words and runs of blanks, alternating
    for (size_t i = 0; i < sent.size();) {
        const bool blank = sent[i] == ' ';
        size_t j = i;
        while (j < sent.size() && (sent[j] == ' ') == blank)
            ++j;
        segments.push_back(sent.substr(i, j - i));
        i = j;
    }
    std::string decoded;
    for (size_t k = 0; k < segments.size(); ++k) {
        const std::string_view segment = segments[k];
        if (segment.front() == ' ') {
            const bool between =
                k > 0 && k + 1 < segments.size() && LooksEncoded(segments[k - 1]) && LooksEncoded(segments[k + 1]);
            if (!between)
                decoded += segment;
        } else if (LooksEncoded(segment)) {
            decoded += DecodeWord(segment);
        } else {
            decoded += segment;
        }
    }
    return decoded;
}

void CheckName(const QString& path)
{
    const std::string sent = FileNameAsSent(path);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (const char c : sent)
        FUZZ_REQUIRE(IsPlain(QChar(char16_t(static_cast<unsigned char>(c)))));
    if (std::all_of(name.begin(), name.end(), IsPlain)) {
        FUZZ_REQUIRE(sent == name.toStdString());
        return;
    }
    // A plain word of the name that looks like an encoded-word would be decoded too: such a name cannot come back.
    const QStringList words = name.split(u' ');
    const bool ambiguous = std::any_of(words.begin(), words.end(), [](const QString& word) {
        return std::all_of(word.begin(), word.end(), IsPlain) && LooksEncoded(word.toStdString());
    });
    if (!ambiguous)
        FUZZ_REQUIRE(DecodeParameter(sent) == EncodeUtf8(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckName(Utf16UnitsOf(data, size));
    CheckName(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

// The file-name and charset rules of the upload's part header.
#include "api/PartHeader.h"

#include "api/AsciiText.h"
#include "api/Utf8.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool IsPlainChar(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'"' && c != u'\\'; }

bool NeedsEncoding(const QString& word) { return !std::all_of(word.begin(), word.end(), IsPlainChar); }

// "=?UTF-8?B?" and "?=" leave 63 of an encoded-word's 75 characters for Base64, which holds 45 bytes in 60. A word
// ends before a character that would not fit: every word decodes to whole characters on its own.
std::string EncodedWords(const QString& text)
{
    constexpr size_t kBytesPerWord = 45;
    std::string words;
    std::string pending;
    const auto flush = [&] {
        if (!words.empty())
            words += ' ';
        words += "=?UTF-8?B?" + QByteArray::fromStdString(pending).toBase64().toStdString() + "?=";
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const std::string character = EncodeUtf8(text.mid(i, units));
        if (pending.size() + character.size() > kBytesPerWord)
            flush();
        pending += character;
        i += units;
    }
    if (!pending.empty())
        flush();
    return words;
}

}  // namespace

std::string PartHeader(const QString& fieldName, const QString& filePath, const std::string& mediaType)
{
    return "Content-Disposition: form-data; name=\"" + fieldName.toStdString() + "\"; filename=\"" +
           FileNameAsSent(filePath) + "\"\r\nContent-Type: " + PartMediaType(mediaType) +
           "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
}

std::string FileNameAsSent(const QString& filePath)
{
    const QString name = filePath.mid(filePath.lastIndexOf(u'/') + 1);
    if (std::all_of(name.begin(), name.end(), IsPlainChar))
        return name.toStdString();
    // White space between two encoded-words is dropped when they are decoded, so the blanks between words that both
    // need encoding go inside the encoded text; blanks next to a plain word stay as they are.
    const QStringList words = name.split(u' ');
    std::string sent;
    for (qsizetype i = 0; i < words.size();) {
        if (i > 0)
            sent += ' ';
        if (!NeedsEncoding(words[i])) {
            sent += words[i].toStdString();
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            if (NeedsEncoding(words[j]))
                end = j + 1;
            else if (!words[j].isEmpty())
                break;
        }
        sent += EncodedWords(words.mid(i, end - i).join(u' '));
        i = end;
    }
    return sent;
}

std::string PartMediaType(const std::string& mediaType)
{
    std::vector<std::string_view> parts;
    const std::string_view type = mediaType;
    for (size_t from = 0;;) {
        const size_t semicolon = type.find(';', from);
        parts.push_back(TrimSpacesAndTabs(type.substr(from, semicolon - from)));
        if (semicolon == std::string_view::npos)
            break;
        from = semicolon + 1;
    }
    if (!EqualsIgnoringAsciiCase(parts[0].substr(0, parts[0].find('/')), "text"))
        return mediaType;

    std::string partType(parts[0]);
    std::string_view charset = "us-ascii";
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t equals = parts[i].find('=');
        if (equals != std::string_view::npos &&
            EqualsIgnoringAsciiCase(TrimSpacesAndTabs(parts[i].substr(0, equals)), "charset")) {
            std::string_view value = TrimSpacesAndTabs(parts[i].substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                charset = value;
        } else if (!parts[i].empty()) {
            partType += "; ";
            partType += parts[i];
        }
    }
    return partType + "; charset=\"" + std::string(charset) + "\"";
}

UploadPart UploadPartOf(const QString& fieldName, const QString& filePath, const MediaTypeTable& mediaTypes)
{
    const std::string type = mediaTypes.TypeOf(filePath);
    return {.filePath = filePath,
            .fieldName = fieldName,
            .fileNameAsSent = FileNameAsSent(filePath),
            .mediaType = PartMediaType(type),
            .header = PartHeader(fieldName, filePath, type)};
}

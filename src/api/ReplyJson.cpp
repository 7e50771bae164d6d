// Reading reply text as JSON, with a message of readable size when it is not.
#include "api/ReplyJson.h"

#include "api/ExchangeError.h"
#include "api/JsonCheck.h"
#include "api/Utf8.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The messages the user reads, in the language of the locale.
struct ReplyJson {
    Q_DECLARE_TR_FUNCTIONS(ReplyJson)
};

QString PositionText(const std::string& text, size_t offset)
{
    // Line by line with memchr: a reply of many megabytes is one line or few.
    const size_t end = std::min(offset, text.size());
    size_t line = 1, lineStart = 0;
    while (const void* found = std::memchr(text.data() + lineStart, '\n', end - lineStart)) {
        lineStart = size_t(static_cast<const char*>(found) - text.data()) + 1;
        ++line;
    }
    const size_t column = end - lineStart + 1;
    return ReplyJson::tr("line %1, column %2").arg(line).arg(column);
}

// The character that starts at `offset`: in quotes when it is printable, else as its code point.
QString CharacterAt(const std::string& text, size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const QString character =
        QString::fromUtf8(text.data() + offset, qsizetype(std::min(length, text.size() - offset)));
    const char32_t code = character.toUcs4().value(0);
    if (code < 0x20 || code == 0x7F || !character.at(0).isPrint())
        return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return u'\'' + character + u'\'';
}

QString FaultText(const JsonFault& fault, const std::string& text)
{
    switch (fault.kind) {
    case JsonFault::Kind::UnexpectedCharacter:
        return ReplyJson::tr("unexpected character %1").arg(CharacterAt(text, fault.offset));
    case JsonFault::Kind::UnexpectedEnd:
        return ReplyJson::tr("the reply ends inside a value or holds none");
    case JsonFault::Kind::ControlCharacter:
        return ReplyJson::tr("control character %1 in a string, which must be escaped")
            .arg(CharacterAt(text, fault.offset));
    case JsonFault::Kind::InvalidEscape:
        return ReplyJson::tr("invalid escape in a string");
    case JsonFault::Kind::LoneSurrogate:
        return ReplyJson::tr("a \\u escape holds half a surrogate pair without its other half");
    case JsonFault::Kind::TextAfterValue:
        return ReplyJson::tr("more text after the JSON value");
    case JsonFault::Kind::NumberOutOfRange:
        return ReplyJson::tr("a number beyond the range of a double");
    }
    return {};
}

}  // namespace

std::shared_ptr<JsonDocument> ParseReplyJson(const QString& replyText)
{
    if (replyText.isEmpty())
        return std::make_shared<JsonDocument>(JsonDocument::object());
    const std::string utf8 = EncodeUtf8(replyText);
    // The library's lexer takes a NUL byte for the end of its input: the NUL is named as what it is.
    if (const size_t nul = utf8.find('\0'); nul != std::string::npos)
        throw ExchangeError(FailureKind::NotJson,
                            ReplyJson::tr("The reply is not valid JSON: syntax error at %1: unexpected NUL character")
                                .arg(PositionText(utf8, nul)));
    // The rule decides and names the fault, at about the speed of copying the text; the library's lexer reads some
    // 40 MB a second and would hold the window for seconds before its box.
    if (const std::optional<JsonFault> fault = FirstJsonFault(utf8))
        throw ExchangeError(FailureKind::NotJson, ReplyJson::tr("The reply is not valid JSON: syntax error at %1: %2")
                                                      .arg(PositionText(utf8, fault->offset), FaultText(*fault, utf8)));
    // The parser itself is iterative, but growing an object moves its members by copying them, and a copy recurses:
    // a member nested 100,000 levels deep takes the stack down. Nothing is ever read that deep, so values below
    // kKeptDepth are checked and passed over instead of kept.
    constexpr int kKeptDepth = 256;
    const auto keepShallow = [](int depth, JsonDocument::parse_event_t event, JsonDocument&) {
        return depth < kKeptDepth || (event != JsonDocument::parse_event_t::object_start &&
                                      event != JsonDocument::parse_event_t::array_start);
    };
    return std::make_shared<JsonDocument>(JsonDocument::parse(utf8.begin(), utf8.end(), keepShallow));
}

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
    }
    return {};
}

// The library's message without its "[json.exception.<kind>.<id>] " prefix. It quotes the token it stopped in,
// which can be the whole reply (an unterminated string, a number of a million digits): only the token's end, where
// the fault is, is kept.
QString Detail(const JsonDocument::exception& e)
{
    std::string_view detail = e.what();
    if (const size_t at = detail.find("] "); at != std::string_view::npos)
        detail.remove_prefix(at + 2);
    for (const std::string_view quote : {"; last read: '", "number overflow parsing '"}) {
        if (const size_t at = detail.find(quote); at != std::string_view::npos) {
            const size_t token = at + quote.size();
            return QString::fromUtf8(detail.data(), qsizetype(token)) + QuotedFromServer(detail.substr(token), true);
        }
    }
    return QString::fromUtf8(detail.data(), qsizetype(detail.size()));
}

// How many bytes the library's reader took before it refused the text.
size_t BytesReadBeforeFault(const std::string& text)
{
    struct Validator final : nlohmann::json_sax<JsonDocument> {
        size_t read = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
        {
            read = position;
            return false;
        }
    } validator;
    JsonDocument::sax_parse(text, &validator);
    return validator.read;
}

}  // namespace

std::shared_ptr<JsonDocument> ParseReplyJson(const QString& replyText)
{
    if (replyText.isEmpty())
        return std::make_shared<JsonDocument>(JsonDocument::object());
    const std::string utf8 = EncodeUtf8(replyText);
    // The library's lexer takes a NUL byte for the end of its input and would accept what stands before it.
    if (const size_t nul = utf8.find('\0'); nul != std::string::npos)
        throw ExchangeError(ReplyJson::tr("The reply is not valid JSON: syntax error at %1: unexpected NUL character")
                                .arg(PositionText(utf8, nul)));
    // The library's lexer reads some 40 MB a second, so an unreadable reply of many megabytes would hold the window
    // for seconds before its box; a first pass finds the fault at about the speed of copying the text. What it lets
    // through the library reads, and refuses what is left with its own message.
    if (const std::optional<JsonFault> fault = FirstJsonFault(utf8))
        throw ExchangeError(ReplyJson::tr("The reply is not valid JSON: syntax error at %1: %2")
                                .arg(PositionText(utf8, fault->offset), FaultText(*fault, utf8)));
    // The parser itself is iterative, but growing an object moves its members by copying them, and a copy recurses:
    // a member nested 100,000 levels deep takes the stack down. Nothing is ever read that deep, so values below
    // kKeptDepth are checked and passed over instead of kept.
    constexpr int kKeptDepth = 256;
    const auto keepShallow = [](int depth, JsonDocument::parse_event_t event, JsonDocument&) {
        return depth < kKeptDepth || (event != JsonDocument::parse_event_t::object_start &&
                                      event != JsonDocument::parse_event_t::array_start);
    };
    try {
        return std::make_shared<JsonDocument>(JsonDocument::parse(utf8.begin(), utf8.end(), keepShallow));
    } catch (const JsonDocument::parse_error& e) {
        // e.what() is "[json.exception.parse_error.101] parse error at line L, column C: ..."
        throw ExchangeError(ReplyJson::tr("The reply is not valid JSON: %1").arg(Detail(e)));
    } catch (const JsonDocument::out_of_range& e) {
        // A number beyond the range of a double ("1e400") is refused with no place named; a second reading finds it.
        const size_t read = BytesReadBeforeFault(utf8);
        throw ExchangeError(ReplyJson::tr("The reply is not valid JSON: %1 at %2")
                                .arg(Detail(e), PositionText(utf8, read > 0 ? read - 1 : 0)));
    }
}

#include "api/ReplyJson.h"

#include "api/ExchangeError.h"
#include "api/Utf8.h"

namespace {

QString PositionText(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

}  // namespace

std::shared_ptr<JsonDocument> ParseReplyJson(const QString& replyText)
{
    if (replyText.isEmpty())
        return std::make_shared<JsonDocument>(JsonDocument::object());
    const std::string utf8 = EncodeUtf8(replyText);
    // The library's lexer takes a NUL byte for the end of its input and would accept what stands before it.
    if (const size_t nul = utf8.find('\0'); nul != std::string::npos)
        throw ExchangeError(QStringLiteral("The reply is not valid JSON: syntax error at %1: unexpected NUL character")
                                .arg(PositionText(utf8, nul)));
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
        QString detail = QString::fromUtf8(e.what());
        if (const qsizetype at = detail.indexOf(QLatin1String("] ")); at >= 0)
            detail = detail.mid(at + 2);
        throw ExchangeError(QStringLiteral("The reply is not valid JSON: %1").arg(detail));
    }
}

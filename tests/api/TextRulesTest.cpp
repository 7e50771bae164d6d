// The text rules of requests and replies: percent-encoding, URL building, the compact JSON writer, reply decoding,
// the status line, trimming.
#include "api/AccessToken.h"
#include "api/ExchangeError.h"
#include "api/JsonCheck.h"
#include "api/JsonText.h"
#include "api/ReplyJson.h"
#include "api/RequestUrl.h"
#include "api/StatusLine.h"
#include "api/TextTrim.h"
#include "api/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// Builds a string from raw UTF-16 units, so a case can hold NUL, control characters or half a
// surrogate pair. Nothing is checked or replaced on the way in.
QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

// Escapes apply to the UTF-8 bytes rather than to the characters: 部 is E9 83 A8 and becomes
// %E9%83%A8, and the pair D83D DE00 becomes the four bytes F0 9F 98 80. The hex digits are upper
// case. A null string gives empty text.
TEST(PercentEncode, EncodesEverythingButTheUnreservedSet)
{
    const struct {
        QString value;
        const char* expected;
    } cases[] = {
        {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
        {QStringLiteral(" &#%+=/?"), "%20%26%23%25%2B%3D%2F%3F"},
        {QStringLiteral("部门"), "%E9%83%A8%E9%97%A8"},
        {Units({0x00, 0x7F, 0xFF}), "%00%7F%C3%BF"},
        {Units({0xD83D, 0xDE00}), "%F0%9F%98%80"},
        {Units({0xD800}), "%EF%BF%BD"},  // a lone surrogate has no UTF-8 form
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.value).toStdString(), c.expected) << c.expected;
}

TEST(BuildRequestUrl, ReplacesPlaceholdersInOrderAndKeepsTheTokensPlace)
{
    const struct {
        std::string_view pathTemplate;
        QStringList values;
        const char* url;
        qsizetype tokenAt;
    } cases[] = {
        {"/user/simplelist?access_token=%t&department_id=%s",
         {QStringLiteral(" 1&2#")},
         "https://h/user/simplelist?access_token=&department_id=%201%262%23",
         39},
        {"/chat/get?access_token=%t&chatid=%s", {}, "https://h/chat/get?access_token=&chatid=", 32},
        {"/gettoken?appkey=%s&appsecret=%s",
         {QStringLiteral("k"), QStringLiteral("%t")},
         "https://h/gettoken?appkey=k&appsecret=%25t",
         -1},
        // Only the first mark is the token's; a value before it moves it on.
        {"/a?x=%s&t=%t&again=%t", {QStringLiteral("é")}, "https://h/a?x=%C3%A9&t=&again=%t", 23},
        {"/100%", {}, "https://h/100%", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlWithoutToken built = BuildRequestUrl(QStringLiteral("https://h"), c.pathTemplate, c.values);
        EXPECT_EQ(built.url, QLatin1String(c.url));
        EXPECT_EQ(built.tokenAt, c.tokenAt);
    }
}

TEST(WriteCompactJson, TheDocumentedExampleIsByteExact)
{
    JsonDocument doc = JsonDocument::object();
    // Inserted before "limit" and expected before it: a writer that sorted members by name would
    // put "limit" first.
    doc["name"] = JsonString(QStringLiteral("部门 A/B"));
    doc["limit"] = std::int64_t(50);
    const std::string text = WriteCompactJson(doc);
    EXPECT_EQ(text, R"({"name":"\u90E8\u95E8 A/B","limit":50})");
    EXPECT_EQ(text.size(), 38u);
}

TEST(WriteCompactJson, EscapesOneUtf16CodeUnitAtATime)
{
    const struct {
        QString value;
        std::string expected;  // the string as written, quotes included
    } cases[] = {
        {QStringLiteral("\"\\/"), R"("\"\\/")"},
        {Units({0x08, 0x09, 0x0A, 0x0C, 0x0D}), R"("\b\t\n\f\r")"},
        {Units({0x00, 0x01, 0x1F, 0x0B}), R"("\u0000\u0001\u001F\u000B")"},
        {Units({0x20, 0x7E, 0x7F}), std::string("\" ~\x7F\"")},
        {Units({0x80, 0xE9, 0xFF}), "\"\xC2\x80\xC3\xA9\xC3\xBF\""},
        {Units({0x100, 0xABCD, 0xFFFF}), R"("\u0100\uABCD\uFFFF")"},
        {Units({0xD83D, 0xDE00}), R"("\uD83D\uDE00")"},
        {Units({0xD800, 'x', 0xDFFF}), R"("\uD800x\uDFFF")"},  // lone surrogates from the clipboard survive
    };
    for (const auto& c : cases) {
        JsonDocument doc = JsonDocument::object();
        doc["s"] = JsonString(c.value);
        EXPECT_EQ(WriteCompactJson(doc), "{\"s\":" + c.expected + "}") << c.expected;
    }
}

TEST(WriteCompactJson, KeepsMemberOrderNestingAndSixtyFourBitIntegers)
{
    JsonDocument doc = JsonDocument::object();
    doc["chatid"] = "abc";
    doc["msgtype"] = "text";
    // Indexing a member that doesn't exist yet makes it an object, just as push_back below makes
    // "list" an array.
    doc["text"]["content"] = "hi";
    doc["list"].push_back("a");
    doc["list"].push_back("");
    doc["min"] = std::numeric_limits<std::int64_t>::min();
    // This needs all 63 bits: a detour through double would round it up to 9223372036854775808.
    doc["max"] = std::numeric_limits<std::int64_t>::max();
    doc["chatid"] = "again";  // replaced in its old place
    EXPECT_EQ(WriteCompactJson(doc), R"({"chatid":"again","msgtype":"text","text":{"content":"hi"},"list":["a",""],)"
                                     R"("min":-9223372036854775808,"max":9223372036854775807})");
    EXPECT_EQ(WriteCompactJson(JsonDocument::object()), "{}");
}

// One replacement covers the longest start of a sequence that could still have become valid. E4 B8
// before "c" is such a start, so it gives one U+FFFD and "c" survives. In ED A0 80 the A0 may not
// follow ED, so each of the three bytes is replaced on its own.
TEST(DecodeUtf8, ReplacesEachIllFormedSequenceAndKeepsTheRest)
{
    const struct {
        // A literal with NUL inside needs its length given. Literals are split before "b" and "c"
        // because those are hex digits and would otherwise be read as part of the \x escape.
        std::string bytes;
        QString expected;
    } cases[] = {
        {"plain ascii, long enough for the fast path", QStringLiteral("plain ascii, long enough for the fast path")},
        {"\xE4\xB8\xAD\xC3\xA9", QStringLiteral("中é")},
        {"\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {std::string("a\0b", 3), Units({'a', 0, 'b'})},
        {"\xEF\xBB\xBF{}", Units({0xFEFF, '{', '}'})},  // a byte order mark is kept, where Qt would drop it
        {"a\xFF"
         "b",
         Units({'a', 0xFFFD, 'b'})},
        {"\xE4\xB8"
         "c",
         Units({0xFFFD, 'c'})},                                         // a truncated sequence is one replacement
        {"\xED\xA0\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})},              // encoded surrogate
        {"\xC0\xAF", Units({0xFFFD, 0xFFFD})},                          // overlong
        {"\xF4\x90\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},  // beyond U+10FFFF
        {"\xE2\x82", Units({0xFFFD})},                                  // cut off at the end
        {"x\x80\x80y", Units({'x', 0xFFFD, 0xFFFD, 'y'})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(DecodeUtf8, AgreesWithQtOnWellFormedText)
{
    // One copy is 34 bytes and mixes ASCII with sequences of two, three and four bytes; fifty
    // copies make 1700. It must not start with a byte order mark, where the two decoders differ.
    const QByteArray text = QStringLiteral("{\"name\":\"部门 A/B\",\"e\":\"é😀\"}").toUtf8().repeated(50);
    EXPECT_EQ(DecodeUtf8(std::string_view(text.constData(), size_t(text.size()))), QString::fromUtf8(text));
}

TEST(StatusLineOf, TakesOnlyStatusLinesAndCutsOffOneLineEnd)
{
    const struct {
        std::string_view headerLine;
        // No value means the line is not a status line. The prefix alone decides that, so a bare
        // "HTTP/" counts while a leading blank rules the line out. Trailing spaces and bytes that
        // aren't UTF-8 come through unchanged.
        std::optional<std::string_view> expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK"},
        {"HTTP/1.1 100 Continue\r\n", "HTTP/1.1 100 Continue"},
        {"HTTP/1.0 404 \n", "HTTP/1.0 404 "},
        {"HTTP/1.1 500 r\xE9ponse\r", "HTTP/1.1 500 r\xE9ponse"},
        {"HTTP/1.1 200 OK\r\r\n", "HTTP/1.1 200 OK\r"},
        {"HTTP/", "HTTP/"},
        {"Content-Type: application/json\r\n", std::nullopt},
        {"http/1.1 200 OK\r\n", "http/1.1 200 OK"},  // libcurl takes the prefix in any case
        {"htTP/2 200\n", "htTP/2 200"},
        {"HTTX/1.1 200 OK\r\n", std::nullopt},
        {" HTTP/1.1 200 OK\r\n", std::nullopt},
        {"\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusLineOf(c.headerLine), c.expected) << c.headerLine;
}

TEST(TrimBlanks, RemovesOnlyCharactersUpToTheBlankAtTheEnds)
{
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t\r\n u1 , u2 \x01")), QStringLiteral("u1 , u2"));
    // U+3000 is a space to Qt's own trimming, but it lies above U+0020 and so stays.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\u3000x\u3000")), QStringLiteral("\u3000x\u3000"));
    EXPECT_TRUE(IsBlank(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" a ")));
}

bool IsJsonSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Where a text's value starts: after a byte-order mark and white space.
qsizetype ValueStart(const QString& text)
{
    qsizetype at = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    while (at < text.size() && IsJsonSpace(text[at]))
        ++at;
    return at;
}

qsizetype TrimmedEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsJsonSpace(text[end - 1]))
        --end;
    return end;
}

// The one rule of the reply reader, the log pane and the JSON window.
TEST(JsonRule, OneValueWithinTheRangeOfADoubleAndNothingElse)
{
    const std::string deep(100000, '[');
    const std::string deepClosed = deep + std::string(100000, ']');
    const struct {
        std::string text;
        bool json;
    } cases[] = {
        {R"({"errcode":0,"errmsg":"ok"})", true},
        {" \r\n[1, -2.5e+3, true, false, null, \"\\u5F20\\n\", {}, []] \n", true},
        {R"("just a string")", true},
        {"0", true},
        {"", false},
        {"   ", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {R"({1:2})", false},
        {"[1 2]", false},
        {"01", false},
        {"1.", false},
        {"-", false},
        {"tru", false},
        {"\"tab\there\"", false},
        {R"("\x")", false},
        {R"("\u12G4")", false},
        {R"({"a":1}{"b":2})", false},
        {R"({"a":1} x)", false},
        {"<html><body>502 Bad Gateway</body></html>", false},
        {"\xEF\xBF\xBD{\"a\":1}", false},
        {"[1,2]]", false},
        {"\xEF\xBB\xBF{\"a\":1}", true},
        {"{\"a\":1}\xEF\xBB\xBF", false},
        {"1e308", true},
        {"-1.7976931348623157e308", true},
        {"1.7976931348623159e308", false},
        {"1e309", false},
        {"[-2e309]", false},
        {"0.001e311", true},
        {"0.01e311", false},
        {"1" + std::string(308, '0'), true},
        {"1" + std::string(309, '0'), false},
        {"1e-400", true},
        {"0.000e99999999999", true},
        {"1e99999999999", false},
        {deepClosed, true},
        {deep, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const QString text = QString::fromStdString(c.text);
        EXPECT_EQ(IsJsonText(text), c.json);
        // Walked from the value's start in UTF-16, as the JSON window walks it, the value ends at the text's end
        // exactly when the text is JSON.
        EXPECT_EQ(JsonValueEnd(text, ValueStart(text)) == TrimmedEnd(text), c.json);
        // The library reads exactly what the rule lets through.
        EXPECT_EQ(JsonDocument::accept(c.text), c.json);
    }
}

TEST(ReplyJson, ReadsWholeRepliesAndNamesTheFault)
{
    // On top of the rule: a reply that must be read and is empty holds no fields.
    EXPECT_FALSE(IsJsonText(QString()));
    // Empty text gives an empty object instead of an error, so field lookups work on it. Text of
    // blanks alone is refused, as the list further down shows.
    EXPECT_TRUE(ParseReplyJson(QString())->is_object());
    EXPECT_TRUE(ParseReplyJson(QString())->empty());
    EXPECT_EQ(TokenFromReply(*ParseReplyJson(QStringLiteral(R"({"access_token":"abc"})"))), "abc");
    // A numeric token is returned as its digits; this one doesn't fit in 32 bits.
    EXPECT_EQ(TokenFromReply(*ParseReplyJson(QStringLiteral(R"({"access_token":12345678901234})"))), "12345678901234");
    // A null or absent token, and a reply that isn't an object, give an empty string rather than
    // an exception.
    for (const char* noToken : {R"({"access_token":null})", R"({"errcode":40001})", R"([1])", R"("x")"})
        EXPECT_EQ(TokenFromReply(*ParseReplyJson(QString::fromUtf8(noToken))), "") << noToken;

    const QString overflow = QStringLiteral("{\"errcode\":0,\n\"expires_in\":-2e309}");
    // The explicit length 25 keeps the NUL and the "junk" behind it: the object takes 20 bytes,
    // the NUL one and the word four. Reading must not stop at the NUL and accept the object in
    // front.
    for (const QString& bad :
         {QStringLiteral("<html>"), QStringLiteral("{\"a\":1}\n junk"), QStringLiteral("   "),
          QString::fromUtf8("{\"access_token\":\"a\"}\0junk", 25), QStringLiteral("1e400"), overflow}) {
        try {
            ParseReplyJson(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const ExchangeError& e) {
            // A number out of range is reported as the same kind as broken syntax, although its
            // grammar is valid.
            EXPECT_EQ(e.Kind(), FailureKind::NotJson);
        }
    }
}

}  // namespace

// Reading a reply as JSON: whatever the server sends, the reader either returns a document or throws the error the
// user is shown, naming line and column; it accepts exactly what the library accepts, at any depth. The token
// refusal check reads the same replies the same way, and the JSON rule that decides accepts exactly what the library
// accepts, so that the library is never given text it refuses.
#include "FuzzSupport.h"
#include "api/AccessToken.h"
#include "api/ExchangeError.h"
#include "api/JsonCheck.h"
#include "api/ReplyJson.h"
#include "api/Utf8.h"

#include <string>

namespace {

std::string NestedInArrays(std::string_view inner, size_t depth)
{
    std::string text(depth, '[');
    text += inner;
    text.append(depth, ']');
    return text;
}

// Each level an object with a second member after the nested one, so that members are added behind deep values.
std::string NestedInObjects(std::string_view inner, size_t depth)
{
    std::string text;
    text.reserve(depth * 12 + inner.size());
    for (size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += ",\"b\":1}";
    return text;
}

// Returns whether the reader accepted the reply; checks that it agrees with the library.
bool Read(const std::string& bytes, QString* token = nullptr)
{
    const QString reply = DecodeUtf8(bytes);
    bool accepted = false;
    try {
        const auto doc = ParseReplyJson(reply);
        FUZZ_REQUIRE(doc != nullptr);
        const QString found = TokenFromReply(*doc);
        if (token)
            *token = found;
        // The refusal check reads only the top level, and must agree with the whole document.
        const auto code = doc->is_object() ? doc->find("errcode") : doc->end();
        const bool refused =
            code != doc->end() && code->is_number_integer() && (*code == 40001 || *code == 40014 || *code == 42001);
        FUZZ_REQUIRE(IsTokenRefusal(reply) == refused);
        accepted = true;
    } catch (const ExchangeError& e) {
        FUZZ_REQUIRE(e.Kind() == FailureKind::NotJson);
        FUZZ_REQUIRE(e.Message().contains(QLatin1String("line ")));
        FUZZ_REQUIRE(e.Message().contains(QLatin1String("column ")));
        FUZZ_REQUIRE(!IsTokenRefusal(reply));
    }
    const std::string text = EncodeUtf8(reply);
    const bool valid = reply.isEmpty() || (text.find('\0') == std::string::npos && JsonDocument::accept(text));
    FUZZ_REQUIRE(accepted == valid);
    // The rule agrees with the library on all of it, and puts its fault inside the text. (Empty text is no JSON to
    // the rule; the reader reads it as an empty object on top.)
    const auto fault = FirstJsonFault(text);
    FUZZ_REQUIRE(fault.has_value() == (text.find('\0') != std::string::npos || !JsonDocument::accept(text)));
    FUZZ_REQUIRE(!fault || fault->offset <= text.size());
    FUZZ_REQUIRE(IsJsonText(reply) == !fault);
    // Walked in UTF-16 from where its value starts, as the JSON window walks it, the reply's value reaches its end
    // exactly when it is JSON.
    qsizetype start = reply.startsWith(QChar(0xFEFF)) ? 1 : 0;
    qsizetype end = reply.size();
    const auto space = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (start < end && space(reply[start]))
        ++start;
    while (end > start && space(reply[end - 1]))
        --end;
    FUZZ_REQUIRE((JsonValueEnd(reply, start) == end) == !fault);
    return accepted;
}

}  // namespace

// Too slow to repeat for every input: replies nested 100,000 levels deep, read once per run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    constexpr size_t kDeep = 100000;
    FUZZ_REQUIRE(Read(NestedInArrays("1", kDeep)));
    FUZZ_REQUIRE(Read(NestedInObjects("1", kDeep)));
    QString token;
    FUZZ_REQUIRE(Read("{\"deep\":" + NestedInArrays("", kDeep) + ",\"access_token\":\"T\"}", &token));
    FUZZ_REQUIRE(token == QLatin1String("T"));
    FUZZ_REQUIRE(!Read(NestedInObjects("", kDeep)));
    return 0;
}

// An input that starts with byte 1 is read inside 1,000 arrays, one that starts with byte 2 inside 1,000 objects:
// deeper than the reader keeps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input = BytesOf(data, size);
    constexpr size_t kDeeperThanKept = 1000;
    if (input.starts_with('\x01'))
        Read(NestedInArrays(input.substr(1), kDeeperThanKept));
    else if (input.starts_with('\x02'))
        Read(NestedInObjects(input.substr(1), kDeeperThanKept));
    else
        Read(std::string(input));
    return 0;
}

// What a token reply says (token, lifetime, the server's reason for refusing one), how long a token is used, and
// which operation replies say that the server refused it.
#include "api/AccessToken.h"
#include "api/ReplyJson.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

TokenReply Read(const char* replyText, const QStringList& secrets = {})
{
    return ReadTokenReply(*ParseReplyJson(QString::fromUtf8(replyText)), secrets);
}

TEST(TokenReply, TokenLifetimeAndTheServersReason)
{
    const struct {
        const char* reply;
        const char* token;
        std::optional<std::chrono::seconds> lifetime;
        const char* refusal;
    } cases[] = {
        {R"({"errcode":0,"access_token":"T","expires_in":7200})", "T", 7200s, ""},
        {R"({"access_token":"T","expires_in":9223372036854775807})", "T", std::chrono::seconds::max(), ""},
        // No usable lifetime: the token is kept for the run.
        {R"({"access_token":"T"})", "T", std::nullopt, ""},
        {R"({"access_token":"T","expires_in":0})", "T", std::nullopt, ""},
        {R"({"access_token":"T","expires_in":-7200})", "T", std::nullopt, ""},
        {R"({"access_token":"T","expires_in":7200.5})", "T", std::nullopt, ""},
        {R"({"access_token":"T","expires_in":"7200"})", "T", std::nullopt, ""},
        {R"({"access_token":"T","expires_in":18446744073709551615})", "T", std::nullopt, ""},
        // A token is taken whatever errcode says; the reason is only for a reply without one.
        {R"({"errcode":40089,"access_token":"T","errmsg":"x"})", "T", std::nullopt, ""},
        {R"({"errcode":40089,"errmsg":"不合法的appKey或appSecret"})", "", std::nullopt,
         "errcode 40089: 不合法的appKey或appSecret"},
        {R"({"errcode":-1,"errmsg":"系统繁忙"})", "", std::nullopt, "errcode -1: 系统繁忙"},
        {R"({"errmsg":"line one\nline two","errcode":43003})", "", std::nullopt, "errcode 43003: line one\nline two"},
        {R"({"errcode":43003})", "", std::nullopt, "errcode 43003"},
        {R"({"errcode":43003,"errmsg":{"text":"x"}})", "", std::nullopt, "errcode 43003"},
        // Nothing the server says: the plain box.
        {R"({"errcode":0,"errmsg":"ok"})", "", std::nullopt, ""},
        {R"({"errcode":"40089","errmsg":"x"})", "", std::nullopt, ""},
        {R"({"errcode":40089.0,"errmsg":"x"})", "", std::nullopt, ""},
        {R"({"errcode":null,"errmsg":"x"})", "", std::nullopt, ""},
        {R"([{"errcode":40089,"errmsg":"x"}])", "", std::nullopt, ""},
        {"", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const TokenReply read = Read(c.reply);
        EXPECT_EQ(read.token, QString::fromUtf8(c.token));
        EXPECT_EQ(read.lifetime, c.lifetime);
        EXPECT_EQ(read.refusal, QString::fromUtf8(c.refusal));
    }
}

TEST(TokenReply, TheKeysAreMaskedWhereverTheyStandInTheReason)
{
    const QStringList keys = {QStringLiteral("abc"), QStringLiteral("abcXYZ")};
    const struct {
        const char* errmsg;
        const char* shown;
    } cases[] = {
        {"appkey abc, secret abcXYZ.", "appkey ***, secret ***."},
        {"abcabcXYZabc", "***"},         // adjacent and overlapping occurrences make one mask
        {"ab cXYZ ABC", "ab cXYZ ABC"},  // only the text itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errmsg);
        const std::string reply = std::string(R"({"errcode":40089,"errmsg":")") + c.errmsg + "\"}";
        EXPECT_EQ(Read(reply.c_str(), keys).refusal, QStringLiteral("errcode 40089: ") + QString::fromUtf8(c.shown));
    }
    // A secret that overlaps the key without containing it is hidden whole.
    EXPECT_EQ(Read(R"({"errcode":1,"errmsg":"xabcdefx"})", {QStringLiteral("abcd"), QStringLiteral("cdef")}).refusal,
              QStringLiteral("errcode 1: x***x"));
}

TEST(TokenReply, ALongReasonIsCutWithoutShowingPartOfAKey)
{
    const auto reasonOf = [](const QString& errmsg, const QStringList& keys = {}) {
        JsonDocument reply = {{"errcode", 40089}, {"errmsg", errmsg.toStdString()}};
        return ReadTokenReply(reply, keys).refusal;
    };
    const QString x300(kMaxRefusalLength, u'x');
    EXPECT_EQ(reasonOf(x300), QStringLiteral("errcode 40089: ") + x300);
    EXPECT_EQ(reasonOf(x300 + QStringLiteral("yyyy")), QStringLiteral("errcode 40089: ") + x300 + u'…');

    // The key runs past the cut: what stands of it before the cut is masked too.
    const QString head(kMaxRefusalLength - 2, u'x');
    EXPECT_EQ(reasonOf(head + QStringLiteral("SECRET tail"), {QStringLiteral("SECRET")}),
              QStringLiteral("errcode 40089: ") + head + QStringLiteral("***…"));

    // A character beyond U+FFFF is not split at the cut.
    const QString before(kMaxRefusalLength - 1, u'x');
    EXPECT_EQ(reasonOf(before + QStringLiteral("😀😀")), QStringLiteral("errcode 40089: ") + before + u'…');
}

TEST(TokenRefusal, OnlyTheInvalidAndExpiredCodesOfAJsonObject)
{
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const struct {
        std::string reply;
        bool refused;
    } cases[] = {
        {R"({"errcode":42001,"errmsg":"access_token超时"})", true},
        {R"({"errcode":40014,"errmsg":"不合法的access_token"})", true},
        {R"({"errmsg":"x","errcode":40001})", true},
        {R"({"deep":)" + deep + R"(,"errcode":42001})", true},
        {R"({"errcode":0,"errmsg":"ok"})", false},
        {R"({"errcode":40089})", false},
        {R"({"errcode":"42001"})", false},
        {R"({"result":{"errcode":42001}})", false},
        {R"([{"errcode":42001}])", false},
        {R"({"errcode":42001} trailing)", false},
        {std::string(R"({"errcode":42001})") + '\0' + "x", false},
        {"", false},
        {"<html>42001</html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 60));
        EXPECT_EQ(IsTokenRefusal(QString::fromUtf8(c.reply.data(), qsizetype(c.reply.size()))), c.refused);
    }
}

TEST(TokenLifetime, EndsAMarginBeforeTheAnnouncedEnd)
{
    const TokenLifetime::Clock::time_point obtained = TokenLifetime::Clock::now();
    const struct {
        std::optional<std::chrono::seconds> lifetime;
        std::chrono::milliseconds stillUsable;  // the last moment it is used; a millisecond later it has ended
    } cases[] = {
        {7200s, 6900s - 1ms},  // five minutes before the end
        {3000s, 2700s - 1ms},  // a tenth: less than five minutes
        {3s, 2700ms - 1ms},
        {1s, 900ms - 1ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifetime->count());
        const TokenLifetime lifetime(obtained, c.lifetime);
        EXPECT_FALSE(lifetime.EndedAt(obtained));
        EXPECT_FALSE(lifetime.EndedAt(obtained + c.stillUsable));
        EXPECT_TRUE(lifetime.EndedAt(obtained + c.stillUsable + 1ms));
        // The clock was set back: how long it has been held can no longer be told.
        EXPECT_TRUE(lifetime.EndedAt(obtained - 1ms));
        EXPECT_TRUE(lifetime.EndedAt(obtained - 24h));
    }
    // No lifetime, or one longer than anything can count: kept for the run, unless the clock goes back.
    for (const auto& noEnd : {std::optional<std::chrono::seconds>(), std::optional(std::chrono::seconds::max())}) {
        EXPECT_FALSE(TokenLifetime(obtained, noEnd).EndedAt(obtained + 100 * 365 * 24h));
        EXPECT_TRUE(TokenLifetime(obtained, noEnd).EndedAt(obtained - 1s));
    }
    EXPECT_FALSE(TokenLifetime().EndedAt(obtained));
}

TEST(AccessTokenHolder, ServesOnlyTheExactKeysItWasObtainedWith)
{
    const auto obtained = TokenLifetime::Clock::now();
    const AppKeys keys{QStringLiteral("key"), QStringLiteral("secret")};
    const struct {
        const char* name;
        AppKeys asked;
        TokenLifetime::Clock::time_point at;
        bool kept;
    } cases[] = {
        {"same keys", keys, obtained + 1h, true},
        {"another AppKey", {QStringLiteral("key2"), keys.appSecret}, obtained, false},
        {"another AppSecret", {keys.appKey, QStringLiteral("secret ")}, obtained, false},
        {"keys swapped", {keys.appSecret, keys.appKey}, obtained, false},
        {"after its end", keys, obtained + 7200s, false},
        {"clock set back", keys, obtained - 1min, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessTokenHolder holder;
        holder.Hold(QStringLiteral("T1"), keys, obtained, 7200s);
        EXPECT_EQ(holder.KeepFor(c.asked, c.at), c.kept);
        EXPECT_EQ(holder.Token(), c.kept ? QStringLiteral("T1") : QString());
        // Once dropped it stays dropped, even for the keys it was obtained with.
        EXPECT_EQ(holder.KeepFor(keys, obtained), c.kept);
    }
}

}  // namespace

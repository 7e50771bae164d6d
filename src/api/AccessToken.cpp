// Reading a token reply, telling a refusal of the token, and how long a token may be used.
#include "api/AccessToken.h"

#include "api/ReplyValue.h"
#include "api/Utf8.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace {

std::optional<std::chrono::seconds> LifetimeFromReply(const JsonDocument& reply)
{
    const auto member = reply.find("expires_in");
    if (member == reply.end())
        return std::nullopt;
    if (member->is_number_unsigned()) {
        const auto seconds = member->get<std::uint64_t>();
        if (seconds == 0 || seconds > std::uint64_t(std::numeric_limits<std::chrono::seconds::rep>::max()))
            return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    if (member->is_number_integer() && member->get<std::int64_t>() > 0)
        return std::chrono::seconds(member->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::int64_t> WholeNumber(const JsonDocument& value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::int64_t> ErrcodeOf(const JsonDocument& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto member = reply.find("errcode");
    return member == reply.end() ? std::nullopt : WholeNumber(*member);
}

// The first kMaxRefusalLength characters of `text` with every character that belongs to an occurrence of a secret
// hidden, each run of hidden characters shown as "***". Occurrences are found in the whole text, overlapping ones
// and ones that run past the cut included, so that no part of a secret shows at the edge of a mask or of the cut.
QString MaskedAndCut(const QString& text, const QStringList& secrets)
{
    qsizetype longest = 0;
    for (const QString& secret : secrets)
        longest = std::max(longest, secret.size());
    const QString head = text.left(kMaxRefusalLength + longest);
    QList<bool> hidden(head.size(), false);
    for (const QString& secret : secrets) {
        if (secret.isEmpty())
            continue;
        for (qsizetype at = head.indexOf(secret); at >= 0; at = head.indexOf(secret, at + 1))
            std::fill_n(hidden.begin() + at, secret.size(), true);
    }
    qsizetype shown = std::min(text.size(), kMaxRefusalLength);
    if (shown < text.size() && text[shown - 1].isHighSurrogate())
        --shown;
    QString result;
    for (qsizetype i = 0; i < shown; ++i) {
        if (!hidden[i])
            result += text[i];
        else if (i == 0 || !hidden[i - 1])
            result += QLatin1String("***");
    }
    if (shown < text.size())
        result += u'…';
    return result;
}

QString RefusalReason(const JsonDocument& reply, const QStringList& secrets)
{
    const std::optional<std::int64_t> code = ErrcodeOf(reply);
    if (!code || *code == 0)
        return {};
    QString reason = QStringLiteral("errcode %1").arg(*code);
    const auto message = reply.find("errmsg");
    if (message != reply.end() && message->is_string())
        reason += QStringLiteral(": ") +
                  MaskedAndCut(QString::fromStdString(message->get_ref<const std::string&>()), secrets);
    return reason;
}

}  // namespace

QString TokenFromReply(const JsonDocument& reply)
{
    if (!reply.is_object())
        return {};
    const auto member = reply.find("access_token");
    return member == reply.end() ? QString() : ValueText(*member);
}

TokenReply ReadTokenReply(const JsonDocument& reply, const QStringList& secrets)
{
    TokenReply read;
    read.token = TokenFromReply(reply);
    read.lifetime = LifetimeFromReply(reply);
    if (read.token.isEmpty())
        read.refusal = RefusalReason(reply, secrets);
    return read;
}

bool IsTokenRefusal(const QString& replyText)
{
    // The platform's codes for a token that is invalid (40001, 40014) or has expired (42001). A whole-number errcode
    // is written as its digits, so a reply without any of them cannot be a refusal: a reply of many megabytes is then
    // not read a second time.
    static constexpr std::int64_t kRefusalCodes[] = {40001, 40014, 42001};
    static constexpr std::u16string_view kRefusalDigits[] = {u"40001", u"40014", u"42001"};
    const std::u16string_view text(reinterpret_cast<const char16_t*>(replyText.utf16()), size_t(replyText.size()));
    if (std::none_of(std::begin(kRefusalDigits), std::end(kRefusalDigits),
                     [&](std::u16string_view digits) { return text.find(digits) != text.npos; }))
        return false;
    const std::string utf8 = EncodeUtf8(replyText);
    // As for every reply read as JSON, a NUL is a fault (the library would end the text there).
    if (utf8.find('\0') != std::string::npos)
        return false;
    // Only top-level members matter: nested values are checked but not kept.
    const auto topLevelOnly = [](int depth, JsonDocument::parse_event_t event, JsonDocument&) {
        return depth == 0 || (event != JsonDocument::parse_event_t::object_start &&
                              event != JsonDocument::parse_event_t::array_start);
    };
    const JsonDocument reply = JsonDocument::parse(utf8, topLevelOnly, /*allow_exceptions=*/false);
    const std::optional<std::int64_t> code = ErrcodeOf(reply);
    return code && std::find(std::begin(kRefusalCodes), std::end(kRefusalCodes), *code) != std::end(kRefusalCodes);
}

TokenLifetime::TokenLifetime(Clock::time_point obtained, std::optional<std::chrono::seconds> lifetime)
    : obtained_(obtained)
{
    using std::chrono::milliseconds;
    // Beyond what milliseconds count there is no end within any run.
    if (!lifetime || *lifetime > std::chrono::duration_cast<std::chrono::seconds>(milliseconds::max()))
        return;
    const milliseconds whole = *lifetime;
    // Five minutes, or a tenth of the lifetime when that is shorter.
    usable_ = whole - std::min<milliseconds>(std::chrono::minutes(5), whole / 10);
}

bool TokenLifetime::EndedAt(Clock::time_point now) const
{
    if (now < obtained_)
        return true;
    return usable_ && std::chrono::duration_cast<std::chrono::milliseconds>(now - obtained_) >= *usable_;
}

void AccessTokenHolder::Hold(QString token, AppKeys keys, TokenLifetime::Clock::time_point obtained,
                             std::optional<std::chrono::seconds> lifetime)
{
    token_ = std::move(token);
    keys_ = std::move(keys);
    lifetime_ = TokenLifetime(obtained, lifetime);
}

void AccessTokenHolder::Drop() { Hold({}, {}, {}, std::nullopt); }

bool AccessTokenHolder::KeepFor(const AppKeys& keys, TokenLifetime::Clock::time_point now)
{
    if (!token_.isEmpty() && (keys != keys_ || lifetime_.EndedAt(now)))
        Drop();
    return !token_.isEmpty();
}

// The access token: what its reply holds, when the server refuses it, and its lifetime.
#pragma once

#include "api/JsonText.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// The "access_token" of a token reply: a string unchanged, a number as its decimal text; empty when the document is
// not an object, has no such member, or holds anything else there.
QString TokenFromReply(const JsonDocument& reply);

// What a token request brought back.
struct TokenReply {
    QString token;  // TokenFromReply
    // "expires_in" when it is a whole number of seconds above zero; none otherwise.
    std::optional<std::chrono::seconds> lifetime;
    // When there is no token and the reply is an object with a non-zero whole number as its "errcode", the server's
    // reason, "errcode N: errmsg", for the message box: every occurrence of one of `secrets` in errmsg masked, errmsg
    // cut at kMaxRefusalLength characters. Empty otherwise.
    QString refusal;
};
constexpr qsizetype kMaxRefusalLength = 300;
TokenReply ReadTokenReply(const JsonDocument& reply, const QStringList& secrets);

// Whether an operation's reply text is a JSON object whose "errcode" says that the token it carried was invalid or
// has expired.
bool IsTokenRefusal(const QString& replyText);

// How long a token may be used: from when it was obtained until a margin before the end of its announced lifetime,
// so that a request sent just before the end does not arrive after it. Without a lifetime, for the whole run.
class TokenLifetime {
public:
    // Wall time: the server's clock runs on while this machine sleeps, and a monotonic clock here would not.
    using Clock = std::chrono::system_clock;

    TokenLifetime() = default;
    TokenLifetime(Clock::time_point obtained, std::optional<std::chrono::seconds> lifetime);

    // Whether at `now` the token is to be treated as gone: its usable time is over, or it was obtained after `now`
    // (the clock was set back, and how long it has been held can no longer be told).
    bool EndedAt(Clock::time_point now) const;

private:
    Clock::time_point obtained_;
    std::optional<std::chrono::milliseconds> usable_;  // from `obtained_`; none: no end
};

// The AppKey and AppSecret exactly as typed.
struct AppKeys {
    QString appKey;
    QString appSecret;
    bool operator==(const AppKeys&) const = default;
};

// The token held between operations, with the exact keys it was obtained with, when, and for how long. It serves only
// those keys and only while its lifetime lasts: asked for any others, or after its end, it is dropped.
class AccessTokenHolder {
public:
    void Hold(QString token, AppKeys keys, TokenLifetime::Clock::time_point obtained,
              std::optional<std::chrono::seconds> lifetime);
    void Drop();
    // Keeps the token only if it was obtained with exactly `keys` and has not ended at `now`; whether one is held.
    bool KeepFor(const AppKeys& keys, TokenLifetime::Clock::time_point now);
    // Empty when none is held.
    const QString& Token() const { return token_; }

private:
    QString token_;
    AppKeys keys_;
    TokenLifetime lifetime_;
};

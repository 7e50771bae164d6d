// The HTTPS exchanges: GET, JSON POST and the streamed body under the upload.
#pragma once

#include "api/Endpoint.h"

#include <QString>
#include <cstdint>
#include <string>

// One HTTPS exchange each, on a new connection, redirects followed; the reply body decoded as UTF-8.
// Every failure (connection, TLS, time-out, failing status) throws ExchangeError; nothing is retried.

// A GET without body; contentType, when not empty, is sent as its Content-Type.
QString HttpGetText(const Endpoint& endpoint, const QString& url, const QString& contentType);

// A POST of jsonText (UTF-8) as "application/json".
QString HttpPostJson(const Endpoint& endpoint, const QString& url, const std::string& jsonText);

// The body of a POST, produced while it is sent. Rewind starts it again at byte 0 for a redirect that repeats the POST.
class RequestBody {
public:
    virtual ~RequestBody() = default;
    virtual std::int64_t Size() const = 0;
    virtual void Rewind() = 0;
    // Fills up to `capacity` bytes and returns how many; 0 only at the end. Throws ExchangeError when it cannot.
    virtual size_t Read(char* buffer, size_t capacity) = 0;
};

// The shared exchange under the three request shapes. `body` is null for a GET.
QString SendRequest(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body);

// The largest reply body the tool reads; a larger reply fails the exchange.
constexpr std::int64_t kMaxReplyBytes = 64LL * 1024 * 1024;

// Redirects followed in a row; the next one fails the exchange.
constexpr int kMaxRedirects = 14;

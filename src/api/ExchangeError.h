// The failures an exchange ends in, as the user is shown them.
#pragma once

#include <QString>
#include <exception>
#include <string_view>

// A failure the user is shown: every exchange, file and JSON-reading failure carries the text of its message box.
// The text never holds a URL query, a token or a secret.
class ExchangeError : public std::exception {
public:
    explicit ExchangeError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// At most this many bytes of what a server sent go into a message, so that every box stays readable.
constexpr size_t kMaxQuotedBytes = 100;

// Bytes a server sent, as UTF-8 text for a message: whole when short, otherwise their first (or, with fromEnd, their
// last) kMaxQuotedBytes, cut between characters, with "…" where the rest was left out.
inline QString QuotedFromServer(std::string_view bytes, bool fromEnd = false)
{
    if (bytes.size() <= kMaxQuotedBytes)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const auto inside = [&](size_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
    size_t cut = fromEnd ? bytes.size() - kMaxQuotedBytes : kMaxQuotedBytes;
    if (fromEnd) {
        while (cut < bytes.size() && inside(cut))
            ++cut;
        return u'…' + QString::fromUtf8(bytes.data() + cut, qsizetype(bytes.size() - cut));
    }
    while (cut > 0 && inside(cut))
        --cut;
    return QString::fromUtf8(bytes.data(), qsizetype(cut)) + u'…';
}

// An exchange stopped because the program is ending: nothing is shown for it.
class ExchangeAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the exchange was abandoned"; }
};

// An exchange the user stopped. `requestSent`: its request had gone out in full, so the server may have acted on it.
class ExchangeCancelled : public std::exception {
public:
    explicit ExchangeCancelled(bool requestSent = false) : requestSent_(requestSent) {}
    bool RequestSent() const noexcept { return requestSent_; }
    const char* what() const noexcept override { return "the exchange was cancelled"; }

private:
    bool requestSent_;
};

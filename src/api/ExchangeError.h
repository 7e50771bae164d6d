// The failures an exchange ends in, as the user is shown them.
#pragma once

#include <QString>
#include <exception>
#include <string_view>

// What went wrong, as far as the code tells failures apart.
enum class FailureKind {
    Setup,       // the HTTPS library could not be initialised, or could not prepare the request
    Address,     // the request address names no host, or is too long to send
    Connection,  // the server could not be found or reached, or not within the connect bound
    Tls,         // the secure connection failed: certificate, host name, protocol version or cipher suites
    Timeout,     // the server stopped answering, or its reply did not end within the reply bound
    Incomplete,  // the connection ended before the reply did, or without proof of where it ended
    Framing,     // the header block can be read two ways (folded, a blank in a name, bare CRs, conflicting lengths)
    TooLarge,    // the reply is larger than kMaxReplyBytes
    Status,      // the server answered with a status that is no success; the text is its status line
    Redirect,    // more redirects in a row than are followed, or one away from HTTPS
    Cancelled,   // the user stopped the exchange; RequestSent() tells whether its request had gone out in full
    Abandoned,   // the exchange was stopped because the program is ending
    Transfer,    // any other failure libcurl reports; the text quotes its reason
    NotJson,     // the reply is not one JSON value
    File,        // the upload's file could not be opened or read, or changed while it was sent
};

// How an exchange ended when it did not succeed: every exchange, file and JSON-reading failure carries the text of
// its message box and its kind, for the code (and the tests) that tell failures apart without reading the text. A
// Cancel of the monitor's and the program's end are kinds of it too, with no text: the runner branches on them.
// The text never holds a URL query, a token or a secret.
class ExchangeError : public std::exception {
public:
    ExchangeError(FailureKind kind, QString message, bool requestSent = false)
        : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8()), requestSent_(requestSent)
    {
    }
    // The user stopped the exchange. `requestSent`: its request had gone out in full, so the server may have acted
    // on it.
    static ExchangeError Cancelled(bool requestSent) { return {FailureKind::Cancelled, QString(), requestSent}; }
    // The exchange was stopped because the program is ending: nothing is shown for it.
    static ExchangeError Abandoned() { return {FailureKind::Abandoned, QString()}; }

    FailureKind Kind() const noexcept { return kind_; }
    const QString& Message() const noexcept { return message_; }
    bool RequestSent() const noexcept { return requestSent_; }
    // Whether the exchange was stopped (by the user or the program's end) rather than failed.
    bool Stopped() const noexcept { return kind_ == FailureKind::Cancelled || kind_ == FailureKind::Abandoned; }
    const char* what() const noexcept override
    {
        return utf8_.isEmpty() ? "the exchange was stopped" : utf8_.constData();
    }

private:
    FailureKind kind_;
    QString message_;
    QByteArray utf8_;
    bool requestSent_;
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

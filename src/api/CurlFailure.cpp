// The messages of failed transfers, one for each kind of libcurl result.
#include "api/CurlFailure.h"

#include "api/Transport.h"

#include <QCoreApplication>

#include <openssl/x509_vfy.h>

namespace {

// Both ways of finding a reply too large end here, libcurl's own size limit and the
// `replyTooLarge` fault, so the user reads the same text for either. The shift by 20 turns bytes
// into whole MiB.
ExchangeError ReplyTooLarge()
{
    return ExchangeError(
        FailureKind::TooLarge,
        QCoreApplication::translate("Transport", "The server's reply is larger than %1 MiB; it was not read")
            .arg(kMaxReplyBytes >> 20));
}

// libcurl's texts name hosts, never URLs; this keeps it so should one ever quote a request target.
QString Detail(CURLcode code, const char* errorBuffer, const std::string& url)
{
    // `errorBuffer` must point at a terminated string, since its first byte is read
    // unconditionally. An empty one means libcurl left no detail, and the general text for `code`
    // takes its place.
    std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    // The detail is set in parentheses inside a sentence, which a line end at its tail would tear
    // apart.
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
    // Everything after the first '?' is looked for as one piece. With a URL ending in "?a=1", a
    // detail that quotes "/p?a=1" comes out as "/p?...".
    if (const size_t query = url.find('?'); query != std::string::npos) {
        const std::string tail = url.substr(query + 1);
        // A URL that ends in '?' has an empty tail. find() would match that at every turn and the
        // loop would insert dots without end, so the emptiness test is part of the condition.
        for (size_t at = detail.find(tail); !tail.empty() && at != std::string::npos; at = detail.find(tail))
            detail.replace(at, tail.size(), "...");
    }
    return QString::fromUtf8(detail);
}

}  // namespace

// The result code decides first: codes that name their cause return from the switch. Any other
// code, such as the one libcurl gives when a callback stops the transfer, falls through to
// `faults`, whose checks run in a fixed order, and the first that applies gives the message.
// `handle` must still hold the figures of this transfer, because the timeout and certificate cases
// query it; call this before the handle is reset, reused or cleaned up.
ExchangeError TransferFailure(CURLcode code, const char* errorBuffer, CURL* handle, const TransferFaults& faults,
                              const std::string& host, const Endpoint& endpoint, const std::string& url)
{
    const QString detail = Detail(code, errorBuffer, url);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {FailureKind::Connection,
                QCoreApplication::translate("Transport", "Could not find the server (%1)").arg(detail)};
    case CURLE_COULDNT_CONNECT:
        return {FailureKind::Connection,
                QCoreApplication::translate("Transport", "Could not connect to the server (%1)").arg(detail)};
    case CURLE_OPERATION_TIMEDOUT: {
        // This is the time at which the TLS handshake was complete. It stays 0 when lookup, TCP or
        // the handshake did not finish, so a timeout in any of these counts as a failure to
        // connect and quotes the connect bound instead of the stall bound.
        curl_off_t connected = 0;
        curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &connected);
        if (connected == 0)
            return {FailureKind::Connection,
                    QCoreApplication::translate("Transport", "Could not connect to the server within %1 seconds (%2)")
                        .arg(endpoint.connectTimeoutSeconds)
                        .arg(detail)};
        // The handshake was done, so the wait is put down to a stall. The bound on the whole reply
        // has its own message further down, chosen by `replyTimedOut`.
        return {
            FailureKind::Timeout,
            QCoreApplication::translate("Transport", "The server stopped answering: nothing moved for %1 seconds (%2)")
                .arg(endpoint.stallTimeoutSeconds)
                .arg(detail)};
    }
    // All of these become FailureKind::Tls. The texts go from the most specific cause to the
    // general one: no common cipher suite, a certificate for another name, then whatever libcurl
    // says.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        if (faults.noSharedSuite)
            // Which versions the server speaks cannot be told from its refusal, only that none of the suites fit.
            return {FailureKind::Tls,
                    QCoreApplication::translate(
                        "Transport",
                        "The secure connection to the server failed: the server offers only cipher suites "
                        "that Corvina does not offer (Corvina offers ECDHE with AES-GCM or ChaCha20-Poly1305 "
                        "in TLS 1.2, and AES-GCM or ChaCha20-Poly1305 in TLS 1.3) (%1)")
                        .arg(detail)};
        // The verify result tells a wrong name from the other reasons a certificate is refused,
        // which libcurl's code alone does not. The second constant covers a host given as an IP
        // address. If the query fails, the general text below is used.
        if (long verified = 0; curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verified) == CURLE_OK &&
                               (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH))
            return {FailureKind::Tls,
                    QCoreApplication::translate("Transport",
                                                "The secure connection to the server failed (its certificate "
                                                "does not name %1 in its subjectAltName)")
                        .arg(QString::fromStdString(host))};
        return {
            FailureKind::Tls,
            QCoreApplication::translate("Transport", "The secure connection to the server failed (%1)").arg(detail)};
    case CURLE_FILESIZE_EXCEEDED:
        return ReplyTooLarge();
    case CURLE_PARTIAL_FILE:
        return {FailureKind::Incomplete,
                QCoreApplication::translate("Transport",
                                            "The server closed the connection before its reply was complete (%1)")
                    .arg(detail)};
    default:
        break;
    }
    // The user's stop is tested before the other faults, so an exchange that was cancelled while
    // its reply was also at fault is still reported as cancelled.
    if (faults.cancelled)
        return {FailureKind::Cancelled,
                QCoreApplication::translate("Transport", "The exchange was cancelled by the user.")};
    if (faults.replyTooLarge)
        return ReplyTooLarge();
    if (faults.lengthRefused)
        return {FailureKind::Framing,
                QCoreApplication::translate(
                    "Transport", "The server's reply states conflicting or malformed lengths; it was not read")};
    // Each value but None returns. There is no default label, so that a compiler can warn when
    // LineFault gains a value without a message here.
    switch (faults.lineFault) {
    case LineFault::Folded:
        return {FailureKind::Framing,
                QCoreApplication::translate("Transport",
                                            "The server's reply continues a header field on a folded line, "
                                            "which is obsolete and ambiguous; it was not read")};
    case LineFault::BlankBeforeColon:
        return {FailureKind::Framing,
                QCoreApplication::translate("Transport",
                                            "The server's reply has a blank before the colon of a header "
                                            "field name, which is invalid and ambiguous; it was not read")};
    case LineFault::LineEnd:
        return {FailureKind::Framing,
                QCoreApplication::translate(
                    "Transport",
                    "The server's reply does not end the lines of its header block with CR LF (a bare CR, or "
                    "no line end at all), so where they end cannot be told; it was not read")};
    case LineFault::None:
        break;
    }
    // Tested after the framing faults: a reply that was both malformed and late is reported as
    // malformed, which says more about the cause.
    if (faults.replyTimedOut)
        return {FailureKind::Timeout,
                QCoreApplication::translate("Transport",
                                            "The server stopped answering: its reply did not end within %1 "
                                            "seconds")
                    .arg(endpoint.replyTimeoutSeconds)};
    // Neither the code nor a fault gave a reason, so libcurl's detail is all the user gets to go
    // by.
    return {FailureKind::Transfer,
            QCoreApplication::translate("Transport", "The exchange with the server failed (%1)").arg(detail)};
}

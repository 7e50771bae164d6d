// The exchange: one libcurl transfer per hop on a connection of its own, its callbacks, and the redirect rule.
#include "api/Transport.h"

#include "api/CurlFailure.h"
#include "api/ExchangeError.h"
#include "api/ReplyFraming.h"
#include "api/RequestHeaders.h"
#include "api/StatusLine.h"
#include "api/Utf8.h"
#include "api/WireCapture.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace {

void InitialiseOnce()
{
    static const bool initialised = [] {
        // With CURLOPT_NOSIGNAL a peer that closes mid-write would raise SIGPIPE in OpenSSL.
        std::signal(SIGPIPE, SIG_IGN);
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    if (!initialised)
        throw ExchangeError(FailureKind::Setup,
                            QCoreApplication::translate("Transport", "The HTTPS library could not be initialised"));
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

class HeaderList {
public:
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list_); }
    void Append(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (!grown)
            throw ExchangeError(FailureKind::Setup,
                                QCoreApplication::translate("Transport", "Out of memory while preparing the request"));
        list_ = grown;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

using Clock = std::chrono::steady_clock;

// The largest header block libcurl builds; it fails a longer one as out of memory, before sending anything.
constexpr size_t kLargestRequestHead = 1 << 20;
// What a header block holds besides the URL, whose scheme and authority are as long as the Host line, and the
// Content-Type's value: the method and version, the Accept line, the tool's own header lines, the names of
// Content-Type and Content-Length, the length, the line ends; with room to spare.
constexpr size_t kRequestHeadBesidesUrl = 512;

// One transfer: a request on a connection of its own, what comes back, and what its callbacks share.
struct Transfer {
    CURL* handle = nullptr;
    std::string host;  // what the certificate's subjectAltName must name
    bool hostIsAddress = false;
    RequestBody* body = nullptr;
    std::int64_t bodySize = 0;
    std::string statusLine;  // the last one seen: interim replies come first
    ReplyFraming framing;
    bool closeNotifyRead = false;  // the server ended the TLS stream, so the connection's end is no cut
    bool dataRead = false;         // the server sent bytes of its reply, whether libcurl found a line in them or not
    std::string reply;
    TransferFaults faults;
    std::exception_ptr failure;  // what a callback threw; the exchange rethrows it
    long replyTimeoutSeconds = 0;
    ExchangeMonitor* monitor = nullptr;
    bool requestSent = false;     // this hop's request, header and body, went out in full
    bool earlierHopSent = false;  // ... or that of a hop before it, which this one follows as a redirect
    Clock::time_point sentAt;

    // Set when the exchange is written down: the hop this transfer makes, and its two header blocks, masked as they
    // stream past.
    WireCapture* capture = nullptr;
    WireHop* hop = nullptr;
    std::optional<SecretMask::Stream> requestHead;
    std::optional<SecretMask::Stream> replyHead;
    int requestHeadEnd = 0;            // how much of the CR LF CR LF that ends the request's header block went out
    const char* tlsVersion = nullptr;  // OpenSSL's own static names
    const char* tlsCipher = nullptr;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (transfer->replyHead)
        transfer->replyHead->Feed(line, transfer->hop->replyHead);
    if (const auto statusLine = StatusLineOf(line)) {
        transfer->statusLine.assign(*statusLine);
        transfer->reply.clear();
    }
    transfer->framing.Line(line);
    if (transfer->framing.Fault() != LineFault::None) {
        transfer->faults.lineFault = transfer->framing.Fault();
        return 0;  // stops the exchange before any of the body is read
    }
    if (transfer->framing.LengthRefused()) {
        transfer->faults.lengthRefused = true;
        return 0;  // stops the exchange before any of the body is read
    }
    return length;
}

// The SSL_CTX ex_data slot that points an OpenSSL callback at its transfer.
int TransferIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The alerts the server sends. libcurl takes a connection closed without TLS close_notify for a clean end, and
// sends a close_notify of its own when it closes, so only one read counts. A handshake_failure before any suite was
// agreed answers the client hello: the server has none of the suites offered. And, for the record, the version and
// suite of each handshake that completed.
void OnTlsInfo(const SSL* ssl, int where, int value)
{
    const bool alert = (where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT;
    if (!alert && (where & SSL_CB_HANDSHAKE_DONE) == 0)
        return;
    auto* transfer = static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TransferIndex()));
    if (!transfer)
        return;
    if (!alert) {
        if (transfer->capture) {
            transfer->tlsVersion = SSL_get_version(ssl);
            transfer->tlsCipher = SSL_get_cipher_name(ssl);
        }
        return;
    }
    if ((value & 0xff) == SSL_AD_CLOSE_NOTIFY)
        transfer->closeNotifyRead = true;
    else if ((value & 0xff) == SSL_AD_HANDSHAKE_FAILURE && !SSL_get_current_cipher(ssl))
        transfer->faults.noSharedSuite = true;
}

// The records the server sends: whether any carried application data. TLS 1.3 keeps a record's type inside it.
void OnTlsMessage(int written, int, int contentType, const void* bytes, size_t length, SSL* ssl, void*)
{
    if (written || length == 0)
        return;
    const bool tls13 = SSL_version(ssl) == TLS1_3_VERSION;
    if ((tls13 ? contentType != SSL3_RT_INNER_CONTENT_TYPE : contentType != SSL3_RT_HEADER) ||
        static_cast<const unsigned char*>(bytes)[0] != SSL3_RT_APPLICATION_DATA)
        return;
    if (auto* transfer = static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TransferIndex())))
        transfer->dataRead = true;
}

// Called by libcurl with the TLS context of the transfer's connection, made for it alone, before the handshake.
// libcurl's own host check falls back to the subject's CN when a certificate has no subjectAltName; OpenSSL,
// told the host here, checks it during chain verification against subjectAltName only, as RFC 6125 asks.
CURLcode OnTlsContext(CURL*, void* context, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(context);
    auto* transfer = static_cast<Transfer*>(user);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    const int named = transfer->hostIsAddress
                          ? X509_VERIFY_PARAM_set1_ip_asc(param, transfer->host.c_str())
                          : X509_VERIFY_PARAM_set1_host(param, transfer->host.data(), transfer->host.size());
    if (!named || TransferIndex() < 0 || !SSL_CTX_set_ex_data(ctx, TransferIndex(), transfer))
        return CURLE_SSL_CERTPROBLEM;
    SSL_CTX_set_info_callback(ctx, OnTlsInfo);
    SSL_CTX_set_msg_callback(ctx, OnTlsMessage);
    return CURLE_OK;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The host of the transfer's URL as libcurl reads it: an IP address without brackets, or a name in its ASCII form.
void SetHost(const std::string& url, Transfer& transfer)
{
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    const CURLUcode code =
        !parsed ? CURLUE_OUT_OF_MEMORY
                : curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    const CURLUcode hostCode =
        code != CURLUE_OK ? code : curl_url_get(parsed.get(), CURLUPART_HOST, &host, CURLU_PUNYCODE);
    if (hostCode != CURLUE_OK)
        throw ExchangeError(FailureKind::Address,
                            QCoreApplication::translate("Transport", "The request address names no host (%1)")
                                .arg(QString::fromUtf8(curl_url_strerror(hostCode))));
    transfer.host = host;
    curl_free(host);
    in_addr ipv4;
    if (transfer.host.starts_with('[') && transfer.host.ends_with(']')) {
        transfer.host = transfer.host.substr(1, transfer.host.size() - 2);
        transfer.hostIsAddress = true;
    } else {
        transfer.hostIsAddress = inet_pton(AF_INET, transfer.host.c_str(), &ipv4) == 1;
    }
}

size_t OnReplyData(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (std::int64_t(transfer->reply.size() + length) > kMaxReplyBytes) {
        transfer->faults.replyTooLarge = true;
        return 0;
    }
    transfer->reply.append(data, length);
    return length;
}

size_t OnRequestData(char* buffer, size_t size, size_t count, void* user)
{
    return static_cast<Transfer*>(user)->body->Read(buffer, size * count);
}

// The header block counts once it went out (libcurl sends it whole before the body), the body once every byte of it
// was handed to the connection.
bool RequestWentOut(CURL* handle, curl_off_t uploaded, std::int64_t bodySize)
{
    long headerBytes = 0;
    return curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &headerBytes) == CURLE_OK && headerBytes > 0 &&
           uploaded >= bodySize;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(user);
    const auto now = Clock::now();
    if (!transfer->requestSent && RequestWentOut(transfer->handle, uploaded, transfer->bodySize)) {
        transfer->requestSent = true;
        transfer->sentAt = now;
    }
    if (transfer->monitor &&
        !transfer->monitor->Progress(uploaded, transfer->bodySize, transfer->requestSent || transfer->earlierHopSent)) {
        transfer->faults.cancelled = true;
        return 1;
    }
    if (transfer->requestSent && now - transfer->sentAt > std::chrono::seconds(transfer->replyTimeoutSeconds)) {
        transfer->faults.replyTimedOut = true;
        return 1;
    }
    return 0;
}

// libcurl is C: no exception may unwind through it. Each kind of callback runs behind one of these, which keeps what
// the callback throws (std::bad_alloc while the reply grows, the body's or the monitor's failures) in the transfer for
// PerformTransfer to rethrow, and ends the transfer with the value that aborts it.
template <size_t (*Callback)(char*, size_t, size_t, void*), size_t Abort>
size_t Guarded(char* data, size_t size, size_t count, void* user) noexcept
{
    try {
        return Callback(data, size, count, user);
    } catch (...) {
        static_cast<Transfer*>(user)->failure = std::current_exception();
        return Abort;
    }
}

int GuardedProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                    curl_off_t uploaded) noexcept
{
    try {
        return OnProgress(user, downloadTotal, downloaded, uploadTotal, uploaded);
    } catch (...) {
        static_cast<Transfer*>(user)->failure = std::current_exception();
        return 1;
    }
}

// What libcurl's debug output shows of the request on the wire: its header block, all of it as one piece, or its first
// piece with the rest among the bytes that follow it. Its text lines, which quote the URL, are never kept. (The reply's
// header blocks are taken from the header callback, which is given the empty line after an interim block too.)
void WriteDown(Transfer& transfer, curl_infotype type, std::string_view bytes)
{
    if ((type != CURLINFO_HEADER_OUT && type != CURLINFO_DATA_OUT) || transfer.requestHeadEnd == 4)
        return;
    static constexpr std::string_view kEnd = "\r\n\r\n";
    size_t taken = 0;
    while (taken < bytes.size() && transfer.requestHeadEnd < 4) {
        const char c = bytes[taken++];
        transfer.requestHeadEnd = c == kEnd[size_t(transfer.requestHeadEnd)] ? transfer.requestHeadEnd + 1
                                  : c == '\r'                                ? 1
                                                                             : 0;
    }
    transfer.requestHead->Feed(bytes.substr(0, taken), transfer.hop->requestHead);
    if (transfer.requestHeadEnd == 4)
        transfer.requestHead->End(transfer.hop->requestHead);
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) noexcept
{
    auto* transfer = static_cast<Transfer*>(user);
    try {
        WriteDown(*transfer, type, std::string_view(data, size));
    } catch (...) {
        transfer->failure = std::current_exception();
    }
    return 0;  // libcurl ignores it: a failure here ends the exchange once the transfer returns
}

// A phase libcurl did not reach reads 0; one it reached reads at least as much as the one before it.
void ReadTimings(CURL* handle, ExchangeTimings& timings)
{
    const CURLINFO phases[] = {CURLINFO_NAMELOOKUP_TIME_T, CURLINFO_CONNECT_TIME_T, CURLINFO_APPCONNECT_TIME_T,
                               CURLINFO_PRETRANSFER_TIME_T, CURLINFO_STARTTRANSFER_TIME_T};
    std::int64_t* const fields[] = {&timings.nameLookup, &timings.connect, &timings.appConnect, &timings.preTransfer,
                                    &timings.startTransfer};
    bool reached = false;
    for (size_t i = std::size(phases); i-- > 0;) {
        curl_off_t value = 0;
        curl_easy_getinfo(handle, phases[i], &value);
        reached = reached || value > 0;
        *fields[i] = reached ? std::int64_t(value) : -1;
    }
    curl_off_t total = 0;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &total);
    timings.total = total;
    timings.redirect = 0;
}

// What the transfer's handle says of the hop once it has ended, however it ended.
void FinishHop(CURL* handle, Transfer& transfer)
{
    if (!transfer.hop)
        return;
    WireHop& hop = *transfer.hop;
    transfer.requestHead->End(hop.requestHead);
    transfer.replyHead->End(hop.replyHead);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    hop.status = int(status);
    ReadTimings(handle, hop.timings);
    long headBytes = 0;
    curl_off_t bodyBytes = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &headBytes);
    hop.requestHeadBytes = headBytes;
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &bodyBytes);
    hop.requestBodyBytes = bodyBytes;
    headBytes = 0;
    bodyBytes = 0;
    curl_easy_getinfo(handle, CURLINFO_HEADER_SIZE, &headBytes);
    hop.replyHeadBytes = headBytes;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
    hop.replyBodyBytes = bodyBytes;
    char* address = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address)
        hop.serverAddress = address;
    curl_easy_getinfo(handle, CURLINFO_PRIMARY_PORT, &hop.serverPort);
    if (transfer.tlsVersion)
        hop.tlsVersion = transfer.tlsVersion;
    if (transfer.tlsCipher)
        hop.tlsCipher = transfer.tlsCipher;
    if (transfer.requestSent)
        transfer.capture->record->requestSent = true;
}

template <typename T>
void SetOption(CURL* handle, CURLoption option, T value)
{
    if (curl_easy_setopt(handle, option, value) != CURLE_OK)
        throw ExchangeError(
            FailureKind::Setup,
            QCoreApplication::translate("Transport", "The HTTPS library refused a setting (%1)").arg(int(option)));
}

// One request on a connection of its own. Returns the HTTP status; `location` gets the redirect target, if any.
long PerformTransfer(const Endpoint& endpoint, const std::string& url, const std::string& contentType,
                     RequestBody* body, Transfer& transfer, std::string& location)
{
    EasyHandle easy(curl_easy_init());
    if (!easy)
        throw ExchangeError(FailureKind::Setup,
                            QCoreApplication::translate("Transport", "The HTTPS library could not start an exchange"));
    CURL* handle = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HeaderList headers;
    for (const std::string& line : RequestHeaderLines(contentType))
        headers.Append(line);

    if (url.size() + contentType.size() + kRequestHeadBesidesUrl > kLargestRequestHead ||
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK)
        throw ExchangeError(FailureKind::Address, QCoreApplication::translate(
                                                      "Transport", "The request address is too long to send (%1 bytes)")
                                                      .arg(url.size()));
    SetHost(url, transfer);
    SetOption(handle, CURLOPT_PROTOCOLS_STR, "https");
    SetOption(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    SetOption(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // TLS 1.2 only with forward secrecy and an AEAD cipher; TLS 1.3's suites, all of that kind, as OpenSSL offers them.
    SetOption(handle, CURLOPT_SSL_CIPHER_LIST, "ECDHE+AESGCM:ECDHE+CHACHA20");
    SetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOption(handle, CURLOPT_CAINFO, endpoint.caFile.empty() ? nullptr : endpoint.caFile.c_str());
    SetOption(handle, CURLOPT_CAPATH, endpoint.caPath.empty() ? nullptr : endpoint.caPath.c_str());
    SetOption(handle, CURLOPT_PROXY, "");  // nothing in the environment configures the tool
    SetOption(handle, CURLOPT_NOSIGNAL, 1L);
    // A request on a reused connection that dies before replying would be sent again by libcurl; a fresh,
    // unshared connection per request makes that impossible.
    SetOption(handle, CURLOPT_FRESH_CONNECT, 1L);
    SetOption(handle, CURLOPT_FORBID_REUSE, 1L);
    SetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(handle, CURLOPT_CONNECTTIMEOUT, endpoint.connectTimeoutSeconds);
    SetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SetOption(handle, CURLOPT_LOW_SPEED_TIME, endpoint.stallTimeoutSeconds);
    SetOption(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxReplyBytes));
    SetOption(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    SetOption(handle, CURLOPT_HTTPHEADER, headers.get());
    SetOption(handle, CURLOPT_HEADERFUNCTION, Guarded<OnHeader, 0>);
    SetOption(handle, CURLOPT_HEADERDATA, &transfer);
    SetOption(handle, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
    SetOption(handle, CURLOPT_SSL_CTX_DATA, &transfer);
    SetOption(handle, CURLOPT_WRITEFUNCTION, Guarded<OnReplyData, CURL_WRITEFUNC_ERROR>);
    SetOption(handle, CURLOPT_WRITEDATA, &transfer);
    SetOption(handle, CURLOPT_NOPROGRESS, 0L);
    SetOption(handle, CURLOPT_XFERINFOFUNCTION, GuardedProgress);
    SetOption(handle, CURLOPT_XFERINFODATA, &transfer);
    if (transfer.capture) {
        SetOption(handle, CURLOPT_DEBUGFUNCTION, OnDebug);
        SetOption(handle, CURLOPT_DEBUGDATA, &transfer);
        SetOption(handle, CURLOPT_VERBOSE, 1L);  // what the debug function is given; nothing goes to stderr
    }

    transfer.handle = handle;
    transfer.body = body;
    transfer.bodySize = body ? body->Size() : 0;
    transfer.replyTimeoutSeconds = endpoint.replyTimeoutSeconds;
    transfer.monitor = endpoint.monitor.get();
    if (body) {
        SetOption(handle, CURLOPT_POST, 1L);
        SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.bodySize));
        SetOption(handle, CURLOPT_READFUNCTION, Guarded<OnRequestData, CURL_READFUNC_ABORT>);
        SetOption(handle, CURLOPT_READDATA, &transfer);
        SetOption(handle, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    } else {
        SetOption(handle, CURLOPT_HTTPGET, 1L);
        // libcurl writes at most its upload buffer of a header block at once, and the rest through that buffer. A
        // request without body counts as sent once the first piece from the buffer went out, so the rest of a block
        // longer than twice the buffer never leaves and the exchange stalls: a GET of a URL over 128 KiB with the
        // default buffer. With a buffer as large as the largest block libcurl builds, one piece takes all that is left.
        SetOption(handle, CURLOPT_UPLOAD_BUFFERSIZE, long(kLargestRequestHead));
    }

    const CURLcode code = curl_easy_perform(handle);
    // A reply that came at once may have ended the transfer before a progress call saw its request out.
    if (curl_off_t uploaded = 0; !transfer.requestSent &&
                                 curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
                                 RequestWentOut(handle, uploaded, transfer.bodySize))
        transfer.requestSent = true;
    FinishHop(handle, transfer);
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    // Two header blocks that libcurl fails before the header callback sees the line at fault: a blank-led line right
    // after a status line, which has no field to continue, and bytes without any LF, in which it finds no line.
    if (code == CURLE_BAD_FUNCTION_ARGUMENT && transfer.framing.AfterStatusLine() &&
        transfer.faults.lineFault == LineFault::None)
        transfer.faults.lineFault = LineFault::Folded;
    if (code == CURLE_GOT_NOTHING && transfer.dataRead)
        transfer.faults.lineFault = LineFault::LineEnd;
    if (code != CURLE_OK)
        throw TransferFailure(code, errorBuffer, handle, transfer.faults, transfer.host, endpoint, url);

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for a connection that ended in the header block, and for a body without length or
    // chunks cut by a bare TCP close; the first is a cut for every reply, the second for the one whose body is used.
    if (!transfer.framing.HeaderEnded())
        throw ExchangeError(FailureKind::Incomplete,
                            QCoreApplication::translate(
                                "Transport", "The server closed the connection before its reply was complete."));
    if (status >= 200 && status <= 299 && transfer.framing.CloseDelimited() && !transfer.closeNotifyRead)
        throw ExchangeError(
            FailureKind::Incomplete,
            QCoreApplication::translate("Transport",
                                        "The server's reply states no length, and the connection ended without the "
                                        "TLS close_notify, so its end could not be verified; it was not used."));
    char* redirect = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        location = redirect;
    return status;
}

// A reply that could not be read, to a request with a body that went out in full (on this hop, or on one that
// redirected here): the server had it and may have acted on it, which a retry would do again.
ExchangeError AfterTheRequestReachedTheServer(const ExchangeError& failure)
{
    switch (failure.Kind()) {
    case FailureKind::Timeout:
    case FailureKind::Incomplete:
    case FailureKind::Framing:
    case FailureKind::TooLarge:
    case FailureKind::Transfer:
        break;
    default:
        return failure;
    }
    const QString& text = failure.Message();
    const QString ended = text.endsWith(u'.') || text.endsWith(u'\u3002')
                              ? text
                              : QCoreApplication::translate("Transport", "%1.", "a sentence ended").arg(text);
    return {failure.Kind(),
            QCoreApplication::translate("Transport",
                                        "%1 The request reached the server, which may have acted on it; sending "
                                        "it again may do it a second time.")
                .arg(ended)};
}

bool IsHttps(const std::string& url) { return url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0; }

QString FollowRedirects(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body)
{
    std::string target = url.toStdString();
    std::string type = contentType.toStdString();
    // Redirects are followed here rather than with CURLOPT_FOLLOWLOCATION: each hop is a transfer of its own on a
    // fresh connection, so that no request is ever sent twice on a reused one; each hop's status line is its own, so
    // that a failure quotes the reply that failed; and a POST goes again with its body on 301 and 302, turning into a
    // GET without body or Content-Type only on 303 (libcurl would send its custom headers to every hop).
    bool sent = false;      // a hop's request went out in full
    bool bodySent = false;  // ... and it had a body
    WireCapture* const capture = endpoint.capture.get();
    // The body of the reply that ended the exchange in a failure, kept masked.
    const auto keepBody = [capture](const Transfer& transfer) {
        if (capture)
            capture->record->replyBody = capture->mask.Masked(transfer.reply);
    };
    for (int redirects = 0;; ++redirects) {
        if (body && redirects > 0)
            body->Rewind();
        Transfer transfer;
        transfer.earlierHopSent = sent;
        if (capture) {
            WireHop& hop = capture->record->hops.emplace_back();
            hop.url = capture->mask.Masked(target);
            hop.startOffset =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - capture->started).count();
            transfer.capture = capture;
            transfer.hop = &hop;
            transfer.requestHead.emplace(capture->mask);
            transfer.replyHead.emplace(capture->mask);
        }
        std::string location;
        long status = 0;
        try {
            status = PerformTransfer(endpoint, target, type, body, transfer, location);
        } catch (const ExchangeError& e) {
            keepBody(transfer);
            if (bodySent || (body && transfer.requestSent))
                throw AfterTheRequestReachedTheServer(e);
            throw;
        } catch (...) {
            keepBody(transfer);
            throw;
        }
        sent = sent || transfer.requestSent;
        bodySent = bodySent || (body && transfer.requestSent);
        if (status >= 200 && status <= 299)
            return DecodeUtf8(transfer.reply);
        const bool followable = status >= 300 && status <= 399 && status != 304 && !location.empty();
        if (!followable || redirects == kMaxRedirects || !IsHttps(location))
            keepBody(transfer);
        if (!followable)
            throw ExchangeError(FailureKind::Status, QuotedFromServer(transfer.statusLine));
        if (redirects == kMaxRedirects)
            throw ExchangeError(
                FailureKind::Redirect,
                QCoreApplication::translate("Transport",
                                            "The server redirected the request more than %1 times in a row; "
                                            "too many redirects")
                    .arg(kMaxRedirects));
        if (!IsHttps(location))
            throw ExchangeError(
                FailureKind::Redirect,
                QCoreApplication::translate("Transport",
                                            "The server redirected the request to a location that is not HTTPS; "
                                            "the redirect was refused"));
        if (status == 303) {
            body = nullptr;  // the GET carries neither the body nor its type
            type.clear();
        }
        target = std::move(location);
    }
}

}  // namespace

namespace {

QString RunExchange(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body)
{
    InitialiseOnce();
    if (!endpoint.monitor)
        return FollowRedirects(endpoint, url, contentType, body);
    QString reply;
    std::exception_ptr failure;
    endpoint.monitor->Run([&] {
        try {
            reply = FollowRedirects(endpoint, url, contentType, body);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    return reply;
}

}  // namespace

QString SendRequest(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body)
{
    WireCapture* const capture = endpoint.capture.get();
    if (!capture)
        return RunExchange(endpoint, url, contentType, body);
    ExchangeRecord& record = *capture->record;
    if (!record.sentAt.isValid())
        record.sentAt = QDateTime::currentDateTime();
    capture->started = Clock::now();
    const auto ended = [&](ExchangeOutcome outcome, std::optional<FailureKind> failure, const QString& message) {
        SumUpHops(record);
        record.outcome = outcome;
        record.failure = failure;
        record.message = message;
    };
    try {
        QString reply = RunExchange(endpoint, url, contentType, body);
        ended(ExchangeOutcome::Succeeded, std::nullopt, QString());
        return reply;
    } catch (const ExchangeError& e) {
        // The program's end stops an exchange as a Cancel does, as far as its record tells.
        const FailureKind kind = e.Kind() == FailureKind::Abandoned ? FailureKind::Cancelled : e.Kind();
        ended(e.Stopped() ? ExchangeOutcome::Cancelled : ExchangeOutcome::Failed, kind, e.Message());
        record.requestSent = record.requestSent || e.RequestSent();
        throw;
    } catch (const std::exception& e) {
        ended(ExchangeOutcome::Failed, std::nullopt, QString::fromLocal8Bit(e.what()));
        throw;
    }
}

namespace {

class MemoryBody final : public RequestBody {
public:
    explicit MemoryBody(const std::string& bytes) : bytes_(bytes) {}
    std::int64_t Size() const override { return std::int64_t(bytes_.size()); }
    void Rewind() override { offset_ = 0; }
    size_t Read(char* buffer, size_t capacity) override
    {
        const size_t n = std::min(capacity, bytes_.size() - offset_);
        std::memcpy(buffer, bytes_.data() + offset_, n);
        offset_ += n;
        return n;
    }

private:
    const std::string& bytes_;
    size_t offset_ = 0;
};

}  // namespace

QString HttpGetText(const Endpoint& endpoint, const QString& url, const QString& contentType)
{
    return SendRequest(endpoint, url, contentType, nullptr);
}

QString HttpPostJson(const Endpoint& endpoint, const QString& url, const std::string& jsonText)
{
    MemoryBody body(jsonText);
    if (endpoint.capture)
        endpoint.capture->record->requestBody = jsonText;
    return SendRequest(endpoint, url, QStringLiteral("application/json"), &body);
}

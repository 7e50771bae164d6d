#include "api/Transport.h"

#include "api/ExchangeError.h"
#include "api/ReplyFraming.h"
#include "api/StatusLine.h"
#include "api/Utf8.h"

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

namespace {

// The messages the user reads, in the language of the locale.
struct Transport {
    Q_DECLARE_TR_FUNCTIONS(Transport)
};

void InitialiseOnce()
{
    static const bool initialised = [] {
        // With CURLOPT_NOSIGNAL a peer that closes mid-write would raise SIGPIPE in OpenSSL.
        std::signal(SIGPIPE, SIG_IGN);
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    if (!initialised)
        throw ExchangeError(Transport::tr("The HTTPS library could not be initialised"));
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
            throw ExchangeError(Transport::tr("Out of memory while preparing the request"));
        list_ = grown;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

using Clock = std::chrono::steady_clock;

// What one request on one connection brings back.
struct Hop {
    std::string host;  // what the certificate's subjectAltName must name
    bool hostIsAddress = false;
    RequestBody* body = nullptr;
    std::int64_t bodySize = 0;
    std::string statusLine;  // the last one seen: interim replies come first
    ReplyFraming framing;
    bool lengthRefused = false;
    bool closeNotifyRead = false;  // the server ended the TLS stream, so the connection's end is no cut
    std::string reply;
    bool replyTooLarge = false;
    std::exception_ptr failure;  // what a callback threw; the exchange rethrows it
    long replyTimeoutSeconds = 0;
    ExchangeMonitor* monitor = nullptr;
    bool cancelled = false;
    bool requestSent = false;
    Clock::time_point sentAt;
    bool replyTimedOut = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (const auto statusLine = StatusLineOf(line)) {
        hop->statusLine.assign(*statusLine);
        hop->reply.clear();
    }
    hop->framing.Line(line);
    if (hop->framing.LengthRefused()) {
        hop->lengthRefused = true;
        return 0;  // stops the exchange before any of the body is read
    }
    return length;
}

// The SSL_CTX ex_data slot that points an OpenSSL callback at its hop.
int HopIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// libcurl takes a connection closed without TLS close_notify for a clean end; OpenSSL reports the alert here.
// libcurl sends a close_notify of its own when it closes, so only an alert read counts.
void OnTlsInfo(const SSL* ssl, int where, int value)
{
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY)
        return;
    if (auto* hop = static_cast<Hop*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), HopIndex())))
        hop->closeNotifyRead = true;
}

// Called by libcurl with the TLS context of the hop's connection, made for it alone, before the handshake.
// libcurl's own host check falls back to the subject's CN when a certificate has no subjectAltName; OpenSSL,
// told the host here, checks it during chain verification against subjectAltName only, as RFC 6125 asks.
CURLcode OnTlsContext(CURL*, void* context, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(context);
    auto* hop = static_cast<Hop*>(user);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    const int named = hop->hostIsAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, hop->host.c_str())
                                         : X509_VERIFY_PARAM_set1_host(param, hop->host.data(), hop->host.size());
    if (!named || HopIndex() < 0 || !SSL_CTX_set_ex_data(ctx, HopIndex(), hop))
        return CURLE_SSL_CERTPROBLEM;
    SSL_CTX_set_info_callback(ctx, OnTlsInfo);
    return CURLE_OK;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The host of the hop's URL as libcurl reads it: an IP address without brackets, or a name in its ASCII form.
void SetHost(const std::string& url, Hop& hop)
{
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    const CURLUcode code =
        !parsed ? CURLUE_OUT_OF_MEMORY
                : curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    const CURLUcode hostCode = code != CURLUE_OK ? code : curl_url_get(parsed.get(), CURLUPART_HOST, &host, CURLU_PUNYCODE);
    if (hostCode != CURLUE_OK)
        throw ExchangeError(
            Transport::tr("The request address names no host (%1)").arg(QString::fromUtf8(curl_url_strerror(hostCode))));
    hop.host = host;
    curl_free(host);
    in_addr ipv4;
    if (hop.host.starts_with('[') && hop.host.ends_with(']')) {
        hop.host = hop.host.substr(1, hop.host.size() - 2);
        hop.hostIsAddress = true;
    } else {
        hop.hostIsAddress = inet_pton(AF_INET, hop.host.c_str(), &ipv4) == 1;
    }
}

size_t OnReplyData(char* data, size_t size, size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    const size_t length = size * count;
    if (std::int64_t(hop->reply.size() + length) > kMaxReplyBytes) {
        hop->replyTooLarge = true;
        return 0;
    }
    hop->reply.append(data, length);
    return length;
}

size_t OnRequestData(char* buffer, size_t size, size_t count, void* user)
{
    return static_cast<Hop*>(user)->body->Read(buffer, size * count);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* hop = static_cast<Hop*>(user);
    const auto now = Clock::now();
    if (!hop->requestSent && uploaded >= hop->bodySize) {
        hop->requestSent = true;
        hop->sentAt = now;
    }
    if (hop->monitor && !hop->monitor->Progress(uploaded, hop->bodySize)) {
        hop->cancelled = true;
        return 1;
    }
    if (hop->requestSent && now - hop->sentAt > std::chrono::seconds(hop->replyTimeoutSeconds)) {
        hop->replyTimedOut = true;
        return 1;
    }
    return 0;
}

// libcurl is C: no exception may unwind through it. Each kind of callback runs behind one of these, which keeps what
// the callback throws (std::bad_alloc while the reply grows, the body's or the monitor's failures) in the hop for
// PerformHop to rethrow, and ends the transfer with the value that aborts it.
template <size_t (*Callback)(char*, size_t, size_t, void*), size_t Abort>
size_t Guarded(char* data, size_t size, size_t count, void* user) noexcept
{
    try {
        return Callback(data, size, count, user);
    } catch (...) {
        static_cast<Hop*>(user)->failure = std::current_exception();
        return Abort;
    }
}

int GuardedProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                    curl_off_t uploaded) noexcept
{
    try {
        return OnProgress(user, downloadTotal, downloaded, uploadTotal, uploaded);
    } catch (...) {
        static_cast<Hop*>(user)->failure = std::current_exception();
        return 1;
    }
}

// libcurl's texts name hosts, never URLs; this keeps it so should one ever quote a request target.
QString Detail(CURLcode code, const char* errorBuffer, const std::string& url)
{
    std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
    if (const size_t query = url.find('?'); query != std::string::npos) {
        const std::string tail = url.substr(query + 1);
        for (size_t at = detail.find(tail); !tail.empty() && at != std::string::npos; at = detail.find(tail))
            detail.replace(at, tail.size(), "...");
    }
    return QString::fromUtf8(detail);
}

QString FailureMessage(CURLcode code, const char* errorBuffer, CURL* handle, const Hop& hop, const Endpoint& endpoint,
                       const std::string& url)
{
    const QString detail = Detail(code, errorBuffer, url);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Transport::tr("Could not find the server (%1)").arg(detail);
    case CURLE_COULDNT_CONNECT:
        return Transport::tr("Could not connect to the server (%1)").arg(detail);
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &connected);
        if (connected == 0)
            return Transport::tr("Could not connect to the server within %1 seconds (%2)")
                .arg(endpoint.connectTimeoutSeconds)
                .arg(detail);
        return Transport::tr("The server stopped answering: nothing moved for %1 seconds (%2)")
            .arg(endpoint.stallTimeoutSeconds)
            .arg(detail);
    }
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
        if (long verified = 0; curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verified) == CURLE_OK &&
                               (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH))
            return Transport::tr("The secure connection to the server failed (its certificate does not name %1 in "
                                  "its subjectAltName)")
                .arg(QString::fromStdString(hop.host));
        return Transport::tr("The secure connection to the server failed (%1)").arg(detail);
    case CURLE_FILESIZE_EXCEEDED:
        return Transport::tr("The server's reply is larger than 64 MiB; it was not read");
    case CURLE_PARTIAL_FILE:
        return Transport::tr("The server closed the connection before its reply was complete (%1)").arg(detail);
    default:
        break;
    }
    if (hop.cancelled)
        return Transport::tr("The exchange was cancelled by the user.");
    if (hop.replyTooLarge)
        return Transport::tr("The server's reply is larger than 64 MiB; it was not read");
    if (hop.lengthRefused)
        return Transport::tr("The server's reply states conflicting or malformed lengths; it was not read");
    if (hop.replyTimedOut)
        return Transport::tr("The server stopped answering: its reply did not end within %1 seconds")
            .arg(endpoint.replyTimeoutSeconds);
    return Transport::tr("The exchange with the server failed (%1)").arg(detail);
}

template <typename T>
void SetOption(CURL* handle, CURLoption option, T value)
{
    if (curl_easy_setopt(handle, option, value) != CURLE_OK)
        throw ExchangeError(Transport::tr("The HTTPS library refused a setting (%1)").arg(int(option)));
}

// One request on a connection of its own. Returns the HTTP status; `location` gets the redirect target, if any.
long PerformHop(const Endpoint& endpoint, const std::string& url, const std::string& contentType, RequestBody* body,
                Hop& hop, std::string& location)
{
    EasyHandle easy(curl_easy_init());
    if (!easy)
        throw ExchangeError(Transport::tr("The HTTPS library could not start an exchange"));
    CURL* handle = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HeaderList headers;
    if (!contentType.empty())
        headers.Append("Content-Type: " + contentType);
    headers.Append("Accept-Encoding: identity");
    headers.Append("Expect:");  // no 100-continue round trip before large bodies

    if (curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK)
        throw ExchangeError(Transport::tr("The request address is too long to send (%1 bytes)").arg(url.size()));
    SetHost(url, hop);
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
    SetOption(handle, CURLOPT_HEADERDATA, &hop);
    SetOption(handle, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
    SetOption(handle, CURLOPT_SSL_CTX_DATA, &hop);
    SetOption(handle, CURLOPT_WRITEFUNCTION, Guarded<OnReplyData, CURL_WRITEFUNC_ERROR>);
    SetOption(handle, CURLOPT_WRITEDATA, &hop);
    SetOption(handle, CURLOPT_NOPROGRESS, 0L);
    SetOption(handle, CURLOPT_XFERINFOFUNCTION, GuardedProgress);
    SetOption(handle, CURLOPT_XFERINFODATA, &hop);

    hop.body = body;
    hop.bodySize = body ? body->Size() : 0;
    hop.replyTimeoutSeconds = endpoint.replyTimeoutSeconds;
    hop.monitor = endpoint.monitor.get();
    if (body) {
        SetOption(handle, CURLOPT_POST, 1L);
        SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(hop.bodySize));
        SetOption(handle, CURLOPT_READFUNCTION, Guarded<OnRequestData, CURL_READFUNC_ABORT>);
        SetOption(handle, CURLOPT_READDATA, &hop);
        SetOption(handle, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    } else {
        SetOption(handle, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(handle);
    if (hop.failure)
        std::rethrow_exception(hop.failure);
    if (code != CURLE_OK)
        throw ExchangeError(FailureMessage(code, errorBuffer, handle, hop, endpoint, url));

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for a connection that ended in the header block, and for a body without length or
    // chunks cut by a bare TCP close; the first is a cut for every reply, the second for the one whose body is used.
    const bool bodyCut = status >= 200 && status <= 299 && hop.framing.CloseDelimited() && !hop.closeNotifyRead;
    if (!hop.framing.HeaderEnded() || bodyCut)
        throw ExchangeError(Transport::tr("The server closed the connection before its reply was complete."));
    char* redirect = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        location = redirect;
    return status;
}

bool IsHttps(const std::string& url)
{
    return url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

QString FollowRedirects(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body)
{
    std::string target = url.toStdString();
    std::string type = contentType.toStdString();
    for (int redirects = 0;; ++redirects) {
        if (body && redirects > 0)
            body->Rewind();
        Hop hop;
        std::string location;
        const long status = PerformHop(endpoint, target, type, body, hop, location);
        if (status >= 200 && status <= 299)
            return DecodeUtf8(hop.reply);
        const bool followable = status >= 300 && status <= 399 && status != 304 && !location.empty();
        if (!followable)
            throw ExchangeError(QuotedFromServer(hop.statusLine));
        if (redirects == kMaxRedirects)
            throw ExchangeError(Transport::tr("The server redirected the request more than %1 times in a row; "
                                               "too many redirects")
                                    .arg(kMaxRedirects));
        if (!IsHttps(location))
            throw ExchangeError(Transport::tr("The server redirected the request to a location that is not HTTPS; "
                                               "the redirect was refused"));
        if (status == 303) {
            body = nullptr;  // the GET carries neither the body nor its type
            type.clear();
        }
        target = std::move(location);
    }
}

}  // namespace

QString SendRequest(const Endpoint& endpoint, const QString& url, const QString& contentType, RequestBody* body)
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
    return SendRequest(endpoint, url, QStringLiteral("application/json"), &body);
}

#include "support/TlsPeer.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client that sends nothing (or stops reading) for this long is dropped, so it cannot block later connections.
constexpr auto kIdleLimit = 10s;
// How long a closing connection keeps reading a request body it never read, so that the close is a FIN, not a RST.
constexpr auto kLingerLimit = 2s;
constexpr size_t kMaxHeaderBytes = 1u << 20;
constexpr size_t kMaxChunkLine = 64u << 10;

template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Deleter<SSL_free>>;
using DigestPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;

[[noreturn]] void Fail(const char* what)
{
    char detail[256] = "";
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    ERR_clear_error();
    throw std::runtime_error(std::string("TlsPeer: ") + what + ": " + detail);
}

void Check(int result, const char* what)
{
    if (result <= 0)
        Fail(what);
}

template <class T> T* Check(T* p, const char* what)
{
    if (p == nullptr)
        Fail(what);
    return p;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

enum class Validity { Current, Expired, NotYetValid };

PKeyPtr NewKey()
{
    return PKeyPtr(Check(EVP_EC_gen("P-256"), "EC key generation"));
}

void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
{
    ExtensionPtr ext(Check(X509V3_EXT_conf_nid(nullptr, ctx, nid, value), "certificate extension"));
    Check(X509_add_ext(cert, ext.get(), -1), "adding certificate extension");
}

struct CertRequest {
    const char* commonName;
    EVP_PKEY* key;
    X509* issuer = nullptr;  // null: signs itself
    EVP_PKEY* issuerKey = nullptr;
    bool isCa = false;
    const char* subjectAltName = nullptr;
    Validity validity = Validity::Current;
};

X509Ptr MakeCert(const CertRequest& r)
{
    X509Ptr cert(Check(X509_new(), "X509_new"));
    X509* x = cert.get();
    Check(X509_set_version(x, X509_VERSION_3), "certificate version");

    std::uint64_t serial = 0;
    Check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial), "serial number");
    Check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), (serial >> 1) | 1), "serial number");

    switch (r.validity) {
    case Validity::Current:
        Check(X509_time_adj_ex(X509_getm_notBefore(x), 0, r.isCa ? -86400 : -3600, nullptr) != nullptr, "notBefore");
        // The CA outlives the NotYetValid leaf so that only the leaf's dates are wrong.
        Check(X509_time_adj_ex(X509_getm_notAfter(x), r.isCa ? 7300 : 1, 0, nullptr) != nullptr, "notAfter");
        break;
    case Validity::Expired:
        Check(ASN1_TIME_set_string_X509(X509_getm_notBefore(x), "20200101000000Z"), "notBefore");
        Check(ASN1_TIME_set_string_X509(X509_getm_notAfter(x), "20200102000000Z"), "notAfter");
        break;
    case Validity::NotYetValid:
        Check(X509_time_adj_ex(X509_getm_notBefore(x), 3652, 0, nullptr) != nullptr, "notBefore");
        Check(X509_time_adj_ex(X509_getm_notAfter(x), 3653, 0, nullptr) != nullptr, "notAfter");
        break;
    }

    X509_NAME* subject = X509_get_subject_name(x);
    Check(X509_NAME_add_entry_by_txt(
              subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(r.commonName), -1, -1, 0),
        "subject name");
    Check(X509_set_issuer_name(x, r.issuer ? X509_get_subject_name(r.issuer) : subject), "issuer name");
    Check(X509_set_pubkey(x, r.key), "public key");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, r.issuer ? r.issuer : x, x, nullptr, nullptr, 0);
    AddExtension(x, &ctx, NID_subject_key_identifier, "hash");
    if (r.isCa) {
        AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else if (r.issuer) {
        AddExtension(x, &ctx, NID_authority_key_identifier, "keyid");
        AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
    }
    // A self-signed leaf carries no key usage: without keyCertSign the verifier would not see it as self-signed
    // and would report a missing issuer instead.
    if (r.subjectAltName)
        AddExtension(x, &ctx, NID_subject_alt_name, r.subjectAltName);

    Check(X509_sign(x, r.issuer ? r.issuerKey : r.key, EVP_sha256()), "signing certificate");
    return cert;
}

struct CertStore {
    PKeyPtr caKey, otherCaKey, leafKey;
    X509Ptr ca, otherCa;
    X509Ptr leaves[7];  // indexed by PeerCert
    std::string caPem;

    CertStore()
    {
        caKey = NewKey();
        otherCaKey = NewKey();
        leafKey = NewKey();
        ca = MakeCert({ .commonName = "Corvina Test CA", .key = caKey.get(), .isCa = true });
        otherCa = MakeCert({ .commonName = "Corvina Untrusted CA", .key = otherCaKey.get(), .isCa = true });

        const char* goodNames = "DNS:localhost,IP:127.0.0.1";
        auto signedBy = [&](X509* issuer, EVP_PKEY* issuerKey, const char* names, Validity validity) {
            return MakeCert({ .commonName = "localhost",
                .key = leafKey.get(),
                .issuer = issuer,
                .issuerKey = issuerKey,
                .subjectAltName = names,
                .validity = validity });
        };
        leaves[static_cast<int>(PeerCert::Good)] = signedBy(ca.get(), caKey.get(), goodNames, Validity::Current);
        leaves[static_cast<int>(PeerCert::WrongHost)]
            = signedBy(ca.get(), caKey.get(), "DNS:other.example", Validity::Current);
        leaves[static_cast<int>(PeerCert::Expired)] = signedBy(ca.get(), caKey.get(), goodNames, Validity::Expired);
        leaves[static_cast<int>(PeerCert::NotYetValid)]
            = signedBy(ca.get(), caKey.get(), goodNames, Validity::NotYetValid);
        leaves[static_cast<int>(PeerCert::SelfSigned)] = signedBy(nullptr, nullptr, goodNames, Validity::Current);
        leaves[static_cast<int>(PeerCert::UnknownCa)]
            = signedBy(otherCa.get(), otherCaKey.get(), goodNames, Validity::Current);
        leaves[static_cast<int>(PeerCert::CommonNameOnly)] = signedBy(ca.get(), caKey.get(), nullptr, Validity::Current);

        BioPtr bio(Check(BIO_new(BIO_s_mem()), "BIO_new"));
        Check(PEM_write_bio_X509(bio.get(), ca.get()), "writing CA PEM");
        char* data = nullptr;
        long size = BIO_get_mem_data(bio.get(), &data);
        caPem.assign(data, static_cast<size_t>(size));
    }
};

// Key generation and signing are the slow part of a peer; every peer in the process shares one set.
const CertStore& Certs()
{
    static const CertStore store;
    return store;
}

// For the suites that authenticate with RSA. Made only when a peer needs it: an RSA key takes long to generate.
struct RsaLeaf {
    PKeyPtr key;
    X509Ptr cert;

    RsaLeaf()
    {
        const CertStore& certs = Certs();
        key.reset(Check(EVP_RSA_gen(2048), "RSA key generation"));
        cert = MakeCert({ .commonName = "localhost",
            .key = key.get(),
            .issuer = certs.ca.get(),
            .issuerKey = certs.caKey.get(),
            .subjectAltName = "DNS:localhost,IP:127.0.0.1" });
    }
};

const RsaLeaf& RsaCert()
{
    static const RsaLeaf leaf;
    return leaf;
}

std::string WriteTempFile(const std::string& content)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/corvina-test-ca-XXXXXX.pem";
    int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        throw std::runtime_error("TlsPeer: mkstemps failed: " + std::string(std::strerror(errno)));
    std::string_view left = content;
    while (!left.empty()) {
        ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            throw std::runtime_error("TlsPeer: writing the CA file failed");
        }
        left.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
    return path;
}

std::string Hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xf];
    }
    return out;
}

}  // namespace

struct PeerConnection::Channel {
    int fd = -1;
    int stopFd = -1;
    SslPtr ssl;
    bool broken = false;  // TLS state unusable: no more reads, writes or close_notify
    bool stopped = false;  // the peer is shutting down
    bool reset = false;
    bool closed = false;
    bool unreadInput = false;  // a request body was left unread

    Channel(int socket, int stop)
        : fd(socket)
        , stopFd(stop)
    {
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel()
    {
        ssl.reset();
        if (fd >= 0)
            ::close(fd);
    }

    enum class Ready { Yes, TimedOut, Stopped };

    Ready WaitFor(short events, Clock::time_point deadline)
    {
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd fds[2] = { { fd, events, 0 }, { stopFd, POLLIN, 0 } };
            int r = ::poll(fds, 2, static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return Ready::Stopped;
            if (fds[1].revents != 0) {
                stopped = true;
                return Ready::Stopped;
            }
            if (fds[0].revents != 0)
                return Ready::Yes;
            if (left <= 0)
                return Ready::TimedOut;
        }
    }

    // After a failed call, waits for the readiness OpenSSL asked for; false when that will not come.
    bool Retry(int result, Clock::time_point deadline)
    {
        int error = SSL_get_error(ssl.get(), result);
        short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        ERR_clear_error();
        if (events == 0) {
            broken = error != SSL_ERROR_ZERO_RETURN;
            return false;
        }
        return WaitFor(events, deadline) == Ready::Yes;
    }

    bool Handshake()
    {
        auto deadline = Clock::now() + kIdleLimit;
        for (;;) {
            int r = SSL_accept(ssl.get());
            if (r == 1)
                return true;
            if (!Retry(r, deadline)) {
                broken = true;
                return false;
            }
        }
    }

    // > 0: bytes read; 0: the client closed or the connection failed; -1: time-out or shutdown.
    long Read(char* buffer, size_t capacity, Clock::time_point deadline)
    {
        if (broken || closed || reset)
            return 0;
        for (;;) {
            size_t n = 0;
            int r = SSL_read_ex(ssl.get(), buffer, capacity, &n);
            if (r == 1)
                return static_cast<long>(n);
            int error = SSL_get_error(ssl.get(), r);
            ERR_clear_error();
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                broken = error != SSL_ERROR_ZERO_RETURN;
                return 0;
            }
            if (WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline) != Ready::Yes)
                return -1;
        }
    }

    bool Write(std::string_view bytes)
    {
        if (broken || closed || reset)
            return false;
        auto deadline = Clock::now() + kIdleLimit;
        while (!bytes.empty()) {
            size_t n = 0;
            int r = SSL_write_ex(ssl.get(), bytes.data(), bytes.size(), &n);
            if (r == 1) {
                bytes.remove_prefix(n);
                continue;
            }
            if (!Retry(r, deadline)) {
                broken = true;  // a write cut short leaves a partial record behind
                return false;
            }
        }
        return true;
    }

    void Shutdown(bool notify = true)
    {
        if (closed || reset)
            return;
        closed = true;
        if (ssl && !broken && notify) {
            auto deadline = Clock::now() + 1s;
            for (;;) {
                int r = SSL_shutdown(ssl.get());
                if (r >= 0 || !Retry(r, deadline))
                    break;
            }
        }
        ERR_clear_error();
        ::shutdown(fd, SHUT_WR);
        // Closing with unread bytes in the receive queue makes the kernel answer with RST, which can destroy the
        // reply before the client has read it.
        auto deadline = Clock::now() + (unreadInput ? std::chrono::steady_clock::duration(kLingerLimit) : 0s);
        char sink[16384];
        for (;;) {
            ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLIN, deadline) == Ready::Yes)
                continue;
            break;
        }
        ::close(fd);
        fd = -1;
    }

    void Abort()
    {
        if (closed || reset)
            return;
        reset = true;
        broken = true;
        linger hard { 1, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
        fd = -1;
    }

    // Reads the first TLS record (the ClientHello) from the raw socket.
    void ReadClientHello()
    {
        auto deadline = Clock::now() + kIdleLimit;
        unsigned char record[5 + 16384 + 2048];
        size_t have = 0;
        size_t want = 5;
        while (have < want && WaitFor(POLLIN, deadline) == Ready::Yes) {
            ssize_t n = ::recv(fd, record + have, want - have, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return;
            have += static_cast<size_t>(n);
            if (have == 5 && want == 5)
                want = std::min(sizeof record, 5 + (size_t { record[3] } << 8 | record[4]));
        }
    }
};

void PeerConnection::Send(std::string_view bytes)
{
    channel_.Write(bytes);
}

void PeerConnection::Reset()
{
    channel_.Abort();
}

void PeerConnection::Close()
{
    channel_.Shutdown();
}

void PeerConnection::Hangup()
{
    channel_.Shutdown(false);
}

bool PeerConnection::WaitForClientClose(std::chrono::milliseconds limit)
{
    Channel& ch = channel_;
    if (ch.closed || ch.reset || ch.stopped)
        return false;
    if (ch.broken)
        return true;
    auto deadline = Clock::now() + limit;
    char discard[16384];
    for (;;) {
        long n = ch.Read(discard, sizeof discard, deadline);
        if (n == 0)
            return !ch.stopped;
        if (n < 0)
            return false;
    }
}

std::optional<std::string> RecordedRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name))
            return value;
    return std::nullopt;
}

size_t RecordedRequest::HeaderCount(std::string_view name) const
{
    return static_cast<size_t>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return EqualsIgnoreCase(h.first, name); }));
}

namespace {

void ParseHead(std::string_view head, RecordedRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    size_t first = requestLine.find(' ');
    size_t last = requestLine.rfind(' ');
    request.method = std::string(requestLine.substr(0, first));
    if (first != std::string_view::npos)
        request.target
            = std::string(requestLine.substr(first + 1, last > first ? last - first - 1 : std::string_view::npos));

    head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 2);
    while (!head.empty()) {
        lineEnd = head.find("\r\n");
        std::string_view line = head.substr(0, lineEnd);
        head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 2);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            request.headers.emplace_back(std::string(line), std::string());
        else
            request.headers.emplace_back(
                std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))));
    }
}

// Takes the body as it arrives: the entity is hashed in full, both it and the wire bytes are kept up to the cap.
class BodySink {
public:
    BodySink(RecordedRequest& request, std::uint64_t cap)
        : request_(request)
        , cap_(cap)
        , rawBodyStart_(request.raw.size())
        , digest_(EVP_MD_CTX_new())
    {
        Check(digest_ != nullptr && EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr), "SHA-256 init");
    }

    void Expect(std::uint64_t length)
    {
        auto keep = static_cast<size_t>(std::min(length, cap_));
        request_.body.reserve(keep);
        request_.raw.reserve(rawBodyStart_ + keep);
    }

    void Wire(const char* p, size_t n)
    {
        std::uint64_t kept = request_.raw.size() - rawBodyStart_;
        if (kept < cap_)
            request_.raw.append(p, static_cast<size_t>(std::min<std::uint64_t>(n, cap_ - kept)));
    }

    void Entity(const char* p, size_t n)
    {
        request_.bodyLength += n;
        Check(EVP_DigestUpdate(digest_.get(), p, n), "SHA-256 update");
        std::uint64_t kept = request_.body.size();
        if (kept < cap_)
            request_.body.append(p, static_cast<size_t>(std::min<std::uint64_t>(n, cap_ - kept)));
    }

    void Finish()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        Check(EVP_DigestFinal_ex(digest_.get(), md, &size), "SHA-256 final");
        request_.bodySha256Hex = Hex(md, size);
    }

private:
    RecordedRequest& request_;
    std::uint64_t cap_;
    size_t rawBodyStart_;
    DigestPtr digest_;
};

class ChunkedDecoder {
public:
    bool Done() const { return state_ == State::Done; }
    bool Bad() const { return state_ == State::Bad; }

    // Returns how many bytes belong to the body; bytes past its end are not taken.
    size_t Feed(const char* p, size_t n, BodySink& sink)
    {
        size_t i = 0;
        while (i < n && state_ != State::Done && state_ != State::Bad) {
            if (state_ == State::Data) {
                size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_, n - i));
                sink.Entity(p + i, take);
                i += take;
                left_ -= take;
                if (left_ == 0)
                    state_ = State::DataEnd;
                continue;
            }
            const void* lf = std::memchr(p + i, '\n', n - i);
            size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (p + i)) + 1 : n - i;
            line_.append(p + i, take);
            i += take;
            if (line_.size() > kMaxChunkLine)
                state_ = State::Bad;
            if (lf != nullptr && state_ != State::Bad)
                EndOfLine();
        }
        return i;
    }

private:
    enum class State { SizeLine, Data, DataEnd, Trailer, Done, Bad };

    void EndOfLine()
    {
        if (line_.size() < 2 || line_[line_.size() - 2] != '\r') {
            state_ = State::Bad;
            return;
        }
        std::string_view content(line_.data(), line_.size() - 2);
        switch (state_) {
        case State::DataEnd:
            state_ = content.empty() ? State::SizeLine : State::Bad;
            break;
        case State::Trailer:
            if (content.empty())
                state_ = State::Done;
            break;
        case State::SizeLine: {
            std::uint64_t size = 0;
            size_t digits = 0;
            for (char c : content) {
                int v = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f'   ? c - 'a' + 10
                    : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                             : -1;
                if (v < 0)
                    break;
                if (size >> 60) {
                    state_ = State::Bad;
                    return;
                }
                size = size << 4 | static_cast<unsigned>(v);
                ++digits;
            }
            std::string_view after = TrimBlanks(content.substr(digits));
            if (digits == 0 || (!after.empty() && after.front() != ';')) {
                state_ = State::Bad;
                return;
            }
            left_ = size;
            state_ = size == 0 ? State::Trailer : State::Data;
            break;
        }
        default:
            break;
        }
        line_.clear();
    }

    State state_ = State::SizeLine;
    std::string line_;
    std::uint64_t left_ = 0;
};

std::optional<std::uint64_t> ParseLength(std::string_view text)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool IsChunked(const RecordedRequest& request)
{
    auto te = request.Header("Transfer-Encoding");
    if (!te)
        return false;
    std::string_view last = *te;
    if (size_t comma = last.rfind(','); comma != std::string_view::npos)
        last = last.substr(comma + 1);
    return EqualsIgnoreCase(TrimBlanks(last), "chunked");
}

void AnswerDefault(const RecordedRequest&, PeerConnection& connection)
{
    connection.Send(TlsPeer::HttpReply(200, "OK", "{}"));
}

}  // namespace

struct TlsPeer::Impl {
    PeerOptions options;
    SslCtxPtr ctx;
    std::string caFile;
    int listenFd = -1;
    int stopFd = -1;
    int port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    // Shared with the handler running, so that ClearRequests cannot pull its request away and a capped body of
    // many MiB is not copied once more.
    std::vector<std::shared_ptr<const RecordedRequest>> requests;
    std::vector<PeerHandler> script;
    size_t dispatched = 0;

    // Nothing is returned unless the whole request arrived.
    static std::optional<RecordedRequest> ReadRequest(PeerConnection::Channel& ch, const PeerOptions& options)
    {
        RecordedRequest request;
        std::vector<char> buffer(64 * 1024);
        std::string head;
        size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos) {
            long n = ch.Read(buffer.data(), buffer.size(), Clock::now() + kIdleLimit);
            if (n <= 0)
                return std::nullopt;
            size_t from = head.size() >= 3 ? head.size() - 3 : 0;
            head.append(buffer.data(), static_cast<size_t>(n));
            headEnd = head.find("\r\n\r\n", from);
            if (headEnd == std::string::npos && head.size() > kMaxHeaderBytes)
                return std::nullopt;
        }
        headEnd += 4;
        std::string early = head.substr(headEnd);  // body bytes that came with the header block
        head.resize(headEnd);
        ParseHead(head, request);
        request.raw = std::move(head);

        const bool chunked = IsChunked(request);
        std::uint64_t length = 0;
        if (!chunked) {
            if (auto text = request.Header("Content-Length")) {
                auto parsed = ParseLength(*text);
                if (!parsed)
                    return std::nullopt;
                length = *parsed;
            }
        }
        const bool hasBody = chunked || length > 0;
        if (!options.readBody) {
            ch.unreadInput = hasBody;
            return request;
        }

        if (hasBody) {
            auto expect = request.Header("Expect");
            if (expect && EqualsIgnoreCase(*expect, "100-continue"))
                ch.Write("HTTP/1.1 100 Continue\r\n\r\n");
        }

        BodySink sink(request, options.maxRecordedBody);
        if (chunked) {
            ChunkedDecoder decoder;
            std::string_view pending = early;
            for (;;) {
                size_t used = decoder.Feed(pending.data(), pending.size(), sink);
                sink.Wire(pending.data(), used);
                if (decoder.Done())
                    break;
                if (decoder.Bad()) {
                    std::fprintf(stderr, "TlsPeer: malformed chunked body; connection dropped\n");
                    return std::nullopt;
                }
                long n = ch.Read(buffer.data(), buffer.size(), Clock::now() + kIdleLimit);
                if (n <= 0)
                    return std::nullopt;
                pending = std::string_view(buffer.data(), static_cast<size_t>(n));
            }
        } else {
            sink.Expect(length);
            std::uint64_t left = length;
            std::string_view pending(early.data(), static_cast<size_t>(std::min<std::uint64_t>(early.size(), left)));
            for (;;) {
                sink.Wire(pending.data(), pending.size());
                sink.Entity(pending.data(), pending.size());
                left -= pending.size();
                if (left == 0)
                    break;
                long n = ch.Read(buffer.data(), static_cast<size_t>(std::min<std::uint64_t>(buffer.size(), left)),
                    Clock::now() + kIdleLimit);
                if (n <= 0)
                    return std::nullopt;
                pending = std::string_view(buffer.data(), static_cast<size_t>(n));
            }
        }
        sink.Finish();
        return request;
    }

    ~Impl()
    {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            while (::write(stopFd, &one, sizeof one) < 0 && errno == EINTR) { }
            thread.join();
        }
        if (listenFd >= 0)
            ::close(listenFd);
        if (stopFd >= 0)
            ::close(stopFd);
        if (!caFile.empty())
            ::unlink(caFile.c_str());
    }

    void Run()
    {
        for (;;) {
            pollfd fds[2] = { { listenFd, POLLIN, 0 }, { stopFd, POLLIN, 0 } };
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            try {
                Serve(fd);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "TlsPeer: %s\n", e.what());
            }
            ERR_clear_error();
        }
    }

    void Serve(int fd)
    {
        PeerConnection::Channel ch(fd, stopFd);
        if (options.resetDuringHandshake) {
            ch.ReadClientHello();
            ch.Abort();
            return;
        }
        ch.ssl.reset(Check(SSL_new(ctx.get()), "SSL_new"));
        Check(SSL_set_fd(ch.ssl.get(), fd), "SSL_set_fd");
        if (!ch.Handshake())
            return;
        std::optional<RecordedRequest> read = ReadRequest(ch, options);
        if (!read)
            return;
        auto request = std::make_shared<const RecordedRequest>(std::move(*read));

        PeerHandler handler;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            handler = script.empty() ? PeerHandler(AnswerDefault) : script[std::min(dispatched, script.size() - 1)];
            ++dispatched;
        }
        recorded.notify_all();

        PeerConnection connection(ch);
        try {
            handler(*request, connection);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "TlsPeer: handler threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "TlsPeer: handler threw\n");
        }
        ch.Shutdown();
    }
};

TlsPeer::TlsPeer(PeerOptions options)
    : impl_(std::make_unique<Impl>())
{
    // A client that goes away mid-reply would otherwise kill the test binary on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    Impl& impl = *impl_;
    impl.options = options;
    const CertStore& certs = Certs();

    impl.ctx.reset(Check(SSL_CTX_new(TLS_server_method()), "SSL_CTX_new"));
    SSL_CTX* ctx = impl.ctx.get();
    if (options.tls11Only) {
        // These versions sign with SHA-1 and use SHA-1 MACs, which any security level above 0 refuses.
        SSL_CTX_set_security_level(ctx, 0);
        Check(SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0"), "cipher list");
        Check(SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION), "min TLS version");
        Check(SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION), "max TLS version");
    } else {
        Check(SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION), "min TLS version");
    }
    Check(SSL_CTX_use_certificate(ctx, certs.leaves[static_cast<int>(options.cert)].get()), "server certificate");
    Check(SSL_CTX_use_PrivateKey(ctx, certs.leafKey.get()), "server key");
    Check(SSL_CTX_check_private_key(ctx), "server key check");
    if (options.tls12Suites) {
        Check(SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION), "max TLS version");
        Check(SSL_CTX_set_cipher_list(ctx, options.tls12Suites), "cipher list");
        Check(SSL_CTX_use_certificate(ctx, RsaCert().cert.get()), "RSA server certificate");
        Check(SSL_CTX_use_PrivateKey(ctx, RsaCert().key.get()), "RSA server key");
        Check(SSL_CTX_check_private_key(ctx), "RSA server key check");
    }

    impl.caFile = WriteTempFile(certs.caPem);

    impl.stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (impl.stopFd < 0 || impl.listenFd < 0)
        throw std::runtime_error("TlsPeer: socket setup failed: " + std::string(std::strerror(errno)));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(impl.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(impl.listenFd, 64) != 0
        || ::getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("TlsPeer: listening failed: " + std::string(std::strerror(errno)));
    impl.port = ntohs(address.sin_port);

    impl.thread = std::thread([&impl] { impl.Run(); });
}

TlsPeer::~TlsPeer() = default;

int TlsPeer::Port() const
{
    return impl_->port;
}

std::string TlsPeer::BaseUrl() const
{
    return "https://localhost:" + std::to_string(impl_->port);
}

std::string TlsPeer::CaFile() const
{
    return impl_->caFile;
}

void TlsPeer::Reply(std::string raw)
{
    Handle([raw = std::move(raw)](const RecordedRequest&, PeerConnection& connection) { connection.Send(raw); });
}

void TlsPeer::Handle(PeerHandler handler)
{
    std::vector<PeerHandler> handlers;
    handlers.push_back(std::move(handler));
    Script(std::move(handlers));
}

void TlsPeer::Script(std::vector<PeerHandler> handlers)
{
    std::lock_guard lock(impl_->mutex);
    impl_->script = std::move(handlers);
    impl_->dispatched = 0;
}

std::vector<RecordedRequest> TlsPeer::Requests() const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> copy;
    copy.reserve(impl_->requests.size());
    for (const auto& request : impl_->requests)
        copy.push_back(*request);
    return copy;
}

size_t TlsPeer::RequestCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void TlsPeer::ClearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

bool TlsPeer::WaitForRequests(size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

std::string TlsPeer::HttpReply(int status, std::string_view reason, std::string_view body,
    std::vector<std::pair<std::string, std::string>> extraHeaders)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

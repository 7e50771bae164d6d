// The server: the listening socket and its thread, the script each request is answered from, the record of what
// arrived.
#include "support/TlsPeer.h"

#include "support/OpenSslSupport.h"
#include "support/TlsChannel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Returns the path of a new file holding `content`. The caller owns the file and must unlink it;
// when a write fails it is removed here before the throw.
std::string WriteTempFile(const std::string& content)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/corvina-test-ca-XXXXXX.pem";
    // The 4 is the length of ".pem", which has to stay behind the X's. The call overwrites the X's
    // in `path` itself, so afterwards `path` names the real file.
    int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        throw std::runtime_error("TlsPeer: mkstemps failed: " + std::string(std::strerror(errno)));
    std::string_view left = content;
    while (!left.empty()) {
        ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as failure too, since retrying without progress could loop forever.
        // A short write is fine: the loop goes on with the rest.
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

void AnswerDefault(const RecordedRequest&, PeerConnection& connection)
{
    connection.Send(TlsPeer::HttpReply(200, "OK", "{}"));
}

// Whether a connection of `ctx` would offer any of the suites of the ':'-separated `suites`.
bool OffersAny(SSL_CTX* ctx, std::string_view suites)
{
    // The query needs a connection object because the answer depends on the protocol versions and
    // security level it takes from `ctx`. If none can be made, the result is false.
    SslPtr ssl(SSL_new(ctx));
    STACK_OF(SSL_CIPHER)* offered = ssl ? SSL_get1_supported_ciphers(ssl.get()) : nullptr;
    bool any = false;
    for (int i = 0; offered && i < sk_SSL_CIPHER_num(offered); ++i) {
        const std::string_view name = SSL_CIPHER_get_name(sk_SSL_CIPHER_value(offered, i));
        // Compares whole names. For "A:BC", `from` 0 gives end 1 and "A"; `from` 2 finds no colon,
        // so end is 4 and the piece is "BC"; `from` 5 is past the size and ends the loop.
        for (size_t from = 0; from <= suites.size() && !any;) {
            const size_t end = std::min(suites.find(':', from), suites.size());
            any = suites.substr(from, end - from) == name;
            from = end + 1;
        }
    }
    // The list belongs to the caller, the ciphers in it to the library, so only the list is freed.
    sk_SSL_CIPHER_free(offered);
    return any;
}

// The server's TLS context for `options`; throws when the local OpenSSL cannot make it, naming what failed.
SslCtxPtr NewServerContext(const PeerOptions& options)
{
    // Drops errors left in this thread's OpenSSL queue, so that what is found there after a failed
    // step comes from this setup.
    ERR_clear_error();
    SslCtxPtr owned(Check(SSL_CTX_new(TLS_server_method()), "SSL_CTX_new"));
    SSL_CTX* ctx = owned.get();
    if (options.tls11Only) {
        // These versions sign with SHA-1 and use SHA-1 MACs, which any security level above 0 refuses.
        SSL_CTX_set_security_level(ctx, 0);
        Check(SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0"), "cipher list");
        Check(SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION), "min TLS version");
        Check(SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION), "max TLS version");
    } else {
        Check(SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION), "min TLS version");
    }
    UseCertificate(ctx, options.cert);
    if (options.tls12Suites) {
        Check(SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION), "max TLS version");
        // This call fails by itself when nothing in the list can be selected, so a separate check
        // like the one for TLS 1.3 below is not made.
        Check(SSL_CTX_set_cipher_list(ctx, options.tls12Suites),
              ("the TLS 1.2 cipher list " + std::string(options.tls12Suites)).c_str());
        UseRsaCertificate(ctx);
    }
    if (options.tls13Suites) {
        // Raises the minimum of 1.2 set above. Without it a client could settle on TLS 1.2, whose
        // suites this option does not restrict.
        Check(SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION), "min TLS version");
        const std::string what = "the TLS 1.3 cipher suites " + std::string(options.tls13Suites);
        Check(SSL_CTX_set_ciphersuites(ctx, options.tls13Suites), what.c_str());
        // The library takes a suite's name even where its build or a policy leaves the suite out.
        if (!OffersAny(ctx, options.tls13Suites))
            throw std::runtime_error("TlsPeer: " + what + ": none of them is offered");
    }
    return owned;
}

}  // namespace

void PeerConnection::Send(std::string_view bytes) { channel_.Write(bytes); }

void PeerConnection::Reset() { channel_.Abort(); }

void PeerConnection::Close() { channel_.Shutdown(); }

void PeerConnection::Hangup() { channel_.Shutdown(false); }

bool PeerConnection::WaitForClientClose(std::chrono::milliseconds limit) { return channel_.WaitForClientClose(limit); }

// Everything the server thread uses. The options, context, descriptors and port are set before the
// thread starts and not changed while it runs, so they are read without the lock.
struct TlsPeer::Impl {
    PeerOptions options;
    SslCtxPtr ctx;
    std::string caFile;
    int listenFd = -1;
    // An eventfd that is written once to stop and not read here, so it stays readable for both the
    // poll in Run and the channel that Serve hands it to.
    int stopFd = -1;
    int port = 0;
    std::thread thread;

    // Guards `requests`, `script` and `dispatched`, which the server thread and the test's threads
    // share.
    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    // Shared with the handler running, so that ClearRequests cannot pull its request away and a capped body of
    // many MiB is not copied once more.
    std::vector<std::shared_ptr<const RecordedRequest>> requests;
    std::vector<PeerHandler> script;
    // Requests answered since the last Script call; it picks the next handler and is independent
    // of how many requests are still recorded.
    size_t dispatched = 0;

    // Also cleans up after a TlsPeer constructor that threw halfway, hence the check on each
    // resource. The thread is joined before the descriptors it polls are closed.
    ~Impl()
    {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            while (::write(stopFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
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
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Looked at before the listening socket, so clients still queued do not delay the
            // stop.
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            // The listening socket is non-blocking, so if the client has gone since the poll this
            // fails and the loop polls again instead of hanging.
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // An exception leaving the thread function would end the process; here a failed
            // connection is reported and the next one is served.
            try {
                Serve(fd);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "TlsPeer: %s\n", e.what());
            }
            // The error queue belongs to the thread, and stale entries could make SSL_get_error
            // misjudge the next connection.
            ERR_clear_error();
        }
    }

    void Serve(int fd)
    {
        TlsChannel ch(fd, stopFd);
        if (options.resetDuringHandshake) {
            ch.ReadClientHello();
            ch.Abort();
            return;
        }
        ch.ssl.reset(Check(SSL_new(ctx.get()), "SSL_new"));
        Check(SSL_set_fd(ch.ssl.get(), fd), "SSL_set_fd");
        if (!ch.Handshake())
            return;
        std::optional<RecordedRequest> read = ReadRequest(ch, options.maxRecordedBody, options.readBody);
        // Without a request nothing is recorded and no step of the script is used up.
        if (!read)
            return;
        auto request = std::make_shared<const RecordedRequest>(std::move(*read));

        PeerHandler handler;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            // With two handlers, `dispatched` 0, 1, 2, 3 picks 0, 1, 1, 1. The empty case must
            // come first, as size() - 1 would wrap. The handler is copied so that Script can
            // replace the list while it runs unlocked.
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

// Impl is complete before the body runs, so a throw from any step below still destroys it and
// releases what was acquired.
TlsPeer::TlsPeer(PeerOptions options) : impl_(std::make_unique<Impl>())
{
    // A client that goes away mid-reply would otherwise kill the test binary on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    Impl& impl = *impl_;
    impl.options = options;

    impl.ctx = NewServerContext(options);

    impl.caFile = WriteTempFile(TestCaPem());

    impl.stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (impl.stopFd < 0 || impl.listenFd < 0)
        throw std::runtime_error("TlsPeer: socket setup failed: " + std::string(std::strerror(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(impl.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl.listenFd, 64) != 0 ||
        ::getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("TlsPeer: listening failed: " + std::string(std::strerror(errno)));
    impl.port = ntohs(address.sin_port);

    // Started last, because Run reads the fields set above without a lock. It refers to the Impl
    // on the heap, whose destructor joins the thread.
    impl.thread = std::thread([&impl] { impl.Run(); });
}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
TlsPeer::~TlsPeer() = default;

// Builds the same context the constructor would and discards it, without opening a socket or
// writing a file.
std::string TlsPeer::Unoffered(const PeerOptions& options)
{
    try {
        NewServerContext(options);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

int TlsPeer::Port() const { return impl_->port; }

std::string TlsPeer::BaseUrl() const { return "https://localhost:" + std::to_string(impl_->port); }

std::string TlsPeer::CaFile() const { return impl_->caFile; }

void TlsPeer::Reply(std::string raw)
{
    Handle([raw = std::move(raw)](const RecordedRequest&, PeerConnection& connection) { connection.Send(raw); });
}

void TlsPeer::Handle(PeerHandler handler)
{
    // A script of one handler serves every request, since the index stops at the last entry.
    std::vector<PeerHandler> handlers;
    handlers.push_back(std::move(handler));
    Script(std::move(handlers));
}

// An empty list brings back the default answer. A request already dispatched keeps the handler it
// was given.
void TlsPeer::Script(std::vector<PeerHandler> handlers)
{
    std::lock_guard lock(impl_->mutex);
    impl_->script = std::move(handlers);
    impl_->dispatched = 0;
}

// Copies the bodies as well, under the lock, so recording the next request waits until the copy is
// done.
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

// Leaves the script's position alone: the next request gets the handler that was due anyway.
void TlsPeer::ClearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

// Counts only what has been recorded since the last ClearRequests. With `n` 0 it returns true
// without waiting.
bool TlsPeer::WaitForRequests(size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

// Content-Length is always added from the byte size of `body`, 2 for "{}", so `extraHeaders`
// should not carry one. Header names and values go out unchecked.
std::string TlsPeer::HttpReply(int status, std::string_view reason, std::string_view body,
                               const std::vector<std::pair<std::string, std::string>>& extraHeaders)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

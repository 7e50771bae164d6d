// The peer's TLS channel over one accepted socket.
#include "support/TlsChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace std::chrono_literals;

namespace {

// How long a closing connection keeps reading a request body it never read, so that the close is a FIN, not a RST.
constexpr auto kLingerLimit = 2s;

}  // namespace

// The TLS object goes first, while its socket is still open. It does not own the descriptor, so
// closing is left to this class; Shutdown and Abort set `fd` to -1 so that it is not closed twice.
TlsChannel::~TlsChannel()
{
    ssl.reset();
    if (fd >= 0)
        ::close(fd);
}

// Waits for the socket and the stop signal together, and a stop wins if both are ready. Error and
// hang-up events also count as ready, so the caller's next socket call finds out what happened.
TlsChannel::Ready TlsChannel::WaitFor(short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounding up keeps a remainder of 0.3 ms from becoming a zero time-out and a busy loop.
        // Waits over a minute run in slices: 90 s polls for 60 s, then for the rest. A deadline
        // already past still gets one poll without waiting.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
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

// `result` must come from the SSL call made just before on this thread, since SSL_get_error also
// looks at the error queue.
bool TlsChannel::Retry(int result, Clock::time_point deadline)
{
    int error = SSL_get_error(ssl.get(), result);
    short events = 0;
    if (error == SSL_ERROR_WANT_READ)
        events = POLLIN;
    else if (error == SSL_ERROR_WANT_WRITE)
        events = POLLOUT;
    // An entry left in the queue would make the next SSL_get_error report a failure that is not
    // its own.
    ERR_clear_error();
    if (events == 0) {
        // A close_notify from the client ends only its sending side, so it does not count as
        // broken.
        broken = error != SSL_ERROR_ZERO_RETURN;
        return false;
    }
    return WaitFor(events, deadline) == Ready::Yes;
}

bool TlsChannel::Handshake()
{
    // One deadline covers the whole handshake, so a client sending a byte at a time cannot stretch
    // it.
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

// Does its own error handling instead of calling Retry, because callers need a closed connection
// (0) told apart from a time-out or stop (-1).
long TlsChannel::Read(char* buffer, size_t capacity, Clock::time_point deadline)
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
        // A TLS read can need the socket writable. Giving up here leaves `broken` unset, so a
        // reply can still be sent after a time-out.
        if (WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline) != Ready::Yes)
            return -1;
    }
}

bool TlsChannel::Write(std::string_view bytes)
{
    if (broken || closed || reset)
        return false;
    auto deadline = Clock::now() + kIdleLimit;
    while (!bytes.empty()) {
        size_t n = 0;
        // After a wait the same pointer and length are passed again, as OpenSSL requires for a
        // retried write; the view advances only on success.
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

void TlsChannel::Shutdown(bool notify)
{
    if (closed || reset)
        return;
    // Set before any work, so a second call, or an Abort after this one, does nothing.
    closed = true;
    if (ssl && !broken && notify) {
        auto deadline = Clock::now() + 1s;
        for (;;) {
            int r = SSL_shutdown(ssl.get());
            // A result of 0 means our close_notify is sent but the client's has not arrived. That
            // is enough, so the loop repeats only when the call itself could not finish.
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
        // Without unread input the deadline is already due, so this takes only what has arrived.
        // Otherwise it waits up to kLingerLimit for more.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLIN, deadline) == Ready::Yes)
            continue;
        break;
    }
    ::close(fd);
    fd = -1;
}

void TlsChannel::Abort()
{
    if (closed || reset)
        return;
    reset = true;
    broken = true;
    // Linger on with zero seconds makes close drop unsent data and send RST.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
    fd = -1;
}

void TlsChannel::ReadClientHello()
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
        // The header's last two bytes hold the record length, high byte first: 0x02 0x00 is 512,
        // so `want` becomes 517. The cap keeps a large claimed length inside `record`.
        if (have == 5 && want == 5)
            want = std::min(sizeof record, 5 + (size_t{record[3]} << 8 | record[4]));
    }
}

bool TlsChannel::WaitForClientClose(std::chrono::milliseconds limit)
{
    if (closed || reset || stopped)
        return false;
    if (broken)
        return true;
    // Fixed once, so data that keeps arriving does not extend the wait.
    auto deadline = Clock::now() + limit;
    char discard[16384];
    for (;;) {
        long n = Read(discard, sizeof discard, deadline);
        if (n == 0)
            return !stopped;
        if (n < 0)
            return false;
    }
}

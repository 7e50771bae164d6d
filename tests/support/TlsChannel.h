// One accepted connection of the peer as a TLS channel: handshake, reads and writes under deadlines, close_notify and
// FIN, reset, all given up when the peer stops.
#pragma once

#include "support/OpenSslSupport.h"

#include <chrono>
#include <cstddef>
#include <string_view>

// A client that sends nothing (or stops reading) for this long is dropped, so it cannot block later connections.
inline constexpr std::chrono::seconds kIdleLimit{10};

struct TlsChannel {
    using Clock = std::chrono::steady_clock;

    int fd = -1;
    int stopFd = -1;  // readable once the peer is shutting down
    SslPtr ssl;
    bool broken = false;   // TLS state unusable: no more reads, writes or close_notify
    bool stopped = false;  // the peer is shutting down
    bool reset = false;
    bool closed = false;
    bool unreadInput = false;  // a request body was left unread

    TlsChannel(int socket, int stop) : fd(socket), stopFd(stop) {}
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;
    ~TlsChannel();

    enum class Ready { Yes, TimedOut, Stopped };
    Ready WaitFor(short events, Clock::time_point deadline);

    bool Handshake();
    // > 0: bytes read; 0: the client closed or the connection failed; -1: time-out or shutdown.
    long Read(char* buffer, size_t capacity, Clock::time_point deadline);
    bool Write(std::string_view bytes);
    // close_notify (unless `notify` is false) and FIN, then the socket is closed.
    void Shutdown(bool notify = true);
    // Abortive close: the client sees RST.
    void Abort();
    // True when the client closed or reset the connection before `limit`; false on time-out or peer shutdown.
    bool WaitForClientClose(std::chrono::milliseconds limit);
    // Reads the first TLS record (the ClientHello) from the raw socket.
    void ReadClientHello();

private:
    // After a failed call, waits for the readiness OpenSSL asked for; false when that will not come.
    bool Retry(int result, Clock::time_point deadline);
};

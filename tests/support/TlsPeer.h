// A real HTTPS server on 127.0.0.1 for tests and benchmarks, and the script it answers from: one request per
// connection, connections served one at a time in arrival order on one server thread, each request recorded before
// it is answered. Nothing is read from disk.
#pragma once

#include "support/RequestReader.h"
#include "support/TestCertificates.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TlsChannel;

// Handed to a handler to answer one request. All writes go over TLS.
class PeerConnection {
public:
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    void Send(std::string_view bytes);  // ignores failures (the client may be gone)
    void Reset();                       // abortive close: the client sees RST
    void Close();                       // close_notify + FIN; done after the handler returns unless Reset was called
    // FIN without close_notify: the client cannot tell the end of a reply that runs to the close from a cut.
    void Hangup();
    // True when the client closed or reset the connection before `limit`; false on time-out or peer shutdown.
    // Anything the client sends meanwhile is discarded.
    bool WaitForClientClose(std::chrono::milliseconds limit);

private:
    friend class TlsPeer;
    explicit PeerConnection(TlsChannel& channel) : channel_(channel) {}
    TlsChannel& channel_;
};

using PeerHandler = std::function<void(const RecordedRequest&, PeerConnection&)>;

struct PeerOptions {
    PeerCert cert = PeerCert::Good;
    bool tls11Only = false;  // the server speaks only TLS 1.0/1.1
    // Set: the server speaks only TLS 1.2 with these suites (an OpenSSL cipher list), from an RSA as well as an
    // ECDSA certificate, so that suites of either kind can be chosen.
    const char* tls12Suites = nullptr;
    // Set: the server speaks only TLS 1.3 with these suites (an OpenSSL ciphersuites list).
    const char* tls13Suites = nullptr;
    bool resetDuringHandshake = false;  // read the ClientHello, then RST
    std::uint64_t maxRecordedBody = 64ull << 20;
    // false: the body is never read and the handler is called right after the headers. When true, a request with
    // "Expect: 100-continue" gets an interim "100 Continue" before its body is read.
    bool readBody = true;
};

class TlsPeer {
public:
    explicit TlsPeer(PeerOptions options = {});
    ~TlsPeer();  // stops the server thread promptly even if a handler is stalled; removes the CA file
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    // Why the local OpenSSL cannot serve with `options`, empty when it can. A machine's TLS policy may take whole
    // families of suites out of the library (finite-field DHE, say); a test of such a server skips with this reason.
    static std::string Unoffered(const PeerOptions& options);

    int Port() const;
    std::string BaseUrl() const;  // "https://localhost:<port>"
    // PEM file of the trusted test CA (see TestCaPem).
    std::string CaFile() const;

    // Each replaces how requests are answered from the next request on. The default answers 200 with body "{}".
    void Reply(std::string raw);       // every request answered with these raw bytes, then close
    void Handle(PeerHandler handler);  // every request goes to this handler
    // The i-th request from now on goes to handlers[i]; those past the end go to the last one.
    void Script(std::vector<PeerHandler> handlers);

    std::vector<RecordedRequest> Requests() const;  // a copy of everything recorded so far, in arrival order
    size_t RequestCount() const;
    void ClearRequests();
    // Waits until RequestCount() >= n; false on time-out. A request is recorded before its handler runs.
    bool WaitForRequests(size_t n, std::chrono::milliseconds limit) const;

    // "HTTP/1.1 <status> <reason>\r\n" + extra headers + "Content-Length: <n>\r\n\r\n" + body
    static std::string HttpReply(int status, std::string_view reason, std::string_view body,
                                 const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where exchanges go and how they may run: the endpoint value and the monitor of a running exchange.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct WireCapture;

// Watches exchanges while they run, and may stop them. The window uses it to keep repainting and show progress.
class ExchangeMonitor {
public:
    virtual ~ExchangeMonitor() = default;
    // Runs `exchange`, which blocks until the exchange has ended, and returns once it has. May throw
    // ExchangeError::Abandoned() when the exchange was stopped because the program is ending, or
    // ExchangeError::Cancelled() when the user stopped it.
    virtual void Run(const std::function<void()>& exchange) = 0;
    // Called while the exchange runs, from the thread that runs it: bytes of the request body sent so far, the body's
    // size (0 for a GET), and whether a request of the exchange, header and body, has been sent in full: the current
    // hop's, or that of a hop before it, which redirected it.
    // Returning false stops the exchange.
    virtual bool Progress(std::int64_t sent, std::int64_t total, bool requestSent) = 0;
};

// The server every request goes to, which roots it must chain to, and how long an exchange may wait.
// Production uses ApiBaseUrl and the system's roots; tests point it at their own TLS peer and CA.
struct Endpoint {
    std::string baseUrl;
    std::string caFile;  // extra trusted roots as a PEM file; empty for none
    std::string caPath;  // OpenSSL hashed directory of trusted roots; empty for none
    long connectTimeoutSeconds = 20;
    long stallTimeoutSeconds = 30;             // no byte moved in either direction for this long
    long replyTimeoutSeconds = 120;            // from the last request byte sent to the last reply byte
    std::shared_ptr<ExchangeMonitor> monitor;  // none: exchanges simply block the caller
    // Set: the exchanges write down what crossed the wire into its record (see WireCapture); one exchange per capture.
    std::shared_ptr<WireCapture> capture;
    // Against which a token's announced lifetime runs out; tests move it on instead of waiting.
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    // Against which the monitor times a running exchange (when its progress shows, the seconds it counts); steady,
    // so that a clock set while an exchange runs changes neither. Tests move it on instead of waiting.
    std::function<std::chrono::steady_clock::time_point()> exchangeClock = [] {
        return std::chrono::steady_clock::now();
    };

    static Endpoint Production();
};

// Scheme and host of the open-API server, fixed when the tool is built.
extern const char* const ApiBaseUrl;

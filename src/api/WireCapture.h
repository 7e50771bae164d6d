// What the transport writes down of an exchange while it runs, and the mask that keeps the secrets out of it.
#pragma once

#include "api/ExchangeRecord.h"

#include <QStringList>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every occurrence of a few secrets, as typed (UTF-8) and percent-encoded as a request URL holds them, replaced by
// "***". Bytes that arrive in pieces go through a Stream: it writes out at once every byte that cannot belong to a
// secret and holds back only the few at the end of a piece that could still begin one, until the next piece or the
// end says which they are, so that no secret is ever written out whole or in part.
class SecretMask {
public:
    SecretMask() = default;
    explicit SecretMask(const QStringList& secrets);
    SecretMask(const SecretMask&) = delete;
    SecretMask& operator=(const SecretMask&) = delete;
    ~SecretMask();

    bool Empty() const { return secrets_.empty(); }
    std::string Masked(std::string_view bytes) const;

    class Stream {
    public:
        explicit Stream(const SecretMask& mask) : mask_(&mask) {}
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        ~Stream();
        // Appends the masked bytes to `out`; the end of the bytes may be held back for the next call.
        void Feed(std::string_view bytes, std::string& out);
        // Appends what was held back.
        void End(std::string& out);

    private:
        const SecretMask* mask_;
        std::string held_;
    };

private:
    // Masks `bytes` into `out` and returns how many bytes at their end were left for more to come (none at the end).
    size_t Mask(std::string_view bytes, bool more, std::string& out) const;

    std::vector<std::string> secrets_;  // longest first, none empty
};

// Handed to the transport through Endpoint::capture: it fills `record`'s hops (request and reply header blocks as they
// crossed the wire, masked), a JSON POST's body or an upload's framing and file size, sizes, timings, TLS, server
// address, and the outcome with the failure's kind, message and body. The caller fills the rest: caption, request,
// log entry.
struct WireCapture {
    explicit WireCapture(const QStringList& secrets,
                         std::shared_ptr<ExchangeRecord> into = std::make_shared<ExchangeRecord>())
        : mask(secrets), record(std::move(into))
    {
    }

    SecretMask mask;
    std::shared_ptr<ExchangeRecord> record;
    std::chrono::steady_clock::time_point started;  // set by the transport as the exchange begins
};

// The exchange's figures from those of its hops: the timings of the last one counted from the exchange's start, with
// the time of the hops before it as `redirect` (as libcurl counts them when it follows redirects itself); the bytes
// of all; the connection of the last one that made one.
void SumUpHops(ExchangeRecord& record);

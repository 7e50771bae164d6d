// What a libcurl callback throws comes back out of the exchange, on the caller's side, instead of unwinding through
// libcurl.
#include "api/Transport.h"
#include "support/PeerEndpoint.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// Checks that an exception thrown inside a progress or body callback reaches the caller of the
// exchange with its type and text intact, and that a later exchange with the same peer still
// succeeds. One helper throws from Progress, the other from Read, so the receiving and the sending
// side are both covered.
class ThrowingMonitor final : public ExchangeMonitor {
public:
    void Run(const std::function<void()>& exchange) override { exchange(); }
    bool Progress(std::int64_t, std::int64_t, bool) override { throw std::runtime_error("the monitor failed"); }
};

class ThrowingBody final : public RequestBody {
public:
    // The announced length is not zero, so there are bytes to fetch and Read gets called.
    std::int64_t Size() const override { return 10; }
    void Rewind() override {}
    size_t Read(char*, size_t) override { throw std::bad_alloc(); }
};

TEST(CallbackFailure, IsRethrownByTheExchangeAndTheNextOneWorks)
{
    TlsPeer peer;
    peer.Reply(Ok("{}"));
    const std::string url = peer.BaseUrl() + "/x";

    Endpoint watched = PeerEndpoint(peer);
    watched.monitor = std::make_shared<ThrowingMonitor>();
    try {
        HttpGetText(watched, QString::fromStdString(url), QString());
        ADD_FAILURE() << "the exchange ended without the monitor's failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the monitor failed");
    }

    ThrowingBody body;
    EXPECT_THROW(SendRequest(PeerEndpoint(peer), QString::fromStdString(url), QStringLiteral("text/plain"), &body),
                 std::bad_alloc);

    // A fresh endpoint without the throwing monitor shows that neither failure left anything
    // behind that spoils the next request.
    EXPECT_EQ(HttpGetText(PeerEndpoint(peer), QString::fromStdString(url), QString()), "{}");
}

}  // namespace

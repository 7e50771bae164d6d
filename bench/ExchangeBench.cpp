// Whole exchanges over loopback TLS 1.3, each on a new connection: Corvina's transport against the plainest libcurl
// loop, both talking to the same local TLS peer, in interleaved pairs.
#include "BenchSupport.h"
#include "MinimalCurl.h"

#include "api/Endpoint.h"
#include "api/Transport.h"
#include "api/WireCapture.h"
#include "support/TlsPeer.h"

#include <curl/curl.h>

#include <QString>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A figure times at most 40 pairs, and at least 20 however slow the machine is. At the full count
// that is 40 pairs of 2 samples of 10, or 800 timed exchanges.
constexpr int kPairs = 40;
constexpr int kMinimumPairs = 20;
constexpr int kExchangesPerSample = 10;

// Seconds per exchange over one sample of kExchangesPerSample exchanges.
double Sample(const std::function<void()>& exchange)
{
    const auto start = Clock::now();
    for (int i = 0; i < kExchangesPerSample; ++i)
        exchange();
    // The mean over the sample evens out the jitter of single exchanges: 25 ms for ten is reported
    // as 2.5 ms.
    return Seconds(Clock::now() - start) / kExchangesPerSample;
}

// Only `goal` decides whether the row is met, while `goalText` is merely printed, so the two must
// be changed together.
void Figure(TlsPeer& peer, const std::string& figure, const std::function<void()>& ours,
            const std::function<void()>& reference, double goal, const std::string& goalText)
{
    // Three untimed rounds keep first-use costs on either side out of the samples.
    for (int i = 0; i < 3; ++i) {
        ours();
        reference();
    }
    std::vector<double> ratios, oursTimes, referenceTimes;
    const int pairs = Bounded(kPairs, kMinimumPairs, 60s, [&](int) {
        // The two samples run back to back, so a slow drift in machine load touches both and
        // largely cancels in their ratio.
        const double a = Sample(ours);
        const double b = Sample(reference);
        oursTimes.push_back(a);
        referenceTimes.push_back(b);
        // The verdict rests on the median of these per-pair ratios, not on the quotient of the two
        // medians printed beside it, so those columns need not divide to exactly the ratio shown.
        ratios.push_back(a / b);
        // Called after both samples are taken, so its cost falls in neither time.
        peer.ClearRequests();
    });
    PrintRow(figure, FormatSeconds(SpreadOf(oursTimes).median), FormatSeconds(SpreadOf(referenceTimes).median),
             FormatSpread(SpreadOf(ratios)) + " (" + std::to_string(pairs) + " pairs)", goalText,
             SpreadOf(ratios).median <= goal);
}

// Stops the whole benchmark with status 1, since the time of a failed exchange would mean nothing.
// `std::exit` does not unwind the stack, so the locals of `main`, the peer among them, are not
// destroyed.
void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "exchange bench: %s failed\n", what);
        std::exit(1);
    }
}

}  // namespace

int main()
{
    // Global set-up comes before the peer and the first transfer, so that no exchange has to do it
    // implicitly.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    TlsPeer peer;
    // The size of a typical reply: an error code, a message and a few fields.
    const std::string replyBody =
        R"({"errcode":0,"errmsg":"ok","chatid":"chat1f0a9c3e8b2d47a6b5c0e9d8f7a6b5c4","conversationTag":2})";
    peer.Reply(TlsPeer::HttpReply(200, "OK", replyBody));

    // Both endpoints reach the local peer and accept its CA. `production` keeps the other settings
    // of `Endpoint::Production()`, its `caPath` included, and that is the difference the second
    // figure measures.
    Endpoint testCa;
    testCa.baseUrl = peer.BaseUrl();
    testCa.caFile = peer.CaFile();
    Endpoint production = Endpoint::Production();
    production.baseUrl = peer.BaseUrl();
    production.caFile = peer.CaFile();

    const std::string url = peer.BaseUrl() + "/chat/create?access_token=4f6af18647e7c67850d65811b6f23d06";
    const QString qurl = QString::fromStdString(url);
    const std::string json =
        R"({"name":"\u7814\u53D1\u90E8","owner":"manager7919","useridlist":["manager7919","user2","user3"],)"
        R"("showHistoryType":1,"searchable":0,"validationType":0,"mentionAllAuthority":0,"chatBannedType":0})";
    const std::string caFile = peer.CaFile();

    // Each client must work once before anything is timed. The replies of `HttpPostJson` and
    // `HttpGetText` are compared in full here because the timed lambdas discard them.
    Require(MinimalExchange(url.c_str(), caFile.c_str(), json.c_str()) == 200, "the minimal POST");
    const std::string tls = MinimalTlsVersion(url.c_str(), caFile.c_str());
    Require(HttpPostJson(testCa, qurl, json).toStdString() == replyBody, "HttpPostJson");
    Require(HttpGetText(production, qurl, QString()).toStdString() == replyBody, "HttpGetText, production trust");

    Figure(
        peer, "one JSON POST exchange, new connection, " + tls + ", loopback: `HttpPostJson` vs minimal libcurl loop",
        [&] { HttpPostJson(testCa, qurl, json); },
        [&] { Require(MinimalExchange(url.c_str(), caFile.c_str(), json.c_str()) == 200, "POST"); }, 1.05, "<= 1.05");
    // The null body makes the reference send a GET. It trusts the test CA alone, so the ratio
    // includes what the additional CA directory costs.
    Figure(
        peer,
        "one GET exchange with the production trust setting (CAPATH " + production.caPath +
            " + test CA): `HttpGetText` vs minimal loop with only the test CA",
        [&] { HttpGetText(production, qurl, QString()); },
        [&] { Require(MinimalExchange(url.c_str(), caFile.c_str(), nullptr) == 200, "GET"); }, 1.2, "<= 1.2");
    Figure(
        peer, "one GET exchange, new connection, " + tls + ", loopback: `HttpGetText` vs minimal libcurl loop",
        [&] { HttpGetText(testCa, qurl, QString()); },
        [&] { Require(MinimalExchange(url.c_str(), caFile.c_str(), nullptr) == 200, "GET"); }, 1.05, "<= 1.05");
    // The record the window keeps of each exchange: both header blocks masked as they stream past, the timings and
    // the connection, against the same exchange without it.
    const QString token = QStringLiteral("4f6af18647e7c67850d65811b6f23d06");
    const QString appSecret = QStringLiteral("s3cr3t0f0ne4pp");
    Figure(
        peer, "one JSON POST exchange written down in its record vs the same without: `HttpPostJson`",
        [&] {
            // A copy with a new capture for each exchange leaves `testCa` without one, as the
            // reference side needs. Making the copy and the capture is part of the measured cost.
            Endpoint recorded = testCa;
            recorded.capture = std::make_shared<WireCapture>(QStringList{token, appSecret});
            HttpPostJson(recorded, qurl, json);
        },
        [&] { HttpPostJson(testCa, qurl, json); }, 1.05, "<= 1.05");
    return 0;
}

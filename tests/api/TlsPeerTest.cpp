// The local TLS peer itself, driven by plain libcurl: what it records, how it answers and fails, its certificates.
#include "support/TlsPeer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>

using namespace std::chrono_literals;

namespace {

// Result of one transfer. The defaults read as success, so verifyResult 0 (the value of X509_V_OK)
// means something only beside code. A status of 0 means no response code arrived.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    long verifyResult = 0;
};

// libcurl calls this as often as it has body data, so it appends. Returning anything but the full
// byte count would make libcurl abort the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// Takes the CA path and URL instead of a peer, so a transfer can go on while the peer is being
// destroyed, as the last test needs. configure runs after the defaults and can override them: a
// test that sets 500 ms replaces the 10000 ms timeout.
Fetched FetchTrusting(const std::string& ca, const std::string& url, const std::function<void(CURL*)>& configure)
{
    CURL* curl = curl_easy_init();
    Fetched out;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // "localhost" can resolve to ::1 as well as 127.0.0.1. This keeps it on IPv4, the family the
    // address cases use.
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    // One test runs a transfer on a second thread, where libcurl's signal-based timeouts must not
    // be used.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    if (configure)
        configure(curl);
    out.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    // Must be read before the cleanup frees the handle. It tells apart certificate failures that
    // share one CURLcode, such as an expired certificate and an unknown issuer.
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &out.verifyResult);
    curl_easy_cleanup(curl);
    return out;
}

Fetched Fetch(const TlsPeer& peer, const std::string& url, const std::function<void(CURL*)>& configure = {})
{
    return FetchTrusting(peer.CaFile(), url, configure);
}

// Gives 64 lower-case digits, high nibble first: the byte 0xAF becomes "af". The tests compare
// this with the hash the peer recorded, so both must use the same case.
std::string Sha256Hex(const std::string& data)
{
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    std::string hex;
    for (unsigned char b : md) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 0xf];
    }
    return hex;
}

// Hands the body out in uneven pieces, so a chunked upload carries chunks of many sizes.
struct UnevenReader {
    // Only a reference, so the payload must outlive the reader. A reader serves one upload, since
    // offset is not rewound.
    const std::string& data;
    size_t offset = 0;
    size_t calls = 0;

    static size_t Read(char* buffer, size_t size, size_t count, void* self)
    {
        auto& r = *static_cast<UnevenReader*>(self);
        // The smallest of the buffer room, the bytes left and a varying size: 1, 7920, 15839, then
        // 3758 as calls goes from 0 to 3. The leading 1 matters because returning 0 tells libcurl
        // the upload is over, which may happen only once the data is used up.
        size_t piece = std::min({size * count, r.data.size() - r.offset, 1 + (r.calls++ * 7919) % 20000});
        std::copy_n(r.data.data() + r.offset, piece, buffer);
        r.offset += piece;
        return piece;
    }
};

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
// the low eight bits of each number.
std::string RandomBytes(size_t n)
{
    std::mt19937 gen(12345);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen());
    return out;
}

}  // namespace

TEST(TlsPeerTest, GetIsRecordedAsSentAndReplyArrives)
{
    TlsPeer peer;
    peer.Reply(TlsPeer::HttpReply(200, "OK", R"({"errcode":0})", {{"Content-Type", "application/json"}}));
    const std::string target = "/gettoken?appkey=k%20y&appsecret=s";

    // The odd padding is deliberate input: the peer must keep it in raw but trim it in the parsed
    // value. The list has to stay alive until the transfer ends, so it is freed only after Fetch
    // returns.
    curl_slist* headers = curl_slist_append(nullptr, "X-Trace:   padded value \t");
    headers = curl_slist_append(headers, "x-trace: second");
    Fetched got =
        Fetch(peer, peer.BaseUrl() + target, [&](CURL* c) { curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers); });
    curl_slist_free_all(headers);

    ASSERT_EQ(got.code, CURLE_OK) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, R"({"errcode":0})");

    std::vector<RecordedRequest> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    const std::string host = "localhost:" + std::to_string(peer.Port());
    // Compares the whole request byte for byte, so the order of the headers and their original
    // spelling count too.
    EXPECT_EQ(r.raw, "GET " + target + " HTTP/1.1\r\nHost: " + host +
                         "\r\nAccept: */*\r\nX-Trace:   padded value \t\r\nx-trace: second\r\n\r\n");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, target);
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.headers,
              (Headers{{"Host", host}, {"Accept", "*/*"}, {"X-Trace", "padded value"}, {"x-trace", "second"}}));
    // Lookup ignores case, and of two fields with the same name Header gives the first while
    // HeaderCount counts both.
    EXPECT_EQ(r.Header("X-TRACE"), "padded value");
    EXPECT_EQ(r.HeaderCount("X-Trace"), 2u);
    EXPECT_EQ(r.Header("Content-Length"), std::nullopt);
    EXPECT_EQ(r.bodyLength, 0u);
    EXPECT_EQ(r.bodySha256Hex, Sha256Hex(""));
}

TEST(TlsPeerTest, PostBodiesAreDecodedHashedAndCapped)
{
    // The size lies between the two caps, 1000 and 67108864, so each framing runs once cut short
    // and once whole.
    const std::string payload = RandomBytes(300000);
    struct Case {
        bool chunked;
        std::uint64_t cap;
    };
    for (Case c : {Case{true, 64ull << 20}, Case{true, 1000}, Case{false, 64ull << 20}, Case{false, 1000}}) {
        SCOPED_TRACE(testing::Message() << "chunked=" << c.chunked << " cap=" << c.cap);
        TlsPeer peer(PeerOptions{.maxRecordedBody = c.cap});
        UnevenReader reader{payload};
        Fetched got = Fetch(peer, peer.BaseUrl() + "/upload", [&](CURL* curl) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, UnevenReader::Read);
            curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
            // With no size set, libcurl sends an HTTP/1.1 POST from a read callback as chunks.
            // Setting it gives a Content-Length instead.
            if (!c.chunked)
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(payload.size()));
        });
        ASSERT_EQ(got.code, CURLE_OK) << curl_easy_strerror(got.code);
        EXPECT_EQ(got.body, "{}");

        std::vector<RecordedRequest> requests = peer.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& r = requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.HeaderCount("Transfer-Encoding"), c.chunked ? 1u : 0u);
        // Length and hash cover the full 300000 decoded bytes even when the cap lets only the
        // first 1000 be stored.
        EXPECT_EQ(r.bodyLength, payload.size());
        EXPECT_EQ(r.bodySha256Hex, Sha256Hex(payload));
        EXPECT_TRUE(r.body == payload.substr(0, c.cap)) << "body of " << r.body.size() << " bytes differs";

        // The first blank line ends the headers, even if the random payload holds the same four
        // bytes further on.
        const size_t head = r.raw.find("\r\n\r\n") + 4;
        const size_t rawBody = r.raw.size() - head;
        // A cap below the payload size cuts the raw body to exactly that many bytes in both
        // framings. Uncut, a chunked body is longer than the payload because of its size lines,
        // and a plain one equals it.
        if (c.cap < payload.size())
            EXPECT_EQ(rawBody, c.cap);
        else if (c.chunked)
            EXPECT_TRUE(rawBody > payload.size() && r.raw.ends_with("\r\n0\r\n\r\n")) << rawBody;
        else
            EXPECT_TRUE(r.raw.compare(head, std::string::npos, payload) == 0);
    }
}

TEST(TlsPeerTest, HandshakeOutcomes)
{
    constexpr long kAny = -1;
    struct Case {
        const char* name;
        PeerOptions options;
        const char* host;
        bool clientAllowsTls11;
        CURLcode code;
        long verifyResult;
    };
    const Case cases[] = {
        {"good", {}, "localhost", false, CURLE_OK, X509_V_OK},
        {"good by address", {}, "127.0.0.1", false, CURLE_OK, X509_V_OK},
        {"wrong host", {.cert = PeerCert::WrongHost}, "localhost", false, CURLE_PEER_FAILED_VERIFICATION, kAny},
        {"expired",
         {.cert = PeerCert::Expired},
         "localhost",
         false,
         CURLE_PEER_FAILED_VERIFICATION,
         X509_V_ERR_CERT_HAS_EXPIRED},
        {"not yet valid",
         {.cert = PeerCert::NotYetValid},
         "localhost",
         false,
         CURLE_PEER_FAILED_VERIFICATION,
         X509_V_ERR_CERT_NOT_YET_VALID},
        {"self-signed",
         {.cert = PeerCert::SelfSigned},
         "localhost",
         false,
         CURLE_PEER_FAILED_VERIFICATION,
         X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"unknown CA",
         {.cert = PeerCert::UnknownCa},
         "localhost",
         false,
         CURLE_PEER_FAILED_VERIFICATION,
         X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"TLS 1.1 server, TLS 1.2 client", {.tls11Only = true}, "localhost", false, CURLE_SSL_CONNECT_ERROR, kAny},
        {"TLS 1.1 server, TLS 1.1 client", {.tls11Only = true}, "localhost", true, CURLE_OK, X509_V_OK},
        {"reset in handshake", {.resetDuringHandshake = true}, "localhost", false, CURLE_SSL_CONNECT_ERROR, kAny},
        // Shapes that libcurl on its own accepts: its host check falls back to the CN, its default suites are wide.
        {"CN only", {.cert = PeerCert::CommonNameOnly}, "localhost", false, CURLE_OK, X509_V_OK},
        {"static RSA, CBC, SHA-1", {.tls12Suites = "AES128-SHA"}, "localhost", false, CURLE_OK, X509_V_OK},
        {"ECDHE, CBC, SHA-1", {.tls12Suites = "ECDHE-RSA-AES128-SHA"}, "localhost", false, CURLE_OK, X509_V_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const std::string reason = TlsPeer::Unoffered(c.options); !reason.empty()) {
            std::printf("The row \"%s\" is left out: this machine's OpenSSL cannot serve it: %s\n", c.name,
                        reason.c_str());
            continue;
        }
        TlsPeer peer(c.options);
        Fetched got =
            Fetch(peer, "https://" + std::string(c.host) + ":" + std::to_string(peer.Port()) + "/", [&](CURL* curl) {
                if (c.clientAllowsTls11) {
                    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                                     static_cast<long>(CURL_SSLVERSION_TLSv1_1) | CURL_SSLVERSION_MAX_TLSv1_1);
                    curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
                } else {
                    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
                }
            });
        EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
        if (c.verifyResult != kAny) {
            EXPECT_EQ(got.verifyResult, c.verifyResult);
        }
        EXPECT_EQ(peer.RequestCount(), c.code == CURLE_OK ? 1u : 0u);
    }
}

TEST(TlsPeerTest, ScriptedHandlersRunInOrderAndResetIsSeen)
{
    TlsPeer peer;
    EXPECT_EQ(Fetch(peer, peer.BaseUrl() + "/default").body, "{}");
    peer.ClearRequests();
    EXPECT_EQ(peer.RequestCount(), 0u);

    // The body is captured by copy because the handler runs long after this lambda's argument is
    // gone.
    auto reply = [](const std::string& body) {
        return [body](const RecordedRequest&, PeerConnection& c) { c.Send(TlsPeer::HttpReply(200, "OK", body)); };
    };
    // Each request takes the next handler, and the last one stays in force: /3 and /4 both get
    // "rest".
    peer.Script({reply("first"), [](const RecordedRequest&, PeerConnection& c) { c.Reset(); }, reply("rest")});

    EXPECT_EQ(Fetch(peer, peer.BaseUrl() + "/1").body, "first");
    Fetched reset = Fetch(peer, peer.BaseUrl() + "/2");
    EXPECT_EQ(reset.code, CURLE_RECV_ERROR) << curl_easy_strerror(reset.code);
    EXPECT_EQ(Fetch(peer, peer.BaseUrl() + "/3").body, "rest");
    EXPECT_EQ(Fetch(peer, peer.BaseUrl() + "/4").body, "rest");

    std::vector<RecordedRequest> requests = peer.Requests();
    // The request that was reset is recorded as well, while "/default" was cleared earlier, so
    // four remain, numbered from 1.
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].target, std::string("/").append(std::to_string(i + 1)));
}

TEST(TlsPeerTest, EarlyReplyToUnreadBodyReachesClient)
{
    TlsPeer peer(PeerOptions{.readBody = false});
    peer.Reply(TlsPeer::HttpReply(413, "Payload Too Large", "too big"));
    const std::string payload = RandomBytes(8 << 20);
    UnevenReader reader{payload};
    // An empty Expect header stops libcurl from waiting for a 100 reply, so it starts on the 8 MiB
    // body at once and is still sending when the 413 comes.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    Fetched got = Fetch(peer, peer.BaseUrl() + "/upload", [&](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, UnevenReader::Read);
        curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(payload.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    });
    curl_slist_free_all(headers);

    ASSERT_EQ(got.code, CURLE_OK) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, 413);
    EXPECT_EQ(got.body, "too big");
    std::vector<RecordedRequest> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(payload.size()));
    // The record stops at the blank line after the headers: the announced length is there, but no
    // body byte.
    EXPECT_TRUE(requests[0].raw.ends_with("\r\n\r\n"));
    EXPECT_EQ(requests[0].body, "");
}

TEST(TlsPeerTest, StalledHandlerIsReleasedByClientTimeoutAndByShutdown)
{
    {
        // Declared before the peer so that it is destroyed after it, since the handler holds a
        // reference. It can be set only once, so only one request may reach this handler.
        std::promise<bool> released;
        TlsPeer peer;
        peer.Handle([&](const RecordedRequest&, PeerConnection& c) { released.set_value(c.WaitForClientClose(10s)); });
        Fetched got =
            Fetch(peer, peer.BaseUrl() + "/", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 500L); });
        EXPECT_EQ(got.code, CURLE_OPERATION_TIMEDOUT);
        std::future<bool> result = released.get_future();
        ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
        EXPECT_TRUE(result.get());
    }

    std::promise<bool> released;
    auto peer = std::make_unique<TlsPeer>();
    // Copied now, because the path is still needed after the peer is gone.
    const std::string caFile = peer->CaFile();
    peer->Handle([&](const RecordedRequest&, PeerConnection& c) { released.set_value(c.WaitForClientClose(60s)); });
    // The URL is taken by value before the peer goes away. caFile may be a reference because it is
    // declared before client, whose destructor waits for the thread.
    std::future<Fetched> client = std::async(std::launch::async, [&caFile, url = peer->BaseUrl()] {
        return FetchTrusting(caFile, url, [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L); });
    });
    // Without this wait the peer could be gone before the handler ever ran, and released would
    // never be set, leaving the get below blocked.
    ASSERT_TRUE(peer->WaitForRequests(1, 5s));

    auto start = std::chrono::steady_clock::now();
    peer.reset();
    // The client would wait 30 s and the handler 60 s, so finishing within 2 s shows that the
    // shutdown itself ended the stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(std::filesystem::exists(caFile));
    // False tells that the wait ended without the client closing, unlike the true in the first
    // half.
    EXPECT_FALSE(released.get_future().get());
    ASSERT_EQ(client.wait_for(5s), std::future_status::ready);
    EXPECT_NE(client.get().code, CURLE_OK);
}

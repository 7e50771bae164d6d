// The HTTPS transport against the local TLS peer: what goes on the wire and how every kind of reply ends.
#include "api/ExchangeError.h"
#include "api/Transport.h"
#include "support/PeerEndpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Every URL carries a secret in its query; no failure message may show it.
constexpr const char* kSecretQuery = "?access_token=S3CR3T-T0KEN&appsecret=S3CR3T-APP";

// The secrets are appended after the path, so a path passed here must not hold a "?" of its own;
// further parameters go on the end of the result with "&", as the address-length test does.
std::string Url(const TlsPeer& peer, const std::string& path = "/x") { return peer.BaseUrl() + path + kSecretQuery; }

// An empty kind compares unequal to each FailureKind, so a test that expects a given kind also
// fails when the exchange unexpectedly succeeded.
struct Failure {
    std::optional<FailureKind> kind;  // none: the exchange succeeded
    QString message;
};

// Runs one exchange that is expected to fail and hands back what it threw. Only ExchangeError is
// caught: another exception type passes through to GoogleTest and fails the test there. The
// exchange's own result is dropped, so callers pass a lambda that returns nothing.
Failure FailureOf(const std::function<void()>& exchange)
{
    try {
        exchange();
    } catch (const ExchangeError& e) {
        // "S3CR3T" begins both values in kSecretQuery and the token in the Location of the refused
        // redirect, so this one search covers them all. Because it sits here, each test that goes
        // through FailureOf also checks for a leak.
        EXPECT_FALSE(e.Message().contains(QLatin1String("S3CR3T"))) << e.Message().toStdString();
        return {e.Kind(), e.Message()};
    }
    // Reached only when nothing was thrown. The failure is non-fatal, so the caller continues with
    // an empty kind and its remaining checks still run.
    ADD_FAILURE() << "the exchange succeeded";
    return {};
}

TEST(Transport, GetHasNoBodyAndAContentTypeOnlyWhenOneIsGiven)
{
    TlsPeer peer;
    peer.Reply(Ok("{}"));
    const Endpoint endpoint = PeerEndpoint(peer);
    // The null QString means no content type; the header count on requests[0] below checks that no
    // Content-Type line is sent for it, not even an empty one.
    EXPECT_EQ(HttpGetText(endpoint, QString::fromStdString(Url(peer, "/department/list")), QString()), "{}");
    EXPECT_EQ(HttpGetText(endpoint, QString::fromStdString(Url(peer, "/chat/get")), "application/json"), "{}");

    const auto requests = peer.Requests();
    // Fatal, because requests[0] and requests[1] are indexed further down.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.Header("Accept-Encoding"), "identity");
        EXPECT_EQ(r.HeaderCount("Content-Length"), 0u);
        EXPECT_EQ(r.HeaderCount("Transfer-Encoding"), 0u);
        EXPECT_EQ(r.HeaderCount("Expect"), 0u);
        EXPECT_EQ(r.HeaderCount("Cookie"), 0u);
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_EQ(requests[0].target, std::string("/department/list") + kSecretQuery);
    // The target is what the peer parsed; raw is compared as well to pin the exact bytes of the
    // request line, including the HTTP version and the CRLF.
    EXPECT_TRUE(requests[0].raw.starts_with(std::string("GET /department/list") + kSecretQuery + " HTTP/1.1\r\n"));
    EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 0u);
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
}

TEST(Transport, PostJsonSendsTheBodyWithItsLengthAndNoExpect)
{
    TlsPeer peer;
    peer.Reply(Ok(R"({"errcode":0})"));
    const Endpoint endpoint = PeerEndpoint(peer);
    const std::string small = R"({"name":"\u90E8\u95E8 A/B","limit":50})";
    // 2 << 20 is 2,097,152 letters, and the brackets and quotes add 4, so the expected
    // Content-Length is 2097156.
    const std::string large = "[\"" + std::string(2 << 20, 'x') + "\"]";  // above libcurl's 100-continue threshold
    for (const std::string& body : {small, large}) {
        EXPECT_EQ(HttpPostJson(endpoint, QString::fromStdString(Url(peer)), body), R"({"errcode":0})");
        // Requests pile up over the two rounds, so the last one belongs to the body just sent.
        const RecordedRequest r = peer.Requests().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(body.size()));
        EXPECT_EQ(r.Header("Accept-Encoding"), "identity");
        EXPECT_EQ(r.HeaderCount("Expect"), 0u);
        EXPECT_EQ(r.HeaderCount("Transfer-Encoding"), 0u);
        EXPECT_EQ(r.body, body);
    }
}

// libcurl writes a header block larger than its upload buffer in pieces; every piece must go out, with a body
// after them or none.
TEST(Transport, ALongRequestAddressGoesOutWhole)
{
    const struct {
        const char* name;
        // 115,500 characters make 1,039,500 bytes, which is 9,076 short of 1 MiB (1,048,576). That
        // remainder has to hold the rest of the request line and the other headers, so a longer
        // path or an added header can push these cases over the limit.
        size_t hanCount;  // in department_id, each percent-encoded as 9 bytes
        bool post;
    } cases[] = {
        {"GET of 15,000 Han characters", 15'000, false},
        {"GET of the 32,767 the department box takes", 32'767, false},
        {"GET near libcurl's largest header block", 115'500, false},
        {"POST near libcurl's largest header block", 115'500, true},
    };
    TlsPeer peer;
    peer.Reply(Ok("{}"));
    const Endpoint endpoint = PeerEndpoint(peer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of one request below would include the earlier cases.
        peer.ClearRequests();
        std::string id;
        for (size_t i = 0; i < c.hanCount; ++i)
            id += "%E9%A1%B9";
        // Built by hand instead of through Url(), because the same string is needed without the
        // base URL to compare with what the peer received.
        const std::string target = "/user/simplelist"s + kSecretQuery + "&department_id=" + id;
        const QString url = QString::fromStdString(peer.BaseUrl() + target);
        // An exception leaving the loop would end the test, so it is turned into a non-fatal
        // failure and the remaining cases still run.
        try {
            EXPECT_EQ(c.post ? HttpPostJson(endpoint, url, R"({"a":1})") : HttpGetText(endpoint, url, QString()), "{}");
        } catch (const ExchangeError& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        const auto requests = peer.Requests();
        // ASSERT_EQ would return from the whole test; the non-fatal check with the guard after it
        // skips just this case and still keeps requests[0] from being read when there is none.
        EXPECT_EQ(requests.size(), 1u);
        if (requests.size() != 1)
            continue;
        const RecordedRequest& r = requests[0];
        EXPECT_EQ(r.method, c.post ? "POST" : "GET");
        // Compared inside EXPECT_TRUE so that a mismatch prints the two lengths and not two
        // strings of up to a megabyte.
        EXPECT_TRUE(r.target == target) << "the request target differs: " << r.target.size() << " of " << target.size()
                                        << " bytes received";
        EXPECT_EQ(r.body, c.post ? R"({"a":1})" : "");
    }
}

TEST(Transport, AnAddressTooLongForLibcurlsHeaderBlockIsRefusedBeforeConnecting)
{
    TlsPeer peer;
    const Endpoint endpoint = PeerEndpoint(peer);
    std::string url = Url(peer, "/user/simplelist") + "&department_id=";
    // Pads the whole URL, base and query included, to exactly 1,048,576 bytes. The number of
    // digits in the peer's port therefore does not matter, and the size in the expected message is
    // fixed.
    url.resize(1 << 20, 'a');
    const QString mebibyte = QString::fromStdString(url);
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        const Failure failure = FailureOf(
            [&] { post ? HttpPostJson(endpoint, mebibyte, "{}") : HttpGetText(endpoint, mebibyte, QString()); });
        EXPECT_EQ(failure.kind, FailureKind::Address);
        // The exact comparison also shows that the message gives only the size and does not quote
        // the address.
        EXPECT_EQ(failure.message, QStringLiteral("The request address is too long to send (1048576 bytes)"));
    }
    // Checked once after both methods: neither the GET nor the POST got as far as a request.
    EXPECT_EQ(peer.RequestCount(), 0u);
}

TEST(Transport, RepliesEndAsTheirStatusAndFramingSay)
{
    // Each row sets either body or failure and leaves the other null. Some rows test which framing
    // wins: "Content-Length: 2" beside "02, 2" is accepted because all the values equal 2, a
    // length of 99 gives way to chunked coding, and a Content-Length of 7 in a trailer does not
    // change the two bytes already read.
    const struct {
        const char* name;
        std::string reply;
        const char* body;     // the text returned, or null when the exchange fails
        const char* failure;  // the failure message, exactly
    } cases[] = {
        {"interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\n" + Ok("ok"), "ok", nullptr},
        {"102 and 103 skipped", "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n" + Ok("ok"), "ok",
         nullptr},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n",
         "abcdefg", nullptr},
        {"close-delimited", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", "until the end", nullptr},
        {"one length twice", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 02, 2\r\n\r\nok", "ok", nullptr},
        {"chunked beside a wrong length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", "ok",
         nullptr},
        {"chunked with a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nContent-Length: 7\r\n\r\n", "ok",
         nullptr},
        {"empty 200", Ok(""), "", nullptr},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", "", nullptr},
        {"LF-only lines", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", "ok", nullptr},
        {"404", TlsPeer::HttpReply(404, "Not Found", "not shown"), nullptr, "HTTP/1.1 404 Not Found"},
        {"404 own reason", TlsPeer::HttpReply(404, "Nicht Gefunden", ""), nullptr, "HTTP/1.1 404 Nicht Gefunden"},
        {"404 no reason", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", nullptr, "HTTP/1.1 404"},
        {"500 over LF", "HTTP/1.1 500 Oops\nContent-Length: 0\n\n", nullptr, "HTTP/1.1 500 Oops"},
        {"401", TlsPeer::HttpReply(401, "Unauthorized", "{}"), nullptr, "HTTP/1.1 401 Unauthorized"},
        {"304", "HTTP/1.1 304 Not Modified\r\nLocation: /y\r\n\r\n", nullptr, "HTTP/1.1 304 Not Modified"},
        {"302 without Location", TlsPeer::HttpReply(302, "Found", ""), nullptr, "HTTP/1.1 302 Found"},
        {"302 with empty Location", TlsPeer::HttpReply(302, "Found", "", {{"Location", ""}}), nullptr,
         "HTTP/1.1 302 Found"},
        {"unrequested 101", "HTTP/1.1 101 Switching Protocols\r\n\r\n" + Ok("x"), nullptr,
         "HTTP/1.1 101 Switching Protocols"},
    };
    TlsPeer peer;
    const Endpoint endpoint = PeerEndpoint(peer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.Reply(c.reply);
        const QString url = QString::fromStdString(Url(peer));
        // Tests for null, not for emptiness: the "empty 200" and "204" rows hold "" and so count
        // as successes that return no text.
        if (c.body)
            EXPECT_EQ(HttpGetText(endpoint, url, QString()), QString::fromUtf8(c.body));
        else {
            // The failure of a status is the status line itself, as the server sent it.
            const Failure failure = FailureOf([&] { HttpGetText(endpoint, url, QString()); });
            EXPECT_EQ(failure.kind, FailureKind::Status);
            EXPECT_EQ(failure.message, QString::fromUtf8(c.failure));
        }
    }
}

TEST(Transport, AReplyWhoseEndIsKnownNeedsNoCloseNotify)
{
    // Each row marks its own end: by a length, by the zero-size chunk, or by a status that has no
    // body. A close-delimited reply does not belong here, since only the closing of the connection
    // tells where it ends.
    const struct {
        const char* name;
        std::string reply;
        const char* body;
    } cases[] = {
        {"length", Ok("done"), "done"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ndone\r\n0\r\n\r\n", "done"},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", ""},
    };
    TlsPeer peer;
    const Endpoint endpoint = PeerEndpoint(peer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to the reply in the table and does not copy it. It stays installed
        // until the next round replaces it, so cases has to be declared before peer in order to
        // outlive it.
        peer.Handle([&](const RecordedRequest&, PeerConnection& connection) {
            connection.Send(c.reply);
            connection.Hangup();
        });
        EXPECT_EQ(HttpGetText(endpoint, QString::fromStdString(Url(peer)), QString()), QString::fromUtf8(c.body));
    }
}

TEST(Transport, IllFormedUtf8IsKeptWithReplacementCharacters)
{
    TlsPeer peer;
    // The s suffix keeps the zero byte and the z after it; a plain literal converted to
    // std::string would stop at the zero. The lone byte E9 opens a three-byte UTF-8 sequence that
    // the following quote breaks off.
    peer.Reply(Ok("{\"n\":\"caf\xE9\"}\x00z"s));
    // EF BF BD is U+FFFD, which stands in for the bad byte alone, so the quote and brace after it
    // survive. The zero and the z are appended as separate QChars because fromUtf8 on a C string
    // ends at the first zero byte.
    EXPECT_EQ(HttpGetText(PeerEndpoint(peer), QString::fromStdString(Url(peer)), QString()),
              QString::fromUtf8("{\"n\":\"caf\xEF\xBF\xBD\"}") + QChar(0) + QChar('z'));
}

TEST(Transport, RedirectsRepeatTheMethodAndBodyExceptAfter303)
{
    const std::string body = R"({"chatid":"c","msgtype":"text","text":{"content":"hi"}})";
    // For a POST, libcurl by default switches to GET after 301 and 302 as well as 303. The test
    // demands that only 303 does so here, since otherwise the message in the body would be lost on
    // the way.
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // A new peer for each status, so the script starts at its first answer and the request
        // count starts at zero.
        TlsPeer peer;
        peer.Script(
            {Answer(TlsPeer::HttpReply(status, "Moved", "", {{"Location", "/next?hop=2"}})), Answer(Ok("done"))});
        EXPECT_EQ(HttpPostJson(PeerEndpoint(peer), QString::fromStdString(Url(peer)), body), "done");
        const auto requests = peer.Requests();
        ASSERT_EQ(requests.size(), 2u);
        // The relative Location replaces both path and query, so the secrets of the first address
        // are not carried along to the next hop.
        EXPECT_EQ(requests[1].target, "/next?hop=2");
        // Once the request has become a GET, the headers that described the body must go together
        // with it.
        if (status == 303) {
            EXPECT_EQ(requests[1].method, "GET");
            EXPECT_TRUE(requests[1].body.empty());
            EXPECT_EQ(requests[1].HeaderCount("Content-Type"), 0u);
            EXPECT_EQ(requests[1].HeaderCount("Content-Length"), 0u);
        } else {
            EXPECT_EQ(requests[1].method, "POST");
            EXPECT_EQ(requests[1].body, body);
            EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
            EXPECT_EQ(requests[1].Header("Content-Length"), std::to_string(body.size()));
        }
    }
}

TEST(Transport, FourteenRedirectsAreFollowedAndTheFifteenthFails)
{
    TlsPeer peer;
    // Atomic because the handler reads it while serving and the test body changes it between the
    // two exchanges.
    std::atomic<int> hops = 14;  // redirects the peer sends before it answers
    peer.Handle([&](const RecordedRequest& r, PeerConnection& c) {
        // "/hop/" is five characters long, so substr(5) is the number; the first request, for /x,
        // counts as hop 0. With hops at 14, requests 0 to 13 are redirected and /hop/14 is
        // answered, which makes 15 requests.
        const int hop = r.target.starts_with("/hop/") ? std::stoi(r.target.substr(5)) : 0;
        if (hop < hops)
            c.Send(TlsPeer::HttpReply(302, "Found", "", {{"Location", "/hop/" + std::to_string(hop + 1)}}));
        else
            c.Send(Ok("arrived"));
    });
    const Endpoint endpoint = PeerEndpoint(peer);
    EXPECT_EQ(HttpGetText(endpoint, QString::fromStdString(Url(peer)), QString()), "arrived");
    EXPECT_EQ(peer.RequestCount(), 15u);

    peer.ClearRequests();
    // Now /hop/14 is redirected too, to /hop/15. The request count stays at 15 as before, and only
    // the outcome differs.
    hops = 15;
    EXPECT_EQ(FailureOf([&] { HttpGetText(endpoint, QString::fromStdString(Url(peer)), QString()); }).kind,
              FailureKind::Redirect);
    EXPECT_EQ(peer.RequestCount(), 15u);  // the 15th redirect is not followed
}

TEST(Transport, ARedirectAwayFromHttpsIsRefusedBeforeConnecting)
{
    TlsPeer peer;
    // The Location carries a secret of its own, so FailureOf also checks that the failure message
    // does not quote the redirect's target.
    peer.Reply(TlsPeer::HttpReply(302, "Found", "", {{"Location", "http://127.0.0.1:1/steal?token=S3CR3T"}}));
    EXPECT_EQ(FailureOf([&] { HttpPostJson(PeerEndpoint(peer), QString::fromStdString(Url(peer)), "{}"); }).kind,
              FailureKind::Redirect);
    // Only the original POST arrived.
    EXPECT_EQ(peer.RequestCount(), 1u);
}

TEST(Transport, ARequestIsNeverSentTwice)
{
    TlsPeer peer;
    // The connection dies after the request arrived and before any reply byte: libcurl resends such a request on a
    // reused connection. Here it must fail once, and the peer must have seen it once.
    peer.Handle([](const RecordedRequest&, PeerConnection& c) { c.Close(); });
    // Only the presence of a kind is checked, since the point is that the exchange fails, not how
    // the lost connection is classified.
    EXPECT_TRUE(FailureOf([&] {
                    HttpPostJson(PeerEndpoint(peer), QString::fromStdString(Url(peer)), R"({"msg":"once"})");
                }).kind);
    EXPECT_EQ(peer.RequestCount(), 1u);

    // Two redirects to the same host: each hop is one request on its own connection.
    peer.ClearRequests();
    // 307 keeps the method and body, so all three requests are POSTs, the kind of request for
    // which an extra send would do harm.
    peer.Script({Answer(TlsPeer::HttpReply(307, "Again", "", {{"Location", "/b"}})),
                 Answer(TlsPeer::HttpReply(307, "Again", "", {{"Location", "/c"}})), Answer(Ok("once"))});
    EXPECT_EQ(HttpPostJson(PeerEndpoint(peer), QString::fromStdString(Url(peer)), "{}"), "once");
    EXPECT_EQ(peer.RequestCount(), 3u);
}

TEST(Transport, UntrustedOrOutdatedServersAreRefused)
{
    // Each row changes a single option and leaves the rest of PeerOptions at their defaults, so a
    // refusal can be put down to that one difference.
    const struct {
        const char* name;
        PeerOptions options;
    } cases[] = {
        {"wrong host name", {.cert = PeerCert::WrongHost}},
        {"expired", {.cert = PeerCert::Expired}},
        {"not yet valid", {.cert = PeerCert::NotYetValid}},
        {"self-signed", {.cert = PeerCert::SelfSigned}},
        {"unknown CA", {.cert = PeerCert::UnknownCa}},
        {"TLS 1.1 only", {.tls11Only = true}},
        {"CN only, no subjectAltName", {.cert = PeerCert::CommonNameOnly}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer peer(c.options);
        const Failure failure =
            FailureOf([&] { HttpGetText(PeerEndpoint(peer), QString::fromStdString(Url(peer)), QString()); });
        EXPECT_EQ(failure.kind, FailureKind::Tls) << failure.message.toStdString();
        // Refused cipher suites are reported with the same kind, Tls. This makes sure that a
        // certificate or protocol version problem is not blamed on the suites.
        EXPECT_FALSE(failure.message.contains(QLatin1String("cipher suite"))) << failure.message.toStdString();
        // The refusal has to come during the handshake, before the address with its secrets has
        // been sent.
        EXPECT_EQ(peer.RequestCount(), 0u);
    }
}

// A server whose suites all lack forward secrecy or an AEAD cipher in TLS 1.2, or are ones the client does not offer
// in TLS 1.3. A machine's TLS policy may have taken a family out of the library altogether (finite-field DHE, on
// hardened systems): no server of it can be made there, and the client, under the same policy, could not agree to one
// either.
struct WeakSuites {
    // Becomes the last part of the test's name, so it must be unique among the rows and made of
    // letters, digits and underscores only.
    const char* name;
    PeerOptions options;
    // GoogleTest finds this by argument-dependent lookup and uses it for PrintToString and in its
    // reports. A row must set one of the two suite lists, because the TLS 1.3 list is printed
    // without a check when the TLS 1.2 one is not set.
    friend void PrintTo(const WeakSuites& row, std::ostream* out)
    {
        *out << (row.options.tls12Suites ? row.options.tls12Suites : row.options.tls13Suites);
    }
};

// Empty on purpose: it only ties the rows to the test through GetParam().
class WeakSuiteServer : public ::testing::TestWithParam<WeakSuites> {};

TEST_P(WeakSuiteServer, IsRefusedAsOfferingNoAcceptedSuite)
{
    const PeerOptions& options = GetParam().options;
    // Asked before the peer is built, because a peer with these suites could not be set up on such
    // a machine. An empty reason means it can be served; GTEST_SKIP returns from the test, so
    // nothing below it runs.
    if (const std::string reason = TlsPeer::Unoffered(options); !reason.empty())
        GTEST_SKIP() << "this machine's OpenSSL cannot serve " << ::testing::PrintToString(GetParam()) << ": "
                     << reason;
    TlsPeer peer(options);
    const Failure failure =
        FailureOf([&] { HttpGetText(PeerEndpoint(peer), QString::fromStdString(Url(peer)), QString()); });
    EXPECT_EQ(failure.kind, FailureKind::Tls);
    // Named as such, not by OpenSSL's bare alert.
    EXPECT_TRUE(
        failure.message.contains(QLatin1String("the server offers only cipher suites that Corvina does not offer")))
        << failure.message.toStdString();
    EXPECT_EQ(peer.RequestCount(), 0u);
}

// The last argument names each instance after its row instead of by index. The ECDHE rows list an
// RSA and an ECDSA variant, so the refusal does not hinge on which kind of key the peer's
// certificate has.
INSTANTIATE_TEST_SUITE_P(
    Transport, WeakSuiteServer,
    ::testing::Values(WeakSuites{"StaticRsaCbcSha1", {.tls12Suites = "AES128-SHA"}},
                      WeakSuites{"StaticRsaGcm", {.tls12Suites = "AES128-GCM-SHA256"}},
                      WeakSuites{"FiniteFieldDheGcm", {.tls12Suites = "DHE-RSA-AES128-GCM-SHA256"}},
                      WeakSuites{"EcdheCbcSha1", {.tls12Suites = "ECDHE-RSA-AES128-SHA:ECDHE-ECDSA-AES128-SHA"}},
                      WeakSuites{"EcdheCbcSha256",
                                 {.tls12Suites = "ECDHE-RSA-AES128-SHA256:ECDHE-ECDSA-AES128-SHA256"}},
                      WeakSuites{"Tls13AesCcmOnly", {.tls13Suites = "TLS_AES_128_CCM_SHA256"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Transport, TheHostIsCheckedAgainstTheSubjectAltNameOnly)
{
    const struct {
        const char* name;
        PeerCert cert;
        const char* host;
        // Also selects the branch below: null for the three hosts that the Good certificate
        // covers, where host names are compared without regard to case.
        const char* refusedFor;  // the host the message names; null when the exchange succeeds
    } cases[] = {
        {"name", PeerCert::Good, "localhost", nullptr},
        {"name in capitals", PeerCert::Good, "LocalHost", nullptr},
        {"address", PeerCert::Good, "127.0.0.1", nullptr},
        {"CN only", PeerCert::CommonNameOnly, "localhost", "localhost"},
        {"CN only, by address", PeerCert::CommonNameOnly, "127.0.0.1", "127.0.0.1"},
        {"other name", PeerCert::WrongHost, "localhost", "localhost"},
        {"other name, by address", PeerCert::WrongHost, "127.0.0.1", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer peer({.cert = c.cert});
        Endpoint endpoint = PeerEndpoint(peer);
        // Built from the row's host and not from BaseUrl(), since the host in the URL is what the
        // certificate is checked against. The same peer is reached under either spelling.
        const QString url = QStringLiteral("https://%1:%2/x%3").arg(c.host).arg(peer.Port()).arg(kSecretQuery);
        if (!c.refusedFor) {
            // No reply was set on this peer, so "{}" is what it answers by default.
            EXPECT_EQ(HttpGetText(endpoint, url, QString()), "{}");
            continue;
        }
        const Failure failure = FailureOf([&] { HttpGetText(endpoint, url, QString()); });
        EXPECT_EQ(failure.kind, FailureKind::Tls);
        EXPECT_EQ(failure.message,
                  QStringLiteral("The secure connection to the server failed (its certificate does not name %1 in its "
                                 "subjectAltName)")
                      .arg(c.refusedFor));
        EXPECT_EQ(peer.RequestCount(), 0u);
    }
}

TEST(Transport, TlsTwelveWithForwardSecrecyAndAeadIsAccepted)
{
    // All four use ECDHE with an AEAD cipher, GCM or ChaCha20-Poly1305, and between them they
    // cover ECDSA and RSA authentication.
    for (const char* suite : {"ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES256-GCM-SHA384",
                              "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305"}) {
        SCOPED_TRACE(suite);
        // The peer gets one suite at a time, so a success cannot come from another suite in the
        // list.
        TlsPeer peer({.tls12Suites = suite});
        EXPECT_EQ(HttpGetText(PeerEndpoint(peer), QString::fromStdString(Url(peer)), QString()), "{}");
    }
}

TEST(Transport, ARefusedConnectionFailsAtOnce)
{
    int closedPort;
    {
        TlsPeer gone;
        closedPort = gone.Port();
    }
    // Filled in by hand because there is no live peer to pass to PeerEndpoint; the other settings
    // keep their defaults.
    Endpoint endpoint;
    endpoint.baseUrl = "https://127.0.0.1:" + std::to_string(closedPort);
    EXPECT_EQ(FailureOf([&] {
                  HttpGetText(endpoint, QString::fromStdString(endpoint.baseUrl + "/x" + kSecretQuery), {});
              }).kind,
              FailureKind::Connection);
}

TEST(Transport, AStalledServerFailsWithinTheStallBound)
{
    TlsPeer peer;
    peer.Handle([](const RecordedRequest&, PeerConnection& c) {
        // Announces 10 bytes and sends 2. The headers have arrived and the connection stays open,
        // so the client can only notice the missing 8 bytes by the lack of progress.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab");
        // Holds the connection until the client gives up. The 60 seconds limit the wait in case
        // the client does not close.
        c.WaitForClientClose(60s);
    });
    const Endpoint endpoint = PeerEndpoint(peer);
    // A steady clock, so that a change of the system time during the wait cannot distort the
    // measured span.
    const auto start = std::chrono::steady_clock::now();
    const Failure failure = FailureOf([&] { HttpGetText(endpoint, QString::fromStdString(Url(peer)), QString()); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failure.kind, FailureKind::Timeout) << failure.message.toStdString();
    // libcurl's speed check averages over a few seconds, so it fires somewhat after the bound.
    EXPECT_LT(elapsed, std::chrono::seconds(endpoint.stallTimeoutSeconds + 10));
}

}  // namespace

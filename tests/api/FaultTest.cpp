// Every fault a peer can cause ends an exchange in bounded time with a clear message that holds no secret, or, where
// the reply is sound but odd, with its text kept whole.
#include "api/ExchangeError.h"
#include "api/ReplyJson.h"
#include "api/AccessToken.h"
#include "api/MultipartUpload.h"
#include "api/Transport.h"
#include "support/PeerEndpoint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Both values begin with S3CR3T, so one search for that prefix finds either of them in a message.
constexpr const char* kTarget = "/chat/send?access_token=S3CR3T-T0KEN&appsecret=S3CR3T-APP";

// Sends the bytes, then ends the connection by the given member function: Close, Reset or Hangup.
// The lambda owns the bytes and sends them unchanged at each call, which FaultTable needs because
// one handler answers all three shapes.
PeerHandler SendThen(std::string bytes, void (PeerConnection::*then)())
{
    return [bytes = std::move(bytes), then](const RecordedRequest&, PeerConnection& c) {
        c.Send(bytes);
        (c.*then)();
    };
}

PeerHandler SendThenStall(std::string bytes)
{
    return [bytes = std::move(bytes)](const RecordedRequest&, PeerConnection& c) {
        c.Send(bytes);
        // Far beyond the 15 s that FaultTable allows, so the exchange has to be ended by the
        // client's own timeout and not by the peer.
        c.WaitForClientClose(60s);
    };
}

// A chunked reply that sends one more chunk every second, for as long as the client listens.
PeerHandler Trickle(std::string chunk)
{
    return [chunk = std::move(chunk)](const RecordedRequest&, PeerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The wait is both the one-second pause and the test for a client that left. Thirty rounds
        // outlast the 15 s limit of FaultTable, and no closing chunk of size 0 is sent, so the
        // body never comes to a regular end.
        for (int i = 0; i < 30 && !c.WaitForClientClose(1s); ++i)
            c.Send(chunk);
    };
}

std::string Repeat(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct Fault {
    const char* name;
    PeerOptions options;
    // Null leaves the peer's own handling in place, for a fault that the options bring about
    // before a request arrives.
    PeerHandler handler;
    std::optional<FailureKind> kind;  // none: any failure
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultTable : public ::testing::TestWithParam<Fault> {};

// Puts each fault to a GET, a JSON POST and an upload in turn, which must all fail alike: with an
// ExchangeError of the row's kind, a short message without secrets, and an end within 15 s.
TEST_P(FaultTable, EndsWithAClearMessageInBoundedTime)
{
    const Fault& fault = GetParam();
    TlsPeer peer(fault.options);
    if (fault.handler)
        peer.Handle(fault.handler);
    Endpoint endpoint = PeerEndpoint(peer);
    // Short enough that a stall or a trickle times out well inside the 15 s checked below, with
    // room for a slow machine.
    endpoint.replyTimeoutSeconds = 4;
    const QString url = QString::fromStdString(peer.BaseUrl() + kTarget);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    {
        QFile photo(file);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("\x89PNG\r\n\x1a\n");
    }

    enum Shape { Get, Post, Upload };
    for (Shape shape : {Get, Post, Upload}) {
        SCOPED_TRACE(shape == Get ? "GET" : shape == Post ? "POST" : "upload");
        const auto start = std::chrono::steady_clock::now();
        QString message;
        std::optional<FailureKind> kind;
        try {
            if (shape == Get)
                HttpGetText(endpoint, url, QString());
            else if (shape == Post)
                HttpPostJson(endpoint, url, R"({"chatid":"c"})");
            else
                HttpPostFile(endpoint, url, QStringLiteral("media"), file);
            // Does not leave the loop: the checks below and the remaining shapes still run, and
            // the empty message fails as well.
            ADD_FAILURE() << "the exchange succeeded";
        } catch (const ExchangeError& e) {
            message = e.Message();
            kind = e.Kind();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(message.isEmpty());
        if (fault.kind) {
            EXPECT_EQ(kind, fault.kind) << message.toStdString();
        }
        EXPECT_FALSE(message.contains(QLatin1String("S3CR3T"))) << message.toStdString();
        // The parameter's name is looked for too, since a message that quoted the URL with its
        // values masked would still show it.
        EXPECT_FALSE(message.contains(QLatin1String("access_token"))) << message.toStdString();
        // Guards against server text passed on at full length: the 90 KiB status line carries
        // 92,160 x's and must still give fewer than 400 characters.
        EXPECT_LT(message.size(), 400) << "a box of " << message.size() << " characters";
        EXPECT_LT(elapsed, 15s);
        // One first request and one for each redirect allowed. This bounds the redirect loop,
        // whose peer would go on for ever.
        EXPECT_LE(peer.RequestCount(), size_t(1 + kMaxRedirects));
        // The peer is kept for the next shape, whose count must start from zero.
        peer.ClearRequests();
    }
}

// Announces 100 bytes, while the rows that use it send fewer, such as the 11 of {"short":1}, so
// the body falls short however the connection ends.
const std::string kHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
constexpr auto kBroken = FailureKind::Transfer;
constexpr auto kStopped = FailureKind::Timeout;
constexpr auto kCut = FailureKind::Incomplete;
// Three names for one kind: they tell the reader which rule a row breaks, on folded lines and
// blanks in header lines, on lengths, or on line ends, though the check sees only Framing.
constexpr auto kFolded = FailureKind::Framing;
constexpr auto kLengths = FailureKind::Framing;
constexpr auto kLineEnds = FailureKind::Framing;

// Close ends the TLS session with a close_notify and Hangup drops the connection without one. That
// decides a body that runs to the close: only the close_notify proves its end, so the row that
// hangs up there expects Incomplete. A framing error outranks a cut: the folded Transfer-Encoding
// row announces a chunk of hex 3f, 63 bytes, and sends 23, yet expects Framing. The row with a NUL
// needs the s suffix, without which its string would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Peer, FaultTable,
    ::testing::Values(
        Fault{"reset in the handshake", {.resetDuringHandshake = true}, nullptr, std::nullopt},
        Fault{"reset before the reply", {}, [](const RecordedRequest&, PeerConnection& c) { c.Reset(); }, kBroken},
        Fault{"reset in the headers", {}, SendThen("HTTP/1.1 200 OK\r\nContent-Le", &PeerConnection::Reset), kBroken},
        Fault{"reset in the body", {}, SendThen(kHeaders + "{\"partial\":", &PeerConnection::Reset), kBroken},
        Fault{"closed before the reply", {}, [](const RecordedRequest&, PeerConnection& c) { c.Close(); }, kBroken},
        Fault{"Content-Length beyond the bytes",
              {},
              SendThen(kHeaders + "{\"short\":1}", &PeerConnection::Close),
              kCut},
        Fault{"Content-Length beyond the bytes, bare close",
              {},
              SendThen(kHeaders + "{\"short\":1}", &PeerConnection::Hangup),
              kCut},
        Fault{"chunked cut off",
              {},
              SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", &PeerConnection::Close),
              kCut},
        Fault{"chunked cut off, bare close",
              {},
              SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", &PeerConnection::Hangup),
              kCut},
        Fault{"status line, then a bare close", {}, SendThen("HTTP/1.1 200 OK\r\n", &PeerConnection::Hangup), kCut},
        Fault{"status line, then close_notify", {}, SendThen("HTTP/1.1 200 OK\r\n", &PeerConnection::Close), kCut},
        Fault{"status line and a header, then a bare close",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", &PeerConnection::Hangup),
              kCut},
        Fault{"redirect cut in its header block",
              {},
              SendThen("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n", &PeerConnection::Hangup),
              kCut},
        Fault{"body to the close, cut by a bare close",
              {},
              SendThen("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"errcode\":0,\"media_id\":\"@lAD",
                       &PeerConnection::Hangup),
              kCut},
        Fault{"folded Transfer-Encoding, cut by a bare close",
              {},
              SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n3f\r\n{\"errcode\":0,\"x\":\"abc\"}",
                       &PeerConnection::Hangup),
              kFolded},
        Fault{"folded Content-Length",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\t2\r\n\r\n{}", &PeerConnection::Close),
              kFolded},
        Fault{"a blank-led line after the status line",
              {},
              SendThen("HTTP/1.1 200 OK\r\n X-A: 1\r\nContent-Length: 2\r\n\r\n{}", &PeerConnection::Close),
              kFolded},
        Fault{"a blank-led line after an interim status line",
              {},
              SendThen("HTTP/1.1 100 Continue\r\n\tX-A: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}",
                       &PeerConnection::Close),
              kFolded},
        Fault{"a blank before the colon of Content-Length",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n{}", &PeerConnection::Close),
              kFolded},
        Fault{"a tab before the colon of Transfer-Encoding",
              {},
              SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding\t: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
                       &PeerConnection::Close),
              kFolded},
        Fault{"lines ended by bare CRs",
              {},
              SendThen("HTTP/1.1 200 OK\rContent-Type: application/json\rContent-Length: 17\r\r{\n  \"errcode\": 0\n}",
                       &PeerConnection::Close),
              kLineEnds},
        Fault{"lines ended by bare CRs, no LF at all",
              {},
              SendThen("HTTP/1.1 200 OK\rContent-Length: 2\r\r{}", &PeerConnection::Close),
              kLineEnds},
        Fault{"a bare CR inside the header block",
              {},
              SendThen("HTTP/1.1 200 OK\r\nX-A: 1\rContent-Length: 5\r\n\r\n{}", &PeerConnection::Close),
              kLineEnds},
        Fault{"a line that begins with a bare CR",
              {},
              SendThen("HTTP/1.1 200 OK\r\n\rX-A: 1\r\nContent-Length: 2\r\n\r\n{}", &PeerConnection::Close),
              kLineEnds},
        Fault{"Content-Length list",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\nhello world", &PeerConnection::Close),
              kLengths},
        Fault{"two different Content-Lengths",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 11\r\n\r\nhello world",
                       &PeerConnection::Close),
              kLengths},
        Fault{"Content-Length with a sign",
              {},
              SendThen("HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", &PeerConnection::Close),
              kLengths},
        Fault{"chunk size not hex",
              {},
              SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
                       &PeerConnection::Close),
              kBroken},
        Fault{"stall after the headers", {}, SendThenStall(kHeaders), kStopped},
        Fault{"stall in the body", {}, SendThenStall(kHeaders + "{\"half\":"), kStopped},
        Fault{"100 then nothing", {}, SendThenStall("HTTP/1.1 100 Continue\r\n\r\n"), kStopped},
        Fault{"one byte a second for ever", {}, Trickle("1\r\nx\r\n"), kStopped},
        Fault{"a trickle that never ends", {}, Trickle("8\r\nxxxxxxxx\r\n"), kStopped},
        Fault{"1xx then close", {}, SendThen("HTTP/1.1 199 Odd\r\n\r\n", &PeerConnection::Close), std::nullopt},
        // libcurl refuses these status lines itself.
        Fault{"status code of four digits",
              {},
              SendThen("HTTP/1.1 2004 OK\r\nContent-Length: 2\r\n\r\n{}", &PeerConnection::Close),
              kBroken},
        Fault{"a tab before the status code",
              {},
              SendThen("HTTP/1.1\t200 OK\r\nContent-Length: 2\r\n\r\n{}", &PeerConnection::Close),
              kBroken},
        Fault{"status line not HTTP", {}, SendThen("ICY 200 OK\r\n\r\nhello", &PeerConnection::Close), std::nullopt},
        Fault{"1 MiB header line",
              {},
              SendThen("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\nContent-Length: 2\r\n\r\n{}",
                       &PeerConnection::Close),
              kBroken},
        Fault{"10,000 headers",
              {},
              SendThen("HTTP/1.1 200 OK\r\n" + Repeat("X-Many: abcdefghijklmnopqrstuvwxyz\r\n", 10000) +
                           "Content-Length: 2\r\n\r\n{}",
                       &PeerConnection::Close),
              kBroken},
        Fault{"status line of 90 KiB",
              {},
              SendThen("HTTP/1.1 500 " + std::string(90 << 10, 'x') + "\r\nContent-Length: 0\r\n\r\n",
                       &PeerConnection::Close),
              FailureKind::Status},
        Fault{"NUL in a header",
              {},
              SendThen("HTTP/1.1 200 OK\r\nX-Nul: a\0b\r\nContent-Length: 2\r\n\r\n{}"s, &PeerConnection::Close),
              kBroken},
        Fault{"redirect loop",
              {},
              [](const RecordedRequest& r, PeerConnection& c) {
                  // Points back to the target just asked for, so it is the client's limit that
                  // ends the loop. A 307 keeps method and body, so the POST and the upload are
                  // repeated as they were.
                  c.Send(TlsPeer::HttpReply(307, "Again", "", {{"Location", r.target}}));
              },
              FailureKind::Redirect},
        Fault{"redirect to http",
              {},
              SendThen(TlsPeer::HttpReply(301, "Moved", "", {{"Location", "http://localhost/x?access_token=S3CR3T"}}),
                       &PeerConnection::Close),
              FailureKind::Redirect},
        Fault{
            "redirect to another scheme",
            {},
            SendThen(TlsPeer::HttpReply(302, "Found", "", {{"Location", "ftp://localhost/x"}}), &PeerConnection::Close),
            FailureKind::Redirect},
        Fault{"reply of 100 MiB with its length",
              {},
              [](const RecordedRequest&, PeerConnection& c) {
                  // 100 x 1,048,576 = 104,857,600, so the length is true and the reply is refused
                  // for its size alone.
                  c.Send("HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
                  const std::string block(1 << 20, 'x');
                  for (int i = 0; i < 100; ++i)
                      c.Send(block);
              },
              FailureKind::TooLarge},
        Fault{"reply of 100 MiB without a length",
              {},
              [](const RecordedRequest&, PeerConnection& c) {
                  // With neither a length nor chunks, the size is known only by counting what
                  // arrives, so a check of the headers alone would not stop this reply.
                  c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                  const std::string block(1 << 20, 'x');
                  for (int i = 0; i < 100; ++i)
                      c.Send(block);
              },
              FailureKind::TooLarge}),
    [](const ::testing::TestParamInfo<Fault>& row) {
        std::string name;
        // GoogleTest wants letters, digits and underscores in a name, and no duplicates: "status
        // line, then close_notify" becomes status_line__then_close_notify, so two rows must differ
        // in more than punctuation. The cast is needed because isalnum is undefined for a negative
        // char.
        for (char ch : std::string(row.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// The server had a POST whole, so a reply to it that could not be read may follow an action taken: the message says
// so, after a redirect too. A GET, a status that is no success and a POST whose body had not gone out do not.
TEST(Faults, AnUnreadReplyToAPostThatWentOutSaysTheServerMayHaveActed)
{
    // Begins with a space, as it follows the failure's own sentence and is compared with the end
    // of the message.
    const QString reached = QStringLiteral(
        " The request reached the server, which may have acted on it; sending it again may do it a second time.");
    // Two handlers for two requests: the first redirects to /second, the second sends the reply
    // under test. After a 303 the second request is a GET, yet the POST before it was delivered,
    // so the warning is still due.
    const auto redirected = [](int status, std::string then) {
        return std::vector<PeerHandler>{Answer(TlsPeer::HttpReply(status, "Moved", "", {{"Location", "/second"}})),
                                        SendThen(std::move(then), &PeerConnection::Close)};
    };
    const auto once = [](std::string reply) {
        return std::vector<PeerHandler>{SendThen(std::move(reply), &PeerConnection::Close)};
    };
    enum Shape { Get, Post, Upload, BigPost };
    const struct {
        const char* name;
        std::vector<PeerHandler> script;
        Shape shape;
        QString message;  // empty: any text that ends in `reached`
        // Left at its defaults except in the last row, where readBody is off so that the peer
        // answers without taking the body in.
        PeerOptions options = {};
    } cases[] = {
        {"cut", once(kHeaders + "{}"), Post, {}},
        {"cut in the header block", once("HTTP/1.1 200 OK\r\n"), Upload, {}},
        {"folded", once("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\t2\r\n\r\n{}"), Post, {}},
        {"two lengths", once("HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\nhello"), Upload, {}},
        {"a blank before the colon", once("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n{}"), Post, {}},
        {"end not verified",
         {SendThen("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{}", &PeerConnection::Hangup)},
         Post,
         {}},
        {"cut after a 303", redirected(303, "HTTP/1.1 200 OK\r\n"), Post, {}},
        {"cut after a 307", redirected(307, "HTTP/1.1 200 OK\r\n"), Upload, {}},
        {"status after a 303", redirected(303, TlsPeer::HttpReply(404, "Not Found", "")), Post,
         QStringLiteral("HTTP/1.1 404 Not Found")},
        {"status", once(TlsPeer::HttpReply(500, "Internal Server Error", "")), Post,
         QStringLiteral("HTTP/1.1 500 Internal Server Error")},
        {"cut, of a GET", once("HTTP/1.1 200 OK\r\n"), Get,
         QStringLiteral("The server closed the connection before its reply was complete.")},
        // Answered and closed while most of the body had yet to go out.
        {"lengths before the body went out",
         once("HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\nhello"),
         BigPost,
         {},
         {.readBody = false}},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    {
        QFile photo(file);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("\x89PNG\r\n\x1a\n");
    }
    // 33,554,432 x's and 11 characters of JSON around them, far more than socket buffers usually
    // hold, so a peer that does not read keeps most of it from leaving.
    const std::string bigBody = "{\"text\":\"" + std::string(32 << 20, 'x') + "\"}";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each row, because the options go in at construction and the script of one
        // row must not run on into the next.
        TlsPeer peer(c.options);
        peer.Script(c.script);
        const QString url = QString::fromStdString(peer.BaseUrl() + kTarget);
        QString message;
        try {
            if (c.shape == Get)
                HttpGetText(PeerEndpoint(peer), url, QString());
            else if (c.shape == Upload)
                HttpPostFile(PeerEndpoint(peer), url, QStringLiteral("media"), file);
            else
                HttpPostJson(PeerEndpoint(peer), url, c.shape == BigPost ? bigBody : R"({"chatid":"c"})");
            ADD_FAILURE() << "the exchange succeeded";
        } catch (const ExchangeError& e) {
            message = e.Message();
        }
        // This branch must come first: the BigPost row leaves message empty too, and the next
        // branch would demand the very warning that has to be absent here.
        if (c.shape == BigPost)
            EXPECT_FALSE(message.contains(QLatin1String("reached the server"))) << message.toStdString();
        else if (c.message.isEmpty())
            EXPECT_TRUE(message.endsWith(reached)) << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
    }
}

// The last segment of /a/b/c is dropped, which leaves /a/b/, and ../ leads up to /a/, so the
// second request asks for /a/other/place with the query of the Location.
TEST(Faults, ARelativeLocationIsResolvedAgainstTheRequest)
{
    TlsPeer peer;
    peer.Script({Answer(TlsPeer::HttpReply(302, "Found", "", {{"Location", "../other/place?x=1"}})), Answer(Ok("ok"))});
    EXPECT_EQ(HttpGetText(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/a/b/c"), QString()), "ok");
    // at() throws when no second request came, where an index would read past the end.
    EXPECT_EQ(peer.Requests().at(1).target, "/a/other/place?x=1");
}

TEST(Faults, OddButSoundRepliesAreKeptWhole)
{
    TlsPeer peer;
    const Endpoint endpoint = PeerEndpoint(peer);
    const QString url = QString::fromStdString(peer.BaseUrl() + kTarget);
    // The s suffix keeps the bytes after a NUL, and the expected texts give their length for the
    // same reason: 7 + 1 + 7 + 1 = 16. A byte that is not UTF-8 becomes U+FFFD, which takes three
    // bytes, so the four gzip bytes turn into 1 + 3 + 1 + 1 = 6: the reply is not unpacked.
    const struct {
        const char* name;
        std::string body;
        QString text;
    } cases[] = {
        {"NUL bytes", "{\"a\":1}\0garbage\0"s, QString::fromUtf8("{\"a\":1}\0garbage\0", 16)},
        {"lone CR", "line one\rline two", QStringLiteral("line one\rline two")},
        {"ill-formed UTF-8", "\xFF\xFE{\"n\":\"\xC3\"}",
         QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD{\"n\":\"\xEF\xBF\xBD\"}")},
        {"gzip despite identity", "\x1F\x8B\x08\x00"s, QString::fromUtf8("\x1F\xEF\xBF\xBD\x08\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.Reply(Ok(c.body));
        EXPECT_EQ(HttpGetText(endpoint, url, QString()), c.text);
    }
}

TEST(Faults, StatusLinesAreReadAsLibcurlReadsThem)
{
    TlsPeer peer;
    const Endpoint endpoint = PeerEndpoint(peer);
    const QString url = QString::fromStdString(peer.BaseUrl() + kTarget);
    const struct {
        std::string reply;  // sent on a connection kept open
        QString text;
    } cases[] = {
        {"HTTP/1.1  204\r\n\r\n", QString()},
        {"http/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", QStringLiteral("{}")},
        {"Http/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", QStringLiteral("{}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The peer falls silent with the connection open, so the client must see the end of the
        // reply by itself: at the empty line for a 204, which has no body, and after 2 bytes for
        // the others. A misread status line would give a failure instead of the text.
        peer.Handle(SendThenStall(c.reply));
        EXPECT_EQ(HttpGetText(endpoint, url, QString()), c.text);
    }
}

// The messages are compared whole, which pins the position and the wording and also shows that a
// reply of a mebibyte is not quoted in them.
TEST(Faults, AnUnreadableReplyOfAnySizeIsNamedInAFewWords)
{
    const std::string mebibyte(1 << 20, 'a');
    // Lines and columns count from 1. The unterminated string has 6 + 1,048,576 characters, so its
    // end is column 1,048,583; the control character follows 2 + 1,048,576, at 1,048,579. What the
    // column points to depends on the error: for an invalid escape the character after the
    // backslash, for half a surrogate pair its backslash, for a number out of range its first
    // digit, and for text that stops too early the place after its last character.
    const struct {
        const char* name;
        std::string reply;
        QString message;
    } cases[] = {
        {"unterminated string", "{\"a\":\"" + mebibyte,
         "The reply is not valid JSON: syntax error at line 1, column 1048583: the reply ends inside a value or holds "
         "none"},
        {"control character after a long string", "[\"" + mebibyte + "\x01\"]",
         "The reply is not valid JSON: syntax error at line 1, column 1048579: control character U+0001 in a string, "
         "which must be escaped"},
        {"an HTML page", "\n<html>",
         "The reply is not valid JSON: syntax error at line 2, column 1: unexpected "
         "character '<'"},
        {"a Chinese word", "{\"a\":1,\n 错误}",
         "The reply is not valid JSON: syntax error at line 2, column 2: "
         "unexpected character '错'"},
        {"a comma too many", "[1,2,]",
         "The reply is not valid JSON: syntax error at line 1, column 6: unexpected "
         "character ']'"},
        {"a key without quotes", "{a:1}",
         "The reply is not valid JSON: syntax error at line 1, column 2: unexpected "
         "character 'a'"},
        {"a literal cut short", "[tru]",
         "The reply is not valid JSON: syntax error at line 1, column 5: unexpected "
         "character ']'"},
        {"a number without digits", "-",
         "The reply is not valid JSON: syntax error at line 1, column 2: the reply "
         "ends inside a value or holds none"},
        {"a number with a dot only", "[1.]",
         "The reply is not valid JSON: syntax error at line 1, column 4: "
         "unexpected character ']'"},
        {"an escape JSON has not", R"(["\x"])",
         "The reply is not valid JSON: syntax error at line 1, column 4: "
         "invalid escape in a string"},
        {"half a surrogate pair", R"(["a\uD83D"])",
         "The reply is not valid JSON: syntax error at line 1, column "
         "4: a \\u escape holds half a surrogate pair without its other half"},
        {"a second value", "{} {}",
         "The reply is not valid JSON: syntax error at line 1, column 4: more text after "
         "the JSON value"},
        {"white space only", " \r\n\t",
         "The reply is not valid JSON: syntax error at line 2, column 2: the reply "
         "ends inside a value or holds none"},
        {"number beyond a double", "[1" + std::string(1 << 20, '0') + "]",
         "The reply is not valid JSON: syntax error at line 1, column 2: a number beyond the range of a double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseReplyJson(QString::fromStdString(c.reply));
            ADD_FAILURE() << "an unreadable reply was accepted";
        } catch (const ExchangeError& e) {
            EXPECT_EQ(e.Kind(), FailureKind::NotJson);
            EXPECT_EQ(e.Message(), c.message);
            // Asks JsonDocument as well, so that a row cannot hold text which that parser would
            // have taken.
            EXPECT_FALSE(JsonDocument::accept(c.reply));
        }
    }
}

TEST(Faults, DeeplyNestedRepliesAreReadWithoutRecursion)
{
    // Code that recursed once a level would need 100,000 stack frames, which usually overflows the
    // stack, so the test would crash rather than report a failure.
    constexpr size_t depth = 100000;
    const std::string nested = Repeat("[", depth) + Repeat("]", depth);
    TlsPeer peer;
    // The token stands behind the nested value, so the reader must get through all 200,000
    // brackets and go on before TokenFromReply can find it.
    peer.Reply(Ok(R"({"deep":)" + nested + R"(,"access_token":"T"})"));
    const QString reply = HttpGetText(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/gettoken"), {});
    auto doc = ParseReplyJson(reply);
    EXPECT_EQ(TokenFromReply(*doc), "T");
    doc.reset();  // destroying it must not recurse either

    try {
        // Half a million characters that open objects and close none: the error comes with all
        // 100,000 levels still open, so giving up must not recurse either. The arrays above cover
        // the text that is read to its end.
        ParseReplyJson(QString::fromStdString(Repeat("{\"a\":", depth)));
        ADD_FAILURE() << "an unterminated document was accepted";
    } catch (const ExchangeError& e) {
        EXPECT_EQ(e.Kind(), FailureKind::NotJson);
    }
}

}  // namespace
